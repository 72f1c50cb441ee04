#include "tarn/runtime/input/edit_burst.h"

#include <limits>

namespace tarn {

namespace {

std::uint32_t saturating_step(std::uint32_t value) {
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

}  // namespace

void edit_burst_note(EditBurst& burst, bool changed, bool keep,
                     const std::optional<std::string>& focused_path) {
  if (changed) {
    if (burst.state == 2) {
      if (!keep) burst.count = saturating_step(burst.count);
      return;
    }
    burst.state = 1;
    if (!keep) {
      burst.count = 1;
      burst.state = 2;
    }
    return;
  }
  if (keep) return;
  burst.state = 0;
  burst.sequence = burst.path_set ? saturating_step(burst.sequence) : 1;
  burst.last_path = focused_path;
  burst.path_set = true;
}

}  // namespace tarn
