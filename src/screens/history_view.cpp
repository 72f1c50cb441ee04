#include "src/screens/history_view.h"

#include "src/app/app_state.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El history_view(const AppState&, const AppPalette& palette, std::vector<tarn::El>&) {
  return screen_column(palette, "history", "Match history");
}

void history_delete_dialog(const AppState&, const AppPalette& palette,
                           std::vector<tarn::El>& overlays) {
  overlays.push_back(dialog_panel(palette, "history-delete-dialog", "Delete this recording?"));
}

}  // namespace morvex
