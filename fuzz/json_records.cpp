// The strict JSON reader and the recorder's records: any input either reads
// or fails with a message, a value read writes back to text that reads as
// the same value, and no record reader stops the program. A NUL byte is
// never white space nor a string character, so no text holding one reads,
// and a text that reads stops reading once a NUL and more follow it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "platform/json/reader.h"
#include "src/audio_settings.h"
#include "src/encoder_preset.h"
#include "src/ipc_response.h"
#include "src/recorder_records.h"
#include "src/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)morvex::parse_ipc_response(text);
  auto value = json::parse(text);
  if (!value) return 0;
  if (text.find('\0') != std::string_view::npos) base::fatal("a text holding a NUL byte read");
  std::string spliced = std::string(text) + '\0' + std::string(text);
  if (json::parse(spliced)) base::fatal("a NUL byte ended the text");
  if (morvex::parse_ipc_response(text) && morvex::parse_ipc_response(spliced)) {
    base::fatal("a NUL byte ended a recorder reply");
  }

  auto written = json::write_compact(*value);
  if (!written) base::fatal("a value read from text did not write");
  auto again = json::parse(*written);
  if (!again || *again != *value) base::fatal("written text did not read back as the same value");

  if (auto settings = morvex::parse_settings_reply(*value)) {
    auto payload = settings->to_value();
    if (!payload) base::fatal("settings did not write");
    auto back = morvex::Settings::from_value(*payload);
    if (!back || *back != *settings) base::fatal("settings did not round-trip");
  }
  if (auto preset = morvex::EncoderPreset::from_value(*value)) {
    auto back = morvex::EncoderPreset::from_value(preset->to_value());
    if (!back || *back != *preset) base::fatal("encoder preset did not round-trip");
  }
  (void)morvex::AudioSource::from_value(*value);
  (void)morvex::Status::from_value(*value);
  (void)morvex::Encoders::from_value(*value);
  (void)morvex::AudioDevices::from_value(*value);
  return 0;
}
