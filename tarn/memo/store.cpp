#include "tarn/memo/store.h"

namespace tarn {

void MemoStore::insert(MemoEntry entry) {
  hashes_.insert(entry.hash);
  std::string path = *entry.path;
  entries_.insert_or_assign(std::move(path), std::move(entry));
}

const MemoEntry* MemoStore::find(std::string_view path) const {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second;
}

MemoEntry* MemoStore::find(std::string_view path) {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second;
}

void MemoStore::begin_build() {
  build_table_.clear();
  ++generation_;
}

template <class Pred>
void MemoStore::remove_if(Pred pred) {
  bool removed = std::erase_if(entries_, [&](const auto& item) { return pred(item.second); }) > 0;
  if (!removed || hashes_.empty()) return;
  hashes_.clear();
  for (const auto& [path, entry] : entries_)
    hashes_.insert(entry.hash);
}

void MemoStore::evict_before(std::uint64_t threshold) {
  if (generation_ < threshold) return;
  remove_if([&](const MemoEntry& e) { return e.last_used < threshold; });
}

namespace {

bool path_holds(std::string_view path, std::string_view text) {
  if (path.starts_with(text)) return true;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    if (path.substr(slash + 1).starts_with(text)) return true;
  }
  return false;
}

}  // namespace

void MemoStore::forget_path(std::string_view text) {
  remove_if([&](const MemoEntry& e) { return path_holds(*e.path, text); });
}

void memo_mark_reused(MemoStore& store, std::vector<ReuseStamp> work, std::uint64_t generation) {
  while (!work.empty()) {
    ReuseStamp item = std::move(work.back());
    work.pop_back();
    MemoEntry* entry = store.find(*item.path);
    if (!entry || entry->last_used == generation) continue;
    entry->last_used = generation;
    entry->claim = item.claim;
    for (const SharedPath& child : entry->children)
      work.push_back({child, item.claim});
  }
}

}  // namespace tarn
