/*
 * Opens handler contexts from the runtime's state and closes them again: end_handler decides
 * whether a frame is needed, answers the element queries, applies the requests and passes the rest
 * to the pending context.
 */
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

HandlerCx Runtime::new_handler_cx() const {
  return tarn::new_handler_cx(traces, motion, tree, focus_state, keyboard, window,
                              selection_reader);
}

HandlerCx Runtime::begin_handler() const {
  HandlerCx cx = new_handler_cx();
  cx.clock = now();
  return cx;
}

bool Runtime::needs_frame(const HandlerCx& cx, bool effective_mode) const {
  // Below this, asking for the value already in force needs no frame, and a blur counts only while
  // something holds focus.
  if (cx.holds_frame_lists()) return true;
  if (cx.srgb_colors != SrgbColors::None && cx.srgb_colors != paint.srgb_colors) return true;
  const TextRenderMode mode =
      effective_mode ? texts.text->effective_render_mode() : texts.text->requested_render_mode();
  if (cx.text_render_mode && *cx.text_render_mode != mode) return true;
  if (cx.font_families && (cx.font_families->first != texts.text->primary_family() ||
                           cx.font_families->second != texts.text->secondary_family())) {
    return true;
  }
  return cx.blur && focus_state.focus.focused_key.has_value();
}

Runtime::HandlerEnd Runtime::end_handler(AppHooks& hooks, HandlerCx cx, bool changed,
                                         bool take_activation) {
  HandlerEnd end;
  // Decided first, because the steps below take the requests out of the context.
  end.needs_frame = needs_frame(cx) || changed;
  const std::uint64_t token = cx.activation;
  answer_element_queries(element_query_records(*this), hooks, cx);
  // The token is handed to the caller only if the queries left it unchanged. Zeroing it keeps
  // apply_requests from raising the window's activation too.
  if (take_activation && token != 0 && cx.activation == token) {
    cx.activation = 0;
    end.activation = token;
  }
  apply_requests(hooks, cx);
  pending.absorb(std::move(cx));
  if (changed) commit.dirty = 1;
  return end;
}

}  // namespace tarn
