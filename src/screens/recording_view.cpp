#include "src/screens/recording_view.h"

#include "src/app/app_state.h"
#include "src/ui/modal.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El recording_view(const AppState&, const AppPalette& palette) {
  return screen_column(palette, "recording", "Recording");
}

void stop_delete_dialog(const AppState&, const AppPalette& palette,
                        std::vector<tarn::El>& overlays) {
  push_modal(palette, "stop-delete",
             dialog_column(palette, "stop-delete-dialog", "Stop and delete this recording", 380.0f)
                 .child(view_title(palette, "Stop recording and delete it?")),
             overlays);
}

}  // namespace morvex
