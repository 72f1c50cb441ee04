/*
 * Matches a handler's state type against a view's borrowed pointers; find answers a miss with
 * nullptr, while get ends in base::fatal.
 */
#include "tarn/states/states.h"

#include "base/fatal.h"

namespace tarn {

void* StatesView::find(StateTypeId id) const {
  if (primary_type == id) return primary;
  if (secondary != nullptr && secondary_type == id) return secondary;
  return nullptr;
}

void* StatesView::get(StateTypeId id) const {
  void* state = find(id);
  if (state == nullptr) base::fatal("handler registered for a different state type than the app's");
  return state;
}

}  // namespace tarn
