#include "tarn/app/opening_state.h"

#include <utility>

#include "tarn/runtime/runtime.h"

namespace tarn {

void set_opening_state(Runtime& runtime, OpeningState start) {
  WindowState& window = runtime.window;
  window.title_request =
      merge_title_request(std::move(window.title_request), InitialTitle{std::move(start.title)})
          .cell;
  if (window.contrast_palette != start.contrast_palette) {
    window.contrast_palette = start.contrast_palette;
    runtime.commit.dirty = 1;
  }
  if (window.increase_contrast != start.increase_contrast) {
    window.increase_contrast = start.increase_contrast;
    runtime.commit.dirty = 1;
  }
}

}  // namespace tarn
