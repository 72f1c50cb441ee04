/*
 * Reads the flags, pending lists and input queue without clearing them; any one of them alone
 * makes a frame due.
 */
#include "tarn/runtime/input/frame_due.h"

#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

bool frame_due(const CommitRecord& commit, const HandlerCx& pending, const InputRecord& input) {
  return commit.dirty != 0 || pending.holds_pending_lists() || commit.relayout != 0 ||
         !input.input_queue.empty();
}

}  // namespace tarn
