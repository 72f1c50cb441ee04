/*
 * Holds each list under its stack's path, creating an entry only when a stack asks for its list;
 * the other lookups leave the table as it is.
 */
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {

namespace {

// Counted up before use, so ids start at 1; they are distinct within one thread only.
thread_local std::uint64_t list_counter = 0;

// Whole segments count: "a/b" continues "a", but "ab" and "a" itself do not.
bool continues(std::string_view path, std::string_view prefix) {
  return path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == '/';
}

}  // namespace

VirtualList& VirtualListTable::list_for(std::string_view path, std::string_view viewport_path) {
  auto it = lists_.find(path);
  if (it == lists_.end()) {
    it = lists_.emplace(std::string(path), ListEntry()).first;
    it->second.list.id = ++list_counter;
  }
  VirtualList& list = it->second.list;
  list.nested = false;
  // Worked out afresh on each call, since lists registered later can change it.
  for (const auto& [other, unused] : lists_) {
    if (other.starts_with(viewport_path) && continues(path, other)) list.nested = true;
  }
  return list;
}

VirtualList* VirtualListTable::find(std::string_view path) {
  ListEntry* entry = find_entry(path);
  return entry ? &entry->list : nullptr;
}

ListEntry* VirtualListTable::find_entry(std::string_view path) {
  auto it = lists_.find(path);
  return it == lists_.end() ? nullptr : &it->second;
}

std::size_t VirtualListTable::count_lists_under_path(std::string_view path) const {
  std::size_t count = 0;
  for (const auto& [key, unused] : lists_) {
    if (key == path || continues(key, path)) ++count;
  }
  return count;
}

}  // namespace tarn
