#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "src/audio_settings.h"
#include "src/encoder_preset.h"

namespace morvex {

enum class Quality : std::uint8_t { low, medium, high, ultra };

// "Low", "Medium", "High", "Ultra".
std::string_view quality_label(Quality quality);

// The "video" section.
struct VideoSettings {
  EncoderPreset encoder_preset;  // NVENC 8000 / 20 / two-pass
  Quality quality = Quality::high;
  std::uint32_t frame_rate = 60;
  bool hardware_acceleration = true;

  bool operator==(const VideoSettings&) const = default;

  static VideoSettings defaults() { return {}; }
  static base::Result<VideoSettings> from_value(const json::Value& value);
  // Reads from text what from_value reads from a value; the reader's rule
  // says what a repeated key does. The other sections and the encoder
  // preset read from text alike.
  static base::Result<void> from_text(json::TextReader& reader, VideoSettings& out);
  json::Value to_value() const;
};

// The "output" section. The default path is the recordings folder, looked
// up afresh each time a default is made.
struct OutputSettings {
  std::string path;
  std::string naming_pattern = "{date}_{time}_{champion}";
  std::string container = "mp4";

  bool operator==(const OutputSettings&) const = default;

  static OutputSettings defaults();
  static base::Result<OutputSettings> from_value(const json::Value& value);
  static base::Result<void> from_text(json::TextReader& reader, OutputSettings& out);
  json::Value to_value() const;
};

// The recorder's whole settings document.
struct Settings {
  VideoSettings video;
  OutputSettings output;  // defaults() fills in the recordings folder
  AudioSettings audio;
  DaemonSettings daemon;

  bool operator==(const Settings&) const = default;

  static Settings defaults();
  static base::Result<Settings> from_value(const json::Value& value);
  // The updateSettings payload; never fails with these value types.
  base::Result<json::Value> to_value() const;
};

// Reads the data of a getSettings or resetSettings reply: the object under
// "settings" when there is such a key, else the data itself, which must be
// an object with a "video" key.
base::Result<Settings> parse_settings_reply(const json::Value& data);

// The same data straight from text, where it holds its settings under
// "settings" (the reader letting later keys win); any other data fails
// here, with a text not meant to be shown: parse_settings_reply names it.
base::Result<Settings> read_settings_data(json::TextReader& reader);

}  // namespace morvex
