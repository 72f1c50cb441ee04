#include "src/screens/clips_view.h"

#include "src/app/app_state.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El clips_view(const AppState&, const AppPalette& palette, std::vector<tarn::El>&) {
  return screen_column(palette, "clips", "Clips");
}

void clips_delete_dialog(const AppState&, const AppPalette& palette,
                         std::vector<tarn::El>& overlays) {
  overlays.push_back(dialog_panel(palette, "clip-delete-dialog", "Delete this clip?"));
}

}  // namespace morvex
