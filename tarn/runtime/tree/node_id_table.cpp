/*
 * Keeps the id list and the slots in step: an id is listed once, when it first gets an index, so
 * clearing and comparing walk only the listed ids.
 */
#include "tarn/runtime/tree/node_id_table.h"

#include <algorithm>
#include <string>

#include "base/fatal.h"

namespace tarn {

std::optional<std::uint32_t> NodeIdTable::find(std::uint64_t id) const {
  const std::uint32_t index = slots_.find(id);
  if (index == base::NodeSlots::kNoSlot) return std::nullopt;
  return index;
}

std::uint32_t NodeIdTable::at(std::uint64_t id) const {
  const std::optional<std::uint32_t> index = find(id);
  if (!index) base::fatal("node id table: no node " + std::to_string(id));
  return *index;
}

void NodeIdTable::set(std::uint64_t id, std::uint32_t index) {
  // Asked before the slot is set; afterwards a new id would seem held, go unlisted, and outlive a
  // clear.
  if (!contains(id)) ids_.push_back(id);
  slots_.set(id, index);
}

void NodeIdTable::clear() {
  for (const std::uint64_t id : ids_)
    slots_.erase(id);
  ids_.clear();
}

bool operator==(const NodeIdTable& a, const NodeIdTable& b) {
  // Ids are listed once, so with equal sizes one direction is enough: ids 1, 2 against 1, 3 fail
  // at 2.
  return a.size() == b.size() &&
         std::ranges::all_of(a.ids_, [&](std::uint64_t id) { return a.find(id) == b.find(id); });
}

}  // namespace tarn
