/*
 * Keeps a working copy of the recorder's settings and turns the screen's actions into edits of it
 * or requests to the recorder. A reply enters through load, edits set `dirty`, and save_settings
 * sends what to_settings reads back from the copy and the text buffers. Microphone, encoder and
 * volume choices go to the copy, while sources are added and removed by request alone. The flags
 * `loaded`, `dirty`, `saving` and `encoder_fallback` steer both what a reply may overwrite and the
 * state the header shows.
 */
#include "src/ui/settings_form.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "src/daemon_client.h"
#include "src/encoder_preset.h"
#include "src/format.h"
#include "src/recorder_records.h"

namespace morvex {
namespace {

constexpr std::string_view kSystemDefault = "System default";

// An unsigned decimal with an optional leading "+"; nothing when empty, not
// a number or too large for T.
template <class T>
std::optional<T> read_unsigned(std::string_view text) {
  text = trim_white_space(text);
  // std::from_chars takes no leading plus sign, so one is dropped here; a second one makes the
  // text unreadable.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping short of the end counts as failure too: "12ms" would otherwise read as 12.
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
  // While there are edits, the text buffers must stay as typed, so the reply's sources are all
  // that is taken.
  if (loaded && dirty) {
    settings.audio.capture_apps = from.audio.capture_apps;
    return;
  }
  settings = from;
  naming_pattern.make_mut().set_text(from.output.naming_pattern);
  poll_interval.make_mut().set_text(std::to_string(from.daemon.poll_interval_ms));
  audio_bitrate.make_mut().set_text(std::to_string(from.audio.bitrate));
  // `encoder_fallback` is left as it stands: fall_back_to_available_encoder settles it against the
  // encoder just loaded.
  loaded = true;
  dirty = false;
  saving = false;
}

Settings SettingsForm::to_settings() const {
  Settings out = settings;
  out.output.naming_pattern = std::string(trim_white_space(naming_pattern->text));
  // Unreadable text gives 1000, and "50" is raised to 100; there is no upper limit.
  out.daemon.poll_interval_ms = std::max<std::uint64_t>(
      read_unsigned<std::uint64_t>(poll_interval->text).value_or(1000), 100);
  // "8" gives 32 and "999" gives 320, but a number too large for 32 bits is unreadable and so
  // gives 160, not 320.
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
    // Any value other than the three named, "High" among them, gives high.
    s.video.quality = value == "Low"      ? Quality::low
                      : value == "Medium" ? Quality::medium
                      : value == "Ultra"  ? Quality::ultra
                                          : Quality::high;
  }
  form.dirty = true;
}

void toggle_select(SettingsForm& form, std::string_view key) {
  // With nothing open the comparison is false for every key, so the drop-down opens.
  if (form.open_select == key) {
    form.open_select.reset();
  } else {
    form.open_select = std::string(key);
  }
}

void choose_microphone(SettingsForm& form, const AudioDevices& devices, std::string_view name) {
  std::optional<std::string>& device = form.settings.audio.mic_device;
  // Cleared first, so that both "System default" and a name no longer among the devices leave no
  // device chosen.
  device.reset();
  if (name != kSystemDefault) {
    auto found = std::ranges::find(devices.input_devices, name, &AudioDevice::name);
    if (found != devices.input_devices.end()) device = found->id;
  }
  form.dirty = true;
  form.open_select.reset();
}

bool game_audio_on(const Settings& settings) {
  return settings.audio.enabled && settings.audio.capture_game;
}

void toggle_game_audio(SettingsForm& form) {
  AudioSettings& audio = form.settings.audio;
  // Flips what game_audio_on reports. With `enabled` off and `capture_game` on, game audio counts
  // as off, so the switch turns both on; the next one turns both off.
  bool on = audio.enabled ? !audio.capture_game : true;
  audio.enabled = on;
  audio.capture_game = on;
  form.dirty = true;
}

std::optional<AudioSource> set_application_volume(SettingsForm& form, std::size_t index,
                                                  std::uint32_t volume) {
  std::vector<AudioSource>& apps = form.settings.audio.capture_apps;
  // The index may come from a longer list than the last reply left, so it is checked on each call.
  if (index >= apps.size()) return std::nullopt;
  apps[index].volume = volume;
  form.dirty = true;
  return apps[index];
}

void open_add_dialog(SettingsForm& form) {
  form.add_dialog_open = true;
  form.open_select.reset();
  form.add_app_name = edit_state_with_text("");
  form.add_app_process = edit_state_with_text("");
}

std::optional<AudioSource> application_source_to_add(const SettingsForm& form) {
  std::string_view name = trim_white_space(form.add_app_name->text);
  std::string_view process = trim_white_space(form.add_app_process->text);
  if (name.empty() || process.empty()) return std::nullopt;
  return AudioSource{"",   std::string(name), AudioSourceType::application, std::string(process),
                     true, std::nullopt};
}

std::string_view process_hint(const SettingsForm& form, const ScanResult& scan) {
  std::string_view process = trim_white_space(form.add_app_process->text);
  if (!process.empty()) {
    // The scan is searched in lower case: "Discord.exe" is looked up as "discord.exe". A process
    // the scan lacks gets the same general hint as an empty field.
    auto hit = scan.find(lowercase_ascii(process));
    if (hit != scan.end())
      return hit->second.running ? "That process is running."
                                 : "That process is not running right now.";
  }
  return "The name the system gives the program, for example Discord.exe.";
}

std::optional<std::string> fall_back_to_available_encoder(
    SettingsForm& form, const std::vector<std::string_view>& choices) {
  // A dirty form is left alone so that the user's edits stand, and with no choices there is
  // nothing to fall back on.
  if (!form.loaded || form.dirty || choices.empty()) return std::nullopt;
  EncoderPreset& preset = form.settings.video.encoder_preset;
  std::string_view current = encoder_display_name(preset);
  if (std::ranges::find(choices, current) != choices.end()) {
    // The working copy holds the recorder's own encoder again.
    form.encoder_fallback = false;
    return std::nullopt;
  }
  // Built before the preset is overwritten: it names the old encoder, and `current` is only a
  // view.
  std::string notice =
      fmt::format("{}, is not on this machine; recording will use {}", current, choices.front());
  preset = EncoderPreset::for_encoder(preset, choices.front());
  // Only the call that turns the mark on returns the notice. A later reply with the same missing
  // encoder moves the copy again, silently.
  if (std::exchange(form.encoder_fallback, true)) return std::nullopt;
  return notice;
}

// The order matters: save_settings leaves `dirty` set, so a form being saved is usually unsaved as
// well and must show Saving first.
SaveState save_state(const SettingsForm& form, bool connected) {
  if (!connected) return SaveState::Offline;
  if (form.saving) return SaveState::Saving;
  if (form.unsaved()) return SaveState::Unsaved;
  if (form.loaded) return SaveState::Saved;
  return SaveState::Loading;
}

std::string_view save_state_text(SaveState state) {
  switch (state) {
    case SaveState::Offline:
      return "Daemon offline";
    case SaveState::Saving:
      return "Saving…";
    case SaveState::Unsaved:
      return "Unsaved changes";
    case SaveState::Saved:
      return "Saved";
    case SaveState::Loading:
      break;
  }
  return "Loading";
}

base::Result<void> save_settings(SettingsForm& form, const DaemonClient& daemon) {
  if (!form.loaded) return {};
  form.saving = true;
  base::Result<json::Value> payload = form.to_settings().to_value();
  if (!payload) {
    // No request goes, so no reply would clear the mark.
    form.saving = false;
    // `dirty` is untouched, so the edits remain and can be saved again.
    return std::unexpected("settings did not serialize: " + payload.error());
  }
  // Success means only that the request was handed over; `saving` stays set until the reply is
  // dealt with.
  daemon.send(DaemonOp::UpdateSettings, CommandName::updateSettings, std::move(*payload));
  return {};
}

void revert_settings(SettingsForm& form, const std::optional<Settings>& received) {
  if (!received) return;
  // Must come before load, which would otherwise keep the edits of a dirty form.
  form.dirty = false;
  form.encoder_fallback = false;
  form.load(*received);
}

bool add_application_source(SettingsForm& form, const DaemonClient& daemon) {
  std::optional<AudioSource> source = application_source_to_add(form);
  if (!source) return false;
  daemon.send(DaemonOp::AddAudioSource, CommandName::addAudioSource, source->to_value());
  // The dialog closes without waiting for a reply. The source is not put in the working copy; it
  // arrives there when load takes a reply's sources.
  form.add_dialog_open = false;
  return true;
}

void send_application_volume(const DaemonClient& daemon, const AudioSource& source) {
  daemon.send(DaemonOp::UpdateAudioSource, CommandName::updateAudioSource, source.to_value());
}

void remove_application_source(const DaemonClient& daemon, std::string id) {
  daemon.send(DaemonOp::RemoveAudioSource, Command::remove_audio_source(std::move(id)));
}

void reset_settings(const DaemonClient& daemon) {
  daemon.send(DaemonOp::ResetSettings, CommandName::resetSettings);
}

void check_recorder(const DaemonClient& daemon) {
  // The same command goes out twice, told apart by its operation.
  daemon.send(DaemonOp::Connect, CommandName::getStatus);
  daemon.send(DaemonOp::GetStatus, CommandName::getStatus);
}

void reload_recorder_log(const DaemonClient& daemon) {
  daemon.send(DaemonOp::ReadLog, CommandName::getStatus);
}

void stop_recorder(const DaemonClient& daemon) {
  daemon.send(DaemonOp::Shutdown, CommandName::shutdown);
}

}  // namespace morvex
