#include "tarn/runtime/tree/path_id_table.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/key_hasher.h"

namespace tarn {

namespace {

constexpr std::size_t kFirstLength = 16;

// At most three quarters full: a first frame's table, zeroed once and
// copied once, mostly takes half the cache lines it would at half full,
// for a few more probes a new path.
constexpr bool over_load(std::size_t count, std::size_t length) {
  return 4 * count > 3 * length;
}

// Only the table's own slots depend on the hash, and the text is compared
// on a match: one folded multiply over the bytes spreads paths well enough,
// without the rounds a key that outlives the table gets on top.
std::uint64_t hash_of(std::string_view path) {
  return base::fold_hash_bytes({reinterpret_cast<const std::uint8_t*>(path.data()), path.size()});
}

}  // namespace

// Inlined into each probe, as `entry_for` is: a first frame places every
// path of its tree, the refill after it every path again, and the call
// cost about as much as the probe it made.
[[gnu::always_inline]] inline std::size_t PathIdTable::slot_of(std::string_view path,
                                                               std::uint64_t hash) const {
  const std::size_t mask = entries_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (true) {
    const Entry& e = entries_[at];
    if (e.hash == 0) return at;
    if (e.hash == hash && e.path == path) return at;
    at = (at + 1) & mask;
  }
}

std::optional<std::uint64_t> PathIdTable::find(std::string_view path) const {
  if (count_ == 0) return std::nullopt;
  const Entry& e = entries_[slot_of(path, hash_of(path) | kHeld)];
  if (e.hash == 0) return std::nullopt;
  return e.id;
}

[[gnu::always_inline]] inline PathIdTable::Entry& PathIdTable::entry_for(std::string_view path,
                                                                         std::uint64_t hash) {
  if (over_load(count_ + 1, entries_.size())) rehash(std::max(kFirstLength, 2 * entries_.size()));
  return entries_[slot_of(path, hash)];
}

PathIdTable::Placed PathIdTable::try_emplace(std::string_view path, std::uint64_t id) {
  const std::uint64_t hash = hash_of(path) | kHeld;
  Entry& e = entry_for(path, hash);
  if (e.hash != 0) return {e.id, false, e.path};
  e = Entry{hash, id, texts_.add(path)};
  ++count_;
  return {id, true, e.path};
}

PathIdTable::Placed PathIdTable::try_emplace_parts(std::string_view head, std::string_view tail,
                                                   std::uint64_t id) {
  const std::string_view path = texts_.write(head, tail);
  const std::uint64_t hash = hash_of(path) | kHeld;
  Entry& e = entry_for(path, hash);
  if (e.hash != 0) return {e.id, false, e.path};
  e.hash = hash;
  e.id = id;
  e.path = texts_.keep_written(static_cast<std::uint32_t>(path.size()));
  ++count_;
  return {id, true, e.path};
}

PathIdTable::Placed PathIdTable::try_emplace_shared(const NodePath& path, std::uint64_t id) {
  const std::uint64_t hash = hash_of(path) | kHeld;
  Entry& e = entry_for(path, hash);
  if (e.hash != 0) return {e.id, false, e.path};
  e = Entry{hash, id, path};
  ++count_;
  return {id, true, e.path};
}

void PathIdTable::reserve(std::size_t count) {
  const std::size_t length = std::bit_ceil(std::max(kFirstLength, (4 * count + 2) / 3));
  if (length > entries_.size()) rehash(length);
}

// Each held path lets go of its text.
void PathIdTable::clear() {
  for (Entry& e : entries_) {
    if (e.hash != 0) e = Entry{};
  }
  count_ = 0;
}

// Every entry moves to a table `length` long; the paths' text stays where
// it is.
void PathIdTable::rehash(std::size_t length) {
  std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(length));
  const std::size_t mask = entries_.size() - 1;
  for (Entry& e : old) {
    if (e.hash == 0) continue;
    std::size_t at = static_cast<std::size_t>(e.hash) & mask;
    while (entries_[at].hash != 0)
      at = (at + 1) & mask;
    entries_[at] = std::move(e);
  }
}

}  // namespace tarn
