#include "tarn/runtime/tree/path_id_table.h"

#include <algorithm>
#include <bit>

#include "tarn/memo/key_hash.h"

namespace tarn {

namespace {

constexpr std::size_t kFirstLength = 16;

}  // namespace

std::size_t PathIdTable::slot_of(std::string_view path, std::uint64_t hash) const {
  const std::size_t mask = entries_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (true) {
    const Entry& e = entries_[at];
    if (e.offset == kOpen) return at;
    if (e.hash == hash && std::string_view(text_).substr(e.offset, e.length) == path) return at;
    at = (at + 1) & mask;
  }
}

std::optional<std::uint64_t> PathIdTable::find(std::string_view path) const {
  if (count_ == 0) return std::nullopt;
  const Entry& e = entries_[slot_of(path, key_hash(path))];
  if (e.offset == kOpen) return std::nullopt;
  return e.id;
}

std::pair<std::uint64_t, bool> PathIdTable::try_emplace(std::string_view path, std::uint64_t id) {
  if (2 * (count_ + 1) > entries_.size()) rehash(std::max(kFirstLength, 2 * entries_.size()));
  const std::uint64_t hash = key_hash(path);
  Entry& e = entries_[slot_of(path, hash)];
  if (e.offset != kOpen) return {e.id, false};
  e = Entry{hash, id, text_.size(), path.size()};
  text_.append(path);
  ++count_;
  return {id, true};
}

void PathIdTable::reserve(std::size_t count) {
  const std::size_t length = std::bit_ceil(std::max(kFirstLength, 2 * count));
  if (length > entries_.size()) rehash(length);
}

void PathIdTable::clear() {
  std::ranges::fill(entries_, Entry{});
  text_.clear();
  count_ = 0;
}

// Every entry moves to a table `length` long; the paths stay where they are.
void PathIdTable::rehash(std::size_t length) {
  std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(length));
  const std::size_t mask = entries_.size() - 1;
  for (const Entry& e : old) {
    if (e.offset == kOpen) continue;
    std::size_t at = static_cast<std::size_t>(e.hash) & mask;
    while (entries_[at].offset != kOpen)
      at = (at + 1) & mask;
    entries_[at] = e;
  }
}

}  // namespace tarn
