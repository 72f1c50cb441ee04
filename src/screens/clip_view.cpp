#include "src/screens/clip_view.h"

#include "src/app/app_state.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El clip_view(const AppState&, const AppPalette& palette) {
  return screen_column(palette, "clip", "Clip");
}

}  // namespace morvex
