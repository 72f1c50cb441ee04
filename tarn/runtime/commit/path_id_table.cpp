/*
 * Maps paths to ids by open addressing with linear probing. Entries refer to their characters by
 * offset, so the text buffer may reallocate as it grows.
 */
#include "tarn/runtime/commit/path_id_table.h"

#include <algorithm>

#include "base/fatal.h"
#include "tarn/memo/key_hash.h"

namespace tarn::commit {

namespace {

constexpr std::size_t kFirstLength = 16;

}  // namespace

std::size_t PathIdTable::slot_of(std::string_view path, std::uint64_t hash) const {
  // The table must not be empty, and its length must be a power of two for the mask to work. At
  // least half the slots are open, so the probe always ends.
  const std::size_t mask = entries_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (true) {
    const Entry& e = entries_[at];
    if (e.id == 0) return at;
    if (e.hash == hash && std::string_view(text_).substr(e.offset, e.length) == path) return at;
    at = (at + 1) & mask;
  }
}

std::optional<std::uint64_t> PathIdTable::find(std::string_view path) const {
  if (entries_.empty()) return std::nullopt;
  const Entry& e = entries_[slot_of(path, key_hash(path))];
  if (e.id == 0) return std::nullopt;
  return e.id;
}

std::pair<std::uint64_t, bool> PathIdTable::try_emplace(std::string_view path, std::uint64_t id) {
  if (id == 0) base::fatal("path ids: 0 is never an id");
  // Grown before the probe, since growing would invalidate the slot reference. With 16 slots and 8
  // entries, 2 * 9 exceeds 16 and the table goes to 32.
  if (2 * (count_ + 1) > entries_.size()) grow();
  const std::uint64_t hash = key_hash(path);
  Entry& e = entries_[slot_of(path, hash)];
  if (e.id != 0) return {e.id, false};
  e = Entry{hash, id, text_.size(), path.size()};
  text_.append(path);
  ++count_;
  return {id, true};
}

// Every entry moves to a table twice as long; the paths stay where they are.
void PathIdTable::grow() {
  std::vector<Entry> old =
      std::exchange(entries_, std::vector<Entry>(std::max(kFirstLength, 2 * entries_.size())));
  const std::size_t mask = entries_.size() - 1;
  for (const Entry& e : old) {
    if (e.id == 0) continue;
    std::size_t at = static_cast<std::size_t>(e.hash) & mask;
    while (entries_[at].id != 0)
      at = (at + 1) & mask;
    entries_[at] = e;
  }
}

}  // namespace tarn::commit
