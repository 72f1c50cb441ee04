#pragma once

// The settings screen's form: edited here, sent to the recorder on save.
// Most edits stay in the working copy until Save; application sources are
// added, removed and re-levelled on the recorder at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rc.h"
#include "base/result.h"
#include "src/process.h"
#include "src/settings.h"
#include "tarn-edit/edit_buffer.h"

namespace morvex {

class DaemonClient;
struct AudioDevices;

// A text field's editing state, shared with the field that edits it.
base::Rc<tarn::EditBuffer> edit_state_with_text(std::string text);

struct SettingsForm {
  base::Rc<tarn::EditBuffer> naming_pattern = edit_state_with_text("");
  base::Rc<tarn::EditBuffer> poll_interval = edit_state_with_text("");
  base::Rc<tarn::EditBuffer> audio_bitrate = edit_state_with_text("");
  // The add-application dialog's fields.
  base::Rc<tarn::EditBuffer> add_app_name = edit_state_with_text("");
  base::Rc<tarn::EditBuffer> add_app_process = edit_state_with_text("");
  // The working copy.
  Settings settings = Settings::defaults();
  // The key of the open drop-down.
  std::optional<std::string> open_select;
  bool loaded = false;
  bool dirty = false;
  bool saving = false;
  bool add_dialog_open = false;
  // The working copy names an encoder this machine has instead of the
  // recorder's. Unsaved like an edit, but replies keep loading: a mark of
  // its own, not `dirty`, so a missing encoder never freezes the form.
  bool encoder_fallback = false;

  // A dirty form keeps its edits but takes the reply's application sources:
  // those changed on the recorder at once and Save must not send them back
  // stale.
  void load(const Settings& from);
  // The working copy with the three text fields read back.
  [[nodiscard]] Settings to_settings() const;
  // Whether the header says "Unsaved changes".
  [[nodiscard]] bool unsaved() const { return dirty || encoder_fallback; }
};

// A drop-down's choice: "mic-device", "container", "log-level", "encoder",
// "quality"; other keys change nothing. Always marks the form dirty.
void settings_select_changed(SettingsForm& form, std::string_view key, std::string_view value);

// Opens the drop-down keyed `key`, or closes it when it is the open one.
void toggle_select(SettingsForm& form, std::string_view key);

// A microphone drop-down's choice: "System default", or the name of an
// input device, of which the first with that name gives its id.
void choose_microphone(SettingsForm& form, const AudioDevices& devices, std::string_view name);

// Game audio and the recorder's audio as a whole switch together: on only
// when both are.
[[nodiscard]] bool game_audio_on(const Settings& settings);
void toggle_game_audio(SettingsForm& form);

// The application source at `index` at `volume`, in the working copy; the
// source as changed, none when there is no such source.
std::optional<AudioSource> set_application_volume(SettingsForm& form, std::size_t index,
                                                  std::uint32_t volume);

// The dialog opens empty, over any open drop-down.
void open_add_dialog(SettingsForm& form);

// The source the dialog's fields describe; none while either trimmed field
// is empty.
[[nodiscard]] std::optional<AudioSource> application_source_to_add(const SettingsForm& form);

// What the dialog says of the typed process, from the last scan.
[[nodiscard]] std::string_view process_hint(const SettingsForm& form, const ScanResult& scan);

// Moves the working copy to the first of `choices` when its encoder is not
// among them. The notice to show when the mark turns on.
std::optional<std::string> fall_back_to_available_encoder(
    SettingsForm& form, const std::vector<std::string_view>& choices);

// The header's save state, the first line that holds.
enum class SaveState : std::uint8_t { Offline, Saving, Unsaved, Saved, Loading };
[[nodiscard]] SaveState save_state(const SettingsForm& form, bool connected);
[[nodiscard]] std::string_view save_state_text(SaveState state);

// The requests. Save sends nothing before the recorder's settings arrived;
// its error is the notice to show.
base::Result<void> save_settings(SettingsForm& form, const DaemonClient& daemon);
// Loads the last settings received, throwing the edits away.
void revert_settings(SettingsForm& form, const std::optional<Settings>& received);
// Sends the dialog's source and closes the dialog; false when a field is
// empty, and the dialog stays.
bool add_application_source(SettingsForm& form, const DaemonClient& daemon);
void send_application_volume(const DaemonClient& daemon, const AudioSource& source);
void remove_application_source(const DaemonClient& daemon, std::string id);
void reset_settings(const DaemonClient& daemon);
void check_recorder(const DaemonClient& daemon);
void reload_recorder_log(const DaemonClient& daemon);
void stop_recorder(const DaemonClient& daemon);

}  // namespace morvex
