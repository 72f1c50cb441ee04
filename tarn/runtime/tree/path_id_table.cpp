#include "tarn/runtime/tree/path_id_table.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

namespace tarn {

std::optional<std::uint64_t> PathIdTable::find(std::string_view path) const {
  const Entry* e = entry_of(path, tag_of(path));
  if (e == nullptr) return std::nullopt;
  return e->id;
}

const PathIdTable::Entry* PathIdTable::entry_of(std::string_view path, std::uint32_t tag) const {
  if (empty()) return nullptr;
  const Contents& c = **contents_;
  const Slot& s = c.slots[slot_of(c, path, tag)];
  return s.tag == 0 ? nullptr : &c.entries[s.entry];
}

PathIdTable::Placed PathIdTable::try_emplace(std::string_view path, std::uint64_t id) {
  const std::uint32_t tag = tag_of(path);
  if (shared()) {
    if (const Entry* e = entry_of(path, tag)) return {e->id, false, e->path};
  }
  Contents& c = own();
  Slot& s = slot_for(c, path, tag);
  if (s.tag != 0) {
    const Entry& e = c.entries[s.entry];
    return {e.id, false, e.path};
  }
  return place(c, s, tag, c.texts.add(path), id);
}

PathIdTable::Placed PathIdTable::try_emplace_shared(const NodePath& path, std::uint64_t id) {
  const std::uint32_t tag = tag_of(path);
  if (shared()) {
    if (const Entry* e = entry_of(path, tag)) return {e->id, false, e->path};
  }
  Contents& c = own();
  Slot& s = slot_for(c, path, tag);
  if (s.tag != 0) {
    const Entry& e = c.entries[s.entry];
    return {e.id, false, e.path};
  }
  return place(c, s, tag, path, id);
}

// Spelled out apart, so that a path the shared contents hold is found
// without copying them.
PathIdTable::Placed PathIdTable::try_emplace_spelled(std::string_view head, std::string_view tail,
                                                     std::uint64_t id) {
  return try_emplace(std::string(head).append(tail), id);
}

void PathIdTable::reserve(std::size_t count) {
  Contents& c = own();
  const std::size_t length = std::bit_ceil(std::max(kFirstLength, (4 * count + 2) / 3));
  if (length > c.slots.size()) rehash(c, length);
  c.entries.reserve(count);
}

// Each held path lets go of its text. Contents shared with a copy stay
// the copy's: this table starts over with none.
void PathIdTable::clear() {
  if (shared()) contents_.reset();
  if (!contents_) return;
  Contents& c = own();
  c.entries.clear();
  std::ranges::fill(c.slots, Slot{});
}

// Every slot moves to a table `length` long; the entries and the paths'
// text stay where they are.
void PathIdTable::rehash(Contents& c, std::size_t length) {
  std::vector<Slot> old = std::exchange(c.slots, std::vector<Slot>(length));
  const std::size_t mask = c.slots.size() - 1;
  for (const Slot& s : old) {
    if (s.tag == 0) continue;
    std::size_t at = s.tag & mask;
    while (c.slots[at].tag != 0)
      at = (at + 1) & mask;
    c.slots[at] = s;
  }
}

}  // namespace tarn
