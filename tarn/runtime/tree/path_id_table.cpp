#include "tarn/runtime/tree/path_id_table.h"

#include <algorithm>
#include <array>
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

NodePath PathIdTable::append_new(std::string_view head, std::string_view tail, std::uint64_t id) {
  Contents& c = own();
  const auto size = static_cast<std::uint32_t>(c.texts.write(head, tail).size());
  const Entry& e = c.entries.emplace_back(Entry{id, c.texts.keep_written(size)});
  ++c.unplaced;
  return e.path;
}

// The tags are taken a few entries ahead of their placing, and their slots
// asked for then: the slots of new paths lie all over the table, and a
// pass that waited on each slot in turn would pay a cache miss a path. A
// path already held, which a caller of `append_new` rules out, keeps the
// slot of its first entry, as a probe would find it.
void PathIdTable::place_unplaced(const Contents& c) {
  const std::size_t n = c.entries.size();
  const std::size_t from = n - c.unplaced;
  c.unplaced = 0;
  if (4 * n > 3 * c.slots.size()) rehash(c, std::bit_ceil(std::max(kFirstLength, (4 * n + 2) / 3)));
  const std::size_t mask = c.slots.size() - 1;
  constexpr std::size_t kAhead = 8;
  std::array<std::uint32_t, kAhead> tags{};
  const auto ask = [&](std::size_t i) {
    const std::uint32_t tag = tag_of(c.entries[i].path);
    tags[i % kAhead] = tag;
    __builtin_prefetch(&c.slots[tag & mask]);
  };
  for (std::size_t i = from; i < std::min(n, from + kAhead); ++i)
    ask(i);
  for (std::size_t i = from; i < n; ++i) {
    const std::uint32_t tag = tags[i % kAhead];
    if (i + kAhead < n) ask(i + kAhead);
    std::size_t at = tag & mask;
    bool held = false;
    while (c.slots[at].tag != 0 && !held) {
      const Slot& s = c.slots[at];
      held = s.tag == tag && c.entries[s.entry].path == c.entries[i].path.view();
      at = (at + 1) & mask;
    }
    if (!held) c.slots[at] = {tag, static_cast<std::uint32_t>(i)};
  }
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
  c.unplaced = 0;
  std::ranges::fill(c.slots, Slot{});
}

// Every slot moves to a table `length` long; the entries and the paths'
// text stay where they are.
void PathIdTable::rehash(const Contents& c, std::size_t length) {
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
