#include "tarn/states/handlers.h"

namespace tarn {

const Handlers& empty_handlers() {
  static const Handlers empty;
  return empty;
}

bool dismisses(const Handlers& handlers, DismissTrigger trigger) {
  if (!handlers.dismiss) return false;
  return trigger == DismissTrigger::Escape ||
         handlers.dismiss_mode == DismissMode::EscapeOrPressOutside;
}

}  // namespace tarn
