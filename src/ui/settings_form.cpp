#include "src/ui/settings_form.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "src/format.h"

namespace morvex {
namespace {

// An unsigned decimal with an optional leading "+"; nothing when empty, not
// a number or too large for T.
template <class T>
std::optional<T> read_unsigned(std::string_view text) {
  text = trim_white_space(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string lowercase(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return out;
}

}  // namespace

base::Rc<tarn::EditBuffer> edit_state_with_text(std::string text) {
  return base::Rc<tarn::EditBuffer>::make(tarn::EditBuffer{std::move(text)});
}

void SettingsForm::load(const Settings& from) {
  if (loaded && dirty) return;
  settings = from;
  naming_pattern.make_mut().text = from.output.naming_pattern;
  poll_interval.make_mut().text = std::to_string(from.daemon.poll_interval_ms);
  audio_bitrate.make_mut().text = std::to_string(from.audio.bitrate);
  loaded = true;
  dirty = false;
  saving = false;
}

Settings SettingsForm::to_settings() const {
  Settings out = settings;
  out.output.naming_pattern = std::string(trim_white_space(naming_pattern->text));
  out.daemon.poll_interval_ms = std::max<std::uint64_t>(
      read_unsigned<std::uint64_t>(poll_interval->text).value_or(1000), 100);
  out.audio.bitrate = std::clamp<std::uint32_t>(
      read_unsigned<std::uint32_t>(audio_bitrate->text).value_or(160), 32, 320);
  return out;
}

void settings_select_changed(SettingsForm& form, std::string_view key, std::string_view value) {
  Settings& s = form.settings;
  if (key == "mic-device") {
    s.audio.mic_device = std::string(value);
  } else if (key == "container") {
    s.output.container = lowercase(value);
  } else if (key == "log-level") {
    s.daemon.log_level = lowercase(value);
  } else if (key == "encoder") {
    s.video.encoder_preset = EncoderPreset::for_encoder(s.video.encoder_preset, value);
  } else if (key == "quality") {
    s.video.quality = value == "Low"      ? Quality::low
                      : value == "Medium" ? Quality::medium
                      : value == "Ultra"  ? Quality::ultra
                                          : Quality::high;
  }
  form.dirty = true;
}

}  // namespace morvex
