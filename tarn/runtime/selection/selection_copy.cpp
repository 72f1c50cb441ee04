#include "tarn/runtime/selection/selection_copy.h"

namespace tarn {

bool select_all(SelectionStore& /*store*/, std::span<const RetainedNode> /*nodes*/) {
  return false;
}

}  // namespace tarn
