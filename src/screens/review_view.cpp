#include "src/screens/review_view.h"

#include "src/app/app_state.h"
#include "src/ui/widgets.h"

namespace morvex {

tarn::El review_view(const AppState&, const AppPalette& palette) {
  return screen_column(palette, "review", "Game");
}

tarn::El fullscreen_player_view(const AppState&, const AppPalette& palette) {
  return screen_column(palette, "fullscreen-player", "Game");
}

}  // namespace morvex
