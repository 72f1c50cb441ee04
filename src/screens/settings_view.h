#pragma once

// The settings screen and its add-application dialog.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/ui/settings_form.h"
#include "tarn/el/el.h"

namespace tarn::kit {
struct KitTheme;
}

namespace morvex {

struct AppState;
struct AppPalette;

// The header with the save state, the four tabs, the chosen tab in the
// scrolling "tab-content" column, and the footer; open drop-downs add their
// lists to `overlays`.
tarn::El settings_view(const AppState& state, const AppPalette& palette,
                       std::vector<tarn::El>& overlays);

// A drop-down of the settings keyed `key` in its two-line row.
tarn::El settings_select_row(const AppPalette& palette, const tarn::kit::KitTheme& kit,
                             std::vector<tarn::El>& overlays, const std::string& key,
                             std::string_view label, std::string_view hint,
                             const std::vector<std::string>& options,
                             std::optional<std::string> value, const AppState& state);

// One of the form's text buffers, found again in the state by the field.
using FormBuffer = base::Rc<tarn::EditBuffer> SettingsForm::*;

// A two-line row holding the text field that edits `buffer`; typing marks
// the form changed.
tarn::El settings_field_row(const AppPalette& palette, const AppState& state, std::string id,
                            std::string_view label, std::string_view hint, FormBuffer buffer);

// A read-only row: the label, then the value in the muted ink.
tarn::El info_row(const AppPalette& palette, std::string id, std::string_view label,
                  std::string value);

// The Advanced tab's children: the recorder's state, its own settings, the
// actions on it and its log.
std::vector<tarn::El> advanced_tab(const AppState& state, const AppPalette& palette,
                                   const tarn::kit::KitTheme& kit, std::vector<tarn::El>& overlays);

// Adds the dialog to the overlays.
void add_application_dialog(const AppState& state, const AppPalette& palette,
                            std::vector<tarn::El>& overlays);

// The dialog's captioned text field keyed `id`, editing one of the form's
// two dialog buffers.
tarn::El dialog_field(const AppPalette& palette, const AppState& state, std::string_view caption,
                      std::string id, FormBuffer buffer);

}  // namespace morvex
