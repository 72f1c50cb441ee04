/*
 * Carries out what the settings controls ask for. Most edits land in the working copy
 * `settings_form`, and the calls that are handed `state.daemon` take them on to the recorder.
 * Picking a folder runs in two steps: the request goes out through the handler context, and the
 * answer comes back later to `set_output_folder`.
 */
#include "src/screens/settings_actions.h"

#include <variant>

#include "src/app/app_state.h"
#include "src/daemon_dirs.h"
#include "src/os.h"
#include "tarn/states/states.h"

namespace morvex {

void select_settings_tab(AppState& state, std::uint8_t tab) {
  state.settings_tab = static_cast<SettingsTab>(tab);
  state.settings_form.open_select.reset();
}

void close_select(AppState& state) {
  state.settings_form.open_select.reset();
}

void toggle_autostart(AppState& state) {
  bool on = !state.autostart;
  // The flag changes only after the system accepted the new setting, so a failure shows an error
  // and leaves the switch as it was.
  if (base::Result<void> done = set_autostart(on); !done) {
    state.show_error(std::move(done.error()));
    return;
  }
  state.autostart = on;
  state.show_notice(on ? "Morvex will start when you log in"
                       : "Morvex will no longer start when you log in");
}

std::filesystem::path output_folder(const AppState& state) {
  // Once `state.settings` is there, its path decides alone: if it is empty the result is the
  // default folder, not the working copy's path.
  const std::string& path =
      state.settings ? state.settings->output.path : state.settings_form.settings.output.path;
  if (path.empty()) return recordings_dir();
  return path;
}

void open_recordings_folder(AppState& state) {
  open_in_explorer(output_folder(state));
}

void pick_output_folder(AppState& state, tarn::HandlerCx& cx) {
  cx.push_boxed_request(
      tarn::FileDialogKind::Folder,
      tarn::FileDialogRequest{
          "Where finished recordings are written", {}, output_folder(state), std::nullopt},
      tarn::typed_handler_or_skip<void(tarn::FileDialogResult)>(set_output_folder));
}

void set_output_folder(AppState& state, tarn::FileDialogResult result) {
  // An answer that is neither a failure nor a path changes nothing.
  if (const auto* failed = std::get_if<tarn::FileDialogFailed>(&result)) {
    state.show_error("No folder dialog: " + failed->reason);
  } else if (const auto* folder = std::get_if<std::filesystem::path>(&result)) {
    state.settings_form.settings.output.path = folder->string();
    state.settings_form.dirty = true;
  }
}

void save_settings(AppState& state) {
  // The two arguments pick the form's overload, so this is not a call to itself.
  if (base::Result<void> sent = save_settings(state.settings_form, state.daemon); !sent)
    state.show_error(std::move(sent.error()));
}

void add_application_source(AppState& state) {
  if (add_application_source(state.settings_form, state.daemon)) state.start_process_scan();
}

void step_application_volume(AppState& state, std::size_t index, std::uint32_t volume) {
  if (std::optional<AudioSource> source =
          set_application_volume(state.settings_form, index, volume))
    send_application_volume(state.daemon, *source);
}

void drag_application_volume(AppState& state, std::size_t index, std::uint32_t volume) {
  set_application_volume(state.settings_form, index, volume);
}

void end_application_volume_drag(AppState& state, std::size_t index) {
  const std::vector<AudioSource>& apps = state.settings_form.settings.audio.capture_apps;
  // The index dates from when the row was built, so one past the end of the list sends nothing.
  if (index < apps.size()) send_application_volume(state.daemon, apps[index]);
}

}  // namespace morvex
