/*
 * Forwards each step of a drag of files from outside to the free function of the same name,
 * lending it the parts of the runtime it works on. The `tarn::` prefix is needed, because the
 * member's name hides the free function.
 */
#include "tarn/runtime/input/file_drops.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

void Runtime::start_external_drag(std::vector<std::filesystem::path> paths,
                                  std::optional<Point> point) {
  // The hit records are gathered anew for each call; only leaving does without them and the
  // metrics.
  tarn::start_external_drag(
      DropIntake{hit_records_of(*this), metrics, pointer, frame_state.file_drops}, std::move(paths),
      point);
}

bool Runtime::drag_over(std::optional<Point> point) {
  return tarn::drag_over(
      DropIntake{hit_records_of(*this), metrics, pointer, frame_state.file_drops}, point);
}

void Runtime::end_external_drag(std::vector<std::filesystem::path> paths,
                                std::optional<Point> point) {
  tarn::end_external_drag(
      DropIntake{hit_records_of(*this), metrics, pointer, frame_state.file_drops}, std::move(paths),
      point);
}

void Runtime::leave_external_drag() {
  tarn::leave_external_drag(pointer, frame_state.file_drops);
}

}  // namespace tarn
