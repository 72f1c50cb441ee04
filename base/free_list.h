#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace base {

// Storage for one object of type T, kept by the thread that released it for
// that thread's next T instead of going back to the heap. A build that drops
// thousands of records of one type and makes as many again each frame would
// otherwise take most of them from malloc's slow bins: glibc's per-thread
// cache holds only seven blocks a size.
//
// Each thread has its own list, so no list is ever shared: a block may be
// taken on one thread and released on another, and then serves the second.
// A list holds at most kCapacity blocks (the rest go back to the heap), and
// what it holds goes back when its thread ends; a block released after that
// (by a thread_local destroyed later) goes straight back as well.
//
// Under AddressSanitizer a block is poisoned while it sits in the list (all
// but its first word), so that reading a released object is still reported.
template <class T>
class ThreadFreeList {
 public:
  // Twice the blocks of one type that a commit of a ten-thousand-node tree
  // drops and makes again (about 1,800 text records), and at most a
  // mebibyte of a large type.
  static constexpr std::size_t kCapacity = std::clamp<std::size_t>((1 << 20) / sizeof(T), 1, 4096);

  // Uninitialised storage for a T; throws std::bad_alloc like operator new.
  [[nodiscard]] static void* take() {
    State& s = state_;
    void* block = s.head;
    if (block == nullptr) return allocate();
    s.head = next(block);
    // The list hands its blocks out in a chain, each read for the link to
    // the next: the next one is fetched now, while the caller builds in
    // this one, rather than waited for at the next take. A null head
    // fetches nothing.
    __builtin_prefetch(s.head, 1);
    unpoison(block);
    --s.count;
    return block;
  }

  // Storage whose T is already destroyed, to the list or back to the heap.
  static void give(void* block) noexcept {
    State& s = state_;
    if (s.closed || s.count == kCapacity) return deallocate(block);
    if (!s.drain_armed) arm_drain();
    new (block) void*(s.head);
    s.head = block;
    ++s.count;
    poison(block);
  }

  // Blocks the calling thread's list holds.
  [[nodiscard]] static std::size_t size() noexcept { return state_.count; }

 private:
  static_assert(sizeof(T) >= sizeof(void*) && alignof(T) >= alignof(void*));

  // The link to the next block is a block's first word, which is never
  // poisoned: LeakSanitizer follows no pointer kept in poisoned memory, and
  // would report every listed block but the first as leaked to a check made
  // while the thread lives (a program leaving by _exit checks first). For
  // an Rc box that word is the strong count; the value stays poisoned.
  static constexpr std::size_t kLinkSize = sizeof(void*);

  static void* next(void* block) noexcept { return *std::launder(static_cast<void**>(block)); }
  static void* after_link(void* block) noexcept {
    return static_cast<unsigned char*>(block) + kLinkSize;
  }

  struct State {
    void* head = nullptr;
    std::size_t count = 0;
    bool drain_armed = false;
    bool closed = false;
  };

  // Registered on the first give of each thread: a thread_local with a
  // destructor costs every access a check, the plain state costs none.
  struct Drain {
    ~Drain() {
      State& s = state_;
      s.closed = true;
      while (s.head != nullptr) {
        void* block = s.head;
        s.head = next(block);
        unpoison(block);
        deallocate(block);
      }
      s.count = 0;
    }
  };

  [[gnu::noinline]] static void arm_drain() noexcept {
    [[maybe_unused]] static thread_local Drain drain;
    state_.drain_armed = true;
  }

  static void* allocate() {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      return ::operator new (sizeof(T), std::align_val_t{alignof(T)});
    else
      return ::operator new(sizeof(T));
  }

  static void deallocate(void* block) noexcept {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      ::operator delete (block, sizeof(T), std::align_val_t{alignof(T)});
    else
      ::operator delete(block, sizeof(T));
  }

  static void poison([[maybe_unused]] void* block) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(after_link(block), sizeof(T) - kLinkSize);
#endif
  }

  static void unpoison([[maybe_unused]] void* block) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(after_link(block), sizeof(T) - kLinkSize);
#endif
  }

  static constinit inline thread_local State state_{};
};

}  // namespace base
