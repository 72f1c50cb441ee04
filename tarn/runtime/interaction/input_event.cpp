#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

bool runs_without_window(std::size_t kind) {
  return kind == 0 || kind == 1 || kind == 26 || kind == 27 || kind == 28 || kind == 35;
}

}  // namespace tarn
