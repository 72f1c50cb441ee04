#pragma once

// What the settings screen's controls do to the application state. The
// form's own rules are in src/ui/settings_form.h; these add what reads or
// writes the rest of the state: the tab, the notice line, autostart, the
// folder dialog, the process scan.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "tarn/states/handler_cx.h"

namespace morvex {

struct AppState;

// The tab by its byte; any open drop-down closes.
void select_settings_tab(AppState& state, std::uint8_t tab);
void close_select(AppState& state);
void toggle_autostart(AppState& state);

// The folder finished recordings go to: the recorder's, else the working
// copy's, else the default recordings folder.
[[nodiscard]] std::filesystem::path output_folder(const AppState& state);
void open_recordings_folder(AppState& state);
// Asks for the system's folder dialog; its answer goes to set_output_folder.
void pick_output_folder(AppState& state, tarn::HandlerCx& cx);
void set_output_folder(AppState& state, tarn::FileDialogResult result);

void save_settings(AppState& state);
void add_application_source(AppState& state);
// A key step sends at once; a drag sends once, when it lets go.
void step_application_volume(AppState& state, std::size_t index, std::uint32_t volume);
void drag_application_volume(AppState& state, std::size_t index, std::uint32_t volume);
void end_application_volume_drag(AppState& state, std::size_t index);

}  // namespace morvex
