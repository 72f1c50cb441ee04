/*
 * Reads the range out of whichever state holds one; the pointer aims into the store itself, so
 * giving the store another state leaves it dangling.
 */
#include "tarn/runtime/selection/selection_store.h"

#include <utility>
#include <variant>

namespace tarn {

const SelectionRange* selection_range(const SelectionStore& store) {
  if (const auto* settled = std::get_if<selection_store::Settled>(&store)) return &settled->range;
  if (const auto* active = std::get_if<selection_store::Active>(&store)) return &active->range;
  return nullptr;
}

SelectionRange* selection_range(SelectionStore& store) {
  // The cast only takes back the const added on this line.
  return const_cast<SelectionRange*>(selection_range(std::as_const(store)));
}

}  // namespace tarn
