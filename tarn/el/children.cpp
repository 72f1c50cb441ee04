#include "tarn/el/children.h"

#include <utility>

#include "tarn/el/el.h"

namespace tarn {
namespace {

// A list still to be filled by the copy in progress on this thread, and the
// list it copies.
struct PendingCopy {
  ElChildren* to = nullptr;
  const ElChildren* from = nullptr;
};

// Set while a copy runs: a nested list copy then joins the worklist instead
// of recursing.
thread_local std::vector<PendingCopy>* active_copy = nullptr;

// Moves the children lists of `list`'s elements to `pending`, leaving every
// element of `list` childless.
void detach_children(std::vector<El>& list, std::vector<std::vector<El>>& pending) {
  for (El& e : list)
    if (!e.children_list.empty()) pending.push_back(std::move(e.children_list));
}

// Destroys the whole tree under the elements of `list`, one level at a
// time, leaving `list` with its elements childless.
void unroll(std::vector<El>& list) {
  std::vector<std::vector<El>> pending;
  detach_children(list, pending);
  while (!pending.empty()) {
    std::vector<El> level = std::move(pending.back());
    pending.pop_back();
    detach_children(level, pending);
  }
}

}  // namespace

ElChildren::ElChildren(std::vector<El>&& list) noexcept : std::vector<El>(std::move(list)) {}

ElChildren::ElChildren(const ElChildren& other) : std::vector<El>() {
  if (active_copy) {
    // Filled by the copy already running; this list's address holds, as
    // every list above it was reserved before its elements were copied.
    active_copy->push_back({this, &other});
    return;
  }
  std::vector<PendingCopy> work{{this, &other}};
  active_copy = &work;
  struct Reset {
    ~Reset() { active_copy = nullptr; }
  } reset;
  while (!work.empty()) {
    const PendingCopy next = work.back();
    work.pop_back();
    next.to->reserve(next.from->size());
    for (const El& e : *next.from)
      next.to->push_back(e);
  }
}

ElChildren& ElChildren::operator=(const ElChildren& other) {
  if (this != &other) {
    ElChildren copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ElChildren& ElChildren::operator=(ElChildren&& other) noexcept {
  if (this != &other) {
    if (!empty()) unroll(*this);
    std::vector<El>::operator=(std::move(other));
  }
  return *this;
}

void ElChildren::take_apart() noexcept {
  unroll(*this);
}

}  // namespace tarn
