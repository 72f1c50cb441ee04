/*
 * Reads of unbound slots fall back to shared static empties, while rare_mut creates the rare block
 * on first write.
 */
#include "tarn/states/handlers.h"

namespace tarn {

const Handlers& empty_handlers() {
  static const Handlers empty;
  return empty;
}

const RareHandlers& Handlers::rare_slots() const {
  static const RareHandlers none;
  return rare ? **rare : none;
}

RareHandlers& Handlers::rare_mut() {
  if (!rare) rare.emplace(base::Rc<RareHandlers>::make());
  return rare->make_mut();
}

bool has_drag_out_data(const DragOutPayload& payload) {
  return !payload.files.empty() || payload.text || payload.png;
}

bool dismisses(const Handlers& handlers, DismissTrigger trigger) {
  if (!handlers.dismiss) return false;
  // With dismiss bound, Escape answers true in every mode; PressOutside answers false for
  // EscapeOnly and Empty.
  return trigger == DismissTrigger::Escape ||
         handlers.dismiss_mode == DismissMode::EscapeOrPressOutside;
}

}  // namespace tarn
