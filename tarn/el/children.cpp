#include "tarn/el/children.h"

#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "base/free_list.h"
#include "tarn/el/el.h"

namespace {

// The storage of a list of exactly `N` elements.
template <std::size_t N>
struct ListBlock {
  alignas(tarn::El) unsigned char bytes[N * sizeof(tarn::El)];
};

// A list longer than any kept: its storage comes from the heap.
struct LongList {};

// Calls `f` with the free list of blocks for `n` elements, or with
// `LongList`: one jump on the length rather than a test for each kept one.
template <class F>
auto with_kept_length(std::size_t n, F f) {
  using base::ThreadFreeList;
  switch (n) {
    case 1:
      return f(ThreadFreeList<ListBlock<1>>{});
    case 2:
      return f(ThreadFreeList<ListBlock<2>>{});
    case 3:
      return f(ThreadFreeList<ListBlock<3>>{});
    case 4:
      return f(ThreadFreeList<ListBlock<4>>{});
    case 5:
      return f(ThreadFreeList<ListBlock<5>>{});
    case 6:
      return f(ThreadFreeList<ListBlock<6>>{});
    case 7:
      return f(ThreadFreeList<ListBlock<7>>{});
    case 8:
      return f(ThreadFreeList<ListBlock<8>>{});
    default:
      return f(LongList{});
  }
}

void* take_list(std::size_t n) {
  return with_kept_length(n, [n](auto list) -> void* {
    if constexpr (std::is_same_v<decltype(list), LongList>) {
      if (n > std::numeric_limits<std::size_t>::max() / sizeof(tarn::El))
        throw std::bad_array_new_length();
      return ::operator new(n * sizeof(tarn::El));
    } else {
      return decltype(list)::take();
    }
  });
}

void give_list(void* p, std::size_t n) noexcept {
  with_kept_length(n, [p, n](auto list) {
    if constexpr (std::is_same_v<decltype(list), LongList>) {
      ::operator delete(p, n * sizeof(tarn::El));
    } else {
      decltype(list)::give(p);
    }
  });
}

}  // namespace

tarn::El* std::allocator<tarn::El>::allocate(std::size_t n) {
  return static_cast<tarn::El*>(take_list(n));
}

void std::allocator<tarn::El>::deallocate(tarn::El* p, std::size_t n) noexcept {
  give_list(p, n);
}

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
  // Most elements copied are leaves: their empty list needs no worklist,
  // whose block would be taken from the heap and given back per element.
  if (other.empty()) return;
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
