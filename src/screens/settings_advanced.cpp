/*
 * Builds the Advanced tab as a list of elements: the daemon's state, the recorder and audio
 * fields, a row of commands and the log. The elements are made from `AppState` on each call and
 * hold no state of their own. Edits go through the shared select and field rows into the working
 * copy, while the command buttons act on `daemon` at once. `overlays` is handed on to the recorder
 * card alone, because its drop-down is the one control here that needs it.
 */
#include <fmt/format.h>

#include "src/app/app_state.h"
#include "src/daemon_dirs.h"
#include "src/palette.h"
#include "src/screens/settings_view.h"
#include "src/ui/buttons.h"
#include "src/ui/panels.h"
#include "src/ui/scroll_bar.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;

// The log scrolls inside this fixed height, so a long log does not stretch the tab.
constexpr float kLogHeight = 440.0f;

// Read-only rows. The pipe row reads `state.connected`, which is the link to the daemon, while the
// client row reads `status.client_connected`, which the daemon's status carries, so the two can
// differ.
El daemon_card(const AppState& state, const AppPalette& palette) {
  const Status& status = state.status;
  std::vector<El> rows;
  rows.push_back(info_row(palette, "daemon-status", "Status", status_label(state)));
  rows.push_back(info_row(palette, "daemon-connection", "Pipe",
                          state.connected ? "connected" : "not connected"));
  rows.push_back(info_row(palette, "daemon-client", "League Client",
                          status.client_connected ? "connected" : "not running"));
  rows.push_back(
      info_row(palette, "daemon-recording", "Recording", status.is_recording ? "yes" : "no"));
  // The id is optional: without one the row says "none", while an id of 0 would still be printed
  // as "0".
  rows.push_back(info_row(palette, "daemon-game", "Current game",
                          status.current_game_id ? std::to_string(*status.current_game_id)
                                                 : std::string("none")));
  rows.push_back(info_row(palette, "daemon-log", "Log file", daemon_log_path_text()));
  return card(palette, "Daemon", std::nullopt, std::move(rows));
}

El recorder_card(const AppState& state, const AppPalette& palette, const tarn::kit::KitTheme& kit,
                 std::vector<El>& overlays) {
  std::vector<El> rows;
  // The last argument is a pointer to a member of the form. It tells the shared row which edit
  // buffer to show and to write, so no handler is needed here.
  rows.push_back(settings_field_row(palette, state, "poll-interval", "Client poll interval",
                                    "How often the recorder checks the League Client, in "
                                    "milliseconds",
                                    &SettingsForm::poll_interval));
  // The key "log-level" does more than name the row: it is handed to `settings_select_changed`
  // with the chosen option, so it must stay the key that function knows.
  rows.push_back(settings_select_row(palette, kit, overlays, "log-level", "Log level",
                                     "How much the recorder writes to its log",
                                     {"trace", "debug", "info", "warn", "error"},
                                     state.settings_form.settings.daemon.log_level, state));
  return card(palette, "Recorder", std::nullopt, std::move(rows));
}

El audio_card(const AppState& state, const AppPalette& palette) {
  std::vector<El> rows;
  // Counts the devices in each list: two inputs and one output read "2 in · 1 out".
  rows.push_back(info_row(palette, "audio-devices", "Devices",
                          fmt::format("{} in · {} out", state.audio_devices.input_devices.size(),
                                      state.audio_devices.output_devices.size())));
  rows.push_back(settings_field_row(palette, state, "audio-bitrate", "Bitrate",
                                    "Audio bitrate in kbps", &SettingsForm::audio_bitrate));
  return card(palette, "Audio", std::nullopt, std::move(rows));
}

// Each handler is given `daemon` and nothing else, so pressing one neither saves nor marks the
// working copy as changed here.
El action_row(const AppPalette& palette) {
  return El{}
      .key("daemon-actions")
      .gap(8.0f, 8.0f)
      .child(button(palette, "daemon-check", "Check connection", false,
                    [](AppState& s) { check_recorder(s.daemon); }))
      .child(button(palette, "daemon-logs", "Reload log", false,
                    [](AppState& s) { reload_recorder_log(s.daemon); }))
      .child(button(palette, "daemon-shutdown", "Stop daemon", false,
                    [](AppState& s) { stop_recorder(s.daemon); }))
      .child(button(palette, "reset-settings", "Reset to defaults", false,
                    [](AppState& s) { reset_settings(s.daemon); }));
}

El log_card(const AppState& state, const AppPalette& palette) {
  // An empty log gets a hint naming the button that loads it, which must keep matching the label
  // "Reload log" in `action_row`.
  El log_text = (state.daemon_log.empty()
                     ? tarn::el::text("No log loaded. Press Reload log.")
                     : tarn::el::text_cloned(state.daemon_log))
                    .key("log-text")
                    .text_style({0, 12.0f, 500.0f})
                    .color(palette[Swatch::text_muted])
                    .width(Dimension::percent(1.0f));
  El log = El{}.key("log")
               .column()
               .padding(12.0f)
               .padding_right(14.0f)
               .height(Dimension::points(kLogHeight))
               .scroll_vertical()
               .clip()
               .child(std::move(log_text));
  std::vector<El> rows;
  // Slot 5 belongs to the log. The tab around it scrolls with slot 0, and sharing one slot would
  // tie the two scroll positions together.
  rows.push_back(scroller(state.scroll_bars[5], "log-scroller", std::move(log)));
  return card(palette, "Log", std::nullopt, std::move(rows));
}

}  // namespace

// `id` and `value` are taken by value and moved into the element, so callers can pass text made on
// the spot, such as a number turned into a string.
El info_row(const AppPalette& palette, std::string id, std::string_view label, std::string value) {
  return El{}
      .key(std::move(id))
      .height(Dimension::points(36.0f))
      .padding_left(12.0f)
      .padding_right(12.0f)
      .align_items(CrossAlign::Center)
      .child(tarn::el::text(label)
                 .key("label")
                 .text_style({0, 13.0f, 400.0f})
                 .color(palette[Swatch::text]))
      .child(tarn::el::text_owned(std::move(value))
                 .key("value")
                 .text_style({0, 12.0f, 500.0f})
                 .color(palette[Swatch::text_muted])
                 .margin_left(8.0f));
}

// The order of the pushes is the order of the cards on the screen.
std::vector<El> advanced_tab(const AppState& state, const AppPalette& palette,
                             const tarn::kit::KitTheme& kit, std::vector<El>& overlays) {
  std::vector<El> out;
  out.push_back(daemon_card(state, palette));
  out.push_back(recorder_card(state, palette, kit, overlays));
  out.push_back(audio_card(state, palette));
  out.push_back(action_row(palette));
  out.push_back(log_card(state, palette));
  return out;
}

}  // namespace morvex
