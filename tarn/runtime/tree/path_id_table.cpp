#include "tarn/runtime/tree/path_id_table.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tarn {

std::optional<std::uint64_t> PathIdTable::find(std::string_view path) const {
  if (count_ == 0) return std::nullopt;
  const Entry& e = entries_[slot_of(path, hash_of(path))];
  if (e.hash == 0) return std::nullopt;
  return e.id;
}

PathIdTable::Placed PathIdTable::try_emplace(std::string_view path, std::uint64_t id) {
  const std::uint64_t hash = hash_of(path);
  Entry& e = entry_for(path, hash);
  if (e.hash != 0) return {e.id, false, e.path};
  e = Entry{hash, id, texts_.add(path)};
  ++count_;
  return {id, true, e.path};
}

PathIdTable::Placed PathIdTable::try_emplace_shared(const NodePath& path, std::uint64_t id) {
  const std::uint64_t hash = hash_of(path);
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
