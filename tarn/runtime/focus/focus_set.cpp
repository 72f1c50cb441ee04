#include "tarn/runtime/focus/focus_set.h"

#include <utility>

#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/pending_replies.h"

namespace tarn {

void focus_set(FocusRecord& focus, PendingReplies& replies, std::optional<std::string> key,
               std::uint8_t focus_visible) {
  focus.focused_key = std::move(key);
  focus.focus_visible = focus_visible;
  replies.on_focus(focus.focused_key);
}

}  // namespace tarn
