#include "src/screens/settings_view.h"

#include "src/app/app_state.h"
#include "src/ui/modal.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El settings_view(const AppState&, const AppPalette& palette) {
  return screen_column(palette, "settings", "Settings");
}

void add_application_dialog(const AppState&, const AppPalette& palette,
                            std::vector<tarn::El>& overlays) {
  push_modal(palette, "add",
             dialog_column(palette, "add-dialog", "Add an application", 420.0f)
                 .child(view_title(palette, "Add an application")),
             overlays);
}

}  // namespace morvex
