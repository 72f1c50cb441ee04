#include "tarn/runtime/tree/path_id_table.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tarn {

std::optional<std::uint64_t> PathIdTable::find(std::string_view path) const {
  if (entries_.empty()) return std::nullopt;
  const Slot& s = slots_[slot_of(path, tag_of(path))];
  if (s.tag == 0) return std::nullopt;
  return entries_[s.entry].id;
}

PathIdTable::Placed PathIdTable::try_emplace(std::string_view path, std::uint64_t id) {
  const std::uint32_t tag = tag_of(path);
  Slot& s = slot_for(path, tag);
  if (s.tag != 0) {
    const Entry& e = entries_[s.entry];
    return {e.id, false, e.path};
  }
  return place(s, tag, texts_.add(path), id);
}

PathIdTable::Placed PathIdTable::try_emplace_shared(const NodePath& path, std::uint64_t id) {
  const std::uint32_t tag = tag_of(path);
  Slot& s = slot_for(path, tag);
  if (s.tag != 0) {
    const Entry& e = entries_[s.entry];
    return {e.id, false, e.path};
  }
  return place(s, tag, path, id);
}

void PathIdTable::reserve(std::size_t count) {
  const std::size_t length = std::bit_ceil(std::max(kFirstLength, (4 * count + 2) / 3));
  if (length > slots_.size()) rehash(length);
  entries_.reserve(count);
}

// Each held path lets go of its text.
void PathIdTable::clear() {
  entries_.clear();
  std::ranges::fill(slots_, Slot{});
}

// Every slot moves to a table `length` long; the entries and the paths'
// text stay where they are.
void PathIdTable::rehash(std::size_t length) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(length));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.tag == 0) continue;
    std::size_t at = s.tag & mask;
    while (slots_[at].tag != 0)
      at = (at + 1) & mask;
    slots_[at] = s;
  }
}

}  // namespace tarn
