#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/key_hasher.h"
#include "base/rc.h"
#include "tarn/runtime/tree/node_path.h"

namespace tarn {

// Node ids by element path. The table probes open slots and each entry
// holds its path as a `NodePath`, so a first frame's thousands of new paths
// cost no entry or key allocation each, the nodes given those paths share
// the table's text, and a table filled again from a node list keeps its
// storage and shares the nodes' text. A slot holds a part of the path's
// hash and the index of its entry, eight to a cache line, and the entries
// follow one another in the order they came: a first frame's probes, one
// for each of its paths at places all over the table, then read a quarter
// of the lines that slots holding whole entries would. A copy shares what
// the table holds until either of them changes it: a first commit's tree
// takes the commit's table as it stands, rather than a copy of every slot
// and entry.
class PathIdTable {
 public:
  // What a path has in the table after `try_emplace`: its id, whether the
  // call gave it, and the text the table holds for it.
  struct Placed {
    std::uint64_t id = 0;
    bool fresh = false;
    NodePath path;
  };

  [[nodiscard]] std::optional<std::uint64_t> find(std::string_view path) const;
  [[nodiscard]] bool contains(std::string_view path) const { return find(path).has_value(); }
  // The id `path` has, giving it `id` when it has none; a new path's text is
  // written into the table's own blocks.
  Placed try_emplace(std::string_view path, std::uint64_t id);
  // The same for the path `head` and `tail` spell one after the other,
  // written once, into the table's blocks, whether or not it is new.
  Placed try_emplace_parts(std::string_view head, std::string_view tail, std::uint64_t id);
  // The same, a new path sharing the text `path` holds.
  Placed try_emplace_shared(const NodePath& path, std::uint64_t id);
  // The path `head` and `tail` spell, which the caller knows the table
  // does not hold, given `id`, its text written into the table's blocks.
  // Its slot is placed when the table is next asked, in one pass over every
  // path added since: a walk whose paths are all new, as a first frame's
  // are, neither hashes nor probes a path a node.
  NodePath append_new(std::string_view head, std::string_view tail, std::uint64_t id);
  // Room for `count` paths without growing again.
  void reserve(std::size_t count);
  // No paths, the storage kept for the next fill unless a copy shares it.
  void clear();
  [[nodiscard]] std::size_t size() const { return contents_ ? (*contents_)->entries.size() : 0; }
  [[nodiscard]] bool empty() const { return size() == 0; }

 private:
  // Set in the tag a slot keeps, so that no held path reads as open.
  static constexpr std::uint32_t kHeld = std::uint32_t{1} << 31;
  static constexpr std::size_t kFirstLength = 16;

  // The tag is the high half of the path's hash and places the slot too,
  // so that the table grows without reading an entry or a text again.
  struct Slot {
    std::uint32_t tag = 0;  // 0: an open slot
    std::uint32_t entry = 0;
  };
  struct Entry {
    std::uint64_t id = 0;
    NodePath path;
  };

  // The slots index the entries but the last `unplaced`, which
  // `append_new` added: the first probe places those, a const one too, as
  // the index stands for what the entries hold.
  struct Contents {
    mutable std::vector<Slot> slots;  // a power of two long, at most three quarters full
    std::vector<Entry> entries;       // in the order the paths came
    PathTexts texts;                  // where paths given as text are written
    mutable std::size_t unplaced = 0;
  };

  // The tag a slot holds for the path.
  [[nodiscard]] static std::uint32_t tag_of(std::string_view path);
  // The slot of `path`, open when the table does not hold it.
  [[nodiscard]] static std::size_t slot_of(const Contents& c, std::string_view path,
                                           std::uint32_t tag);
  // The same, with room made first for one more path.
  static Slot& slot_for(Contents& c, std::string_view path, std::uint32_t tag);
  // A new path's entry, in the open slot `slot`.
  static Placed place(Contents& c, Slot& slot, std::uint32_t tag, NodePath path, std::uint64_t id);
  static void rehash(const Contents& c, std::size_t length);
  // Places the slots of the entries `append_new` added.
  static void place_unplaced(const Contents& c);
  // Whether a copy shares the contents, which a change copies first.
  [[nodiscard]] bool shared() const { return contents_ && contents_->strong_count() != 1; }
  // The entry of `path`, if the table holds it: a table whose contents a
  // copy shares answers a path it knows without copying them.
  [[nodiscard]] const Entry* entry_of(std::string_view path, std::uint32_t tag) const;
  // The contents this table alone holds, copied first when shared.
  Contents& own();
  // `try_emplace_parts` for a table whose contents a copy shares.
  Placed try_emplace_spelled(std::string_view head, std::string_view tail, std::uint64_t id);

  // None while the table has held nothing.
  base::OptRc<Contents> contents_;
};

// Only the table's own slots depend on the hash, and the text is compared
// on a match: one folded multiply over the bytes spreads paths well enough,
// without the rounds a key that outlives the table gets on top.
inline std::uint32_t PathIdTable::tag_of(std::string_view path) {
  const std::uint64_t hash =
      base::fold_hash_bytes({reinterpret_cast<const std::uint8_t*>(path.data()), path.size()});
  return static_cast<std::uint32_t>(hash >> 32) | kHeld;
}

// Inlined into each probe, as `slot_for` is: a first frame places every
// path of its tree, the refill after it every path again, and the call
// cost about as much as the probe it made.
[[gnu::always_inline]] inline std::size_t PathIdTable::slot_of(const Contents& c,
                                                               std::string_view path,
                                                               std::uint32_t tag) {
  if (c.unplaced != 0) [[unlikely]]
    place_unplaced(c);
  const std::size_t mask = c.slots.size() - 1;
  std::size_t at = tag & mask;
  while (true) {
    const Slot& s = c.slots[at];
    if (s.tag == 0) return at;
    if (s.tag == tag && c.entries[s.entry].path == path) return at;
    at = (at + 1) & mask;
  }
}

// At most three quarters full: a first frame's table, zeroed once and
// shared with its tree, mostly takes half the cache lines it would at half
// full, for a few more probes a new path.
[[gnu::always_inline]] inline PathIdTable::Slot& PathIdTable::slot_for(Contents& c,
                                                                       std::string_view path,
                                                                       std::uint32_t tag) {
  if (4 * (c.entries.size() + 1) > 3 * c.slots.size())
    rehash(c, std::max(kFirstLength, 2 * c.slots.size()));
  return c.slots[slot_of(c, path, tag)];
}

inline PathIdTable::Placed PathIdTable::place(Contents& c, Slot& slot, std::uint32_t tag,
                                              NodePath path, std::uint64_t id) {
  slot = {tag, static_cast<std::uint32_t>(c.entries.size())};
  const Entry& e = c.entries.emplace_back(Entry{id, std::move(path)});
  return {id, true, e.path};
}

// Inline: each path a commit places asks it first.
inline PathIdTable::Contents& PathIdTable::own() {
  if (!contents_) contents_.emplace(base::Rc<Contents>::make());
  return contents_->make_mut();
}

// Inline: a first frame places each of its paths here, and the call and
// the record it handed back cost about as much as the probe.
[[gnu::always_inline]] inline PathIdTable::Placed PathIdTable::try_emplace_parts(
    std::string_view head, std::string_view tail, std::uint64_t id) {
  if (shared()) return try_emplace_spelled(head, tail, id);
  Contents& c = own();
  const std::string_view path = c.texts.write(head, tail);
  const std::uint32_t tag = tag_of(path);
  Slot& s = slot_for(c, path, tag);
  if (s.tag != 0) {
    const Entry& e = c.entries[s.entry];
    return {e.id, false, e.path};
  }
  return place(c, s, tag, c.texts.keep_written(static_cast<std::uint32_t>(path.size())), id);
}

}  // namespace tarn
