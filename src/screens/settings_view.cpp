#include "src/screens/settings_view.h"

#include "src/app/app_state.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El settings_view(const AppState&, const AppPalette& palette) {
  return screen_column(palette, "settings", "Settings");
}

void add_application_dialog(const AppState&, const AppPalette& palette,
                            std::vector<tarn::El>& overlays) {
  overlays.push_back(dialog_panel(palette, "add-app-dialog", "Add an application"));
}

}  // namespace morvex
