#include "src/screens/recording_view.h"

#include "src/app/app_state.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El recording_view(const AppState&, const AppPalette& palette) {
  return screen_column(palette, "recording", "Recording");
}

void stop_delete_dialog(const AppState&, const AppPalette& palette,
                        std::vector<tarn::El>& overlays) {
  overlays.push_back(dialog_panel(palette, "stop-delete-dialog", "Stop recording and delete it?"));
}

}  // namespace morvex
