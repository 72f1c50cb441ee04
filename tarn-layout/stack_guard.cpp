/*
 * Runs a callback on the current stack while enough of it remains, and otherwise on a
 * heap-allocated one reached by a context switch on the same thread. The out-of-line guard learns
 * the thread's stack bounds on first use and publishes a floor that the header's inline test
 * compares addresses with. During a switch the thread-local bounds and floor describe the new
 * segment, so guarded calls nested in the callback can switch again, and each switch restores the
 * outer values once its callback returns.
 */
#include "tarn-layout/stack_guard.h"

#include <pthread.h>
#include <ucontext.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "base/fatal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define TARN_ASAN_FIBERS 1
#endif

namespace tarn {
namespace {

constexpr std::size_t kMinRemaining = 0x20000;
constexpr std::size_t kSegmentSize = 0x100000;

// The lowest usable address of the stack this thread runs on now; 0 when
// unknown.
std::uintptr_t thread_stack_low() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* addr = nullptr;
  std::size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  return rc == 0 ? reinterpret_cast<std::uintptr_t>(addr) : 0;
}

constexpr std::uintptr_t kUnknown = UINTPTR_MAX;

// The lowest usable address of the stack this thread runs on; 0 when it
// cannot be had, kUnknown until first asked.
constinit thread_local std::uintptr_t stack_low = kUnknown;

// Above this, the guard runs work in place whatever the stack: with no
// bounds known, everywhere.
std::uintptr_t floor_of(std::uintptr_t low) {
  return low == 0 ? 0 : low + kMinRemaining;
}

struct Segment {
  void (*work)(void*) = nullptr;
  void* context = nullptr;
  ucontext_t caller;
#if TARN_ASAN_FIBERS
  const void* caller_bottom = nullptr;
  std::size_t caller_size = 0;
#endif
};
// Hands the segment to `segment_entry`, which takes no arguments; it is read there before the work
// runs, as a nested switch replaces it for a while.
thread_local Segment* current_segment = nullptr;

void segment_entry() {
  Segment* s = current_segment;
#if TARN_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(nullptr, &s->caller_bottom, &s->caller_size);
#endif
  s->work(s->context);
#if TARN_ASAN_FIBERS
  __sanitizer_start_switch_fiber(nullptr, s->caller_bottom, s->caller_size);
#endif
}

void run_on_segment(void (*work)(void*), void* context) {
  std::unique_ptr<char[]> stack(new char[kSegmentSize]);
  Segment segment;
  segment.work = work;
  segment.context = context;
  ucontext_t segment_context;
  if (getcontext(&segment_context) != 0) base::fatal("getcontext failed");
  segment_context.uc_stack.ss_sp = stack.get();
  segment_context.uc_stack.ss_size = kSegmentSize;
  // Returning from `segment_entry` resumes `caller`, which `swapcontext` fills in below.
  segment_context.uc_link = &segment.caller;
  makecontext(&segment_context, segment_entry, 0);

  Segment* outer_segment = std::exchange(current_segment, &segment);
  std::uintptr_t outer_low =
      std::exchange(stack_low, reinterpret_cast<std::uintptr_t>(stack.get()));
  stack_guard_floor = floor_of(stack_low);
#if TARN_ASAN_FIBERS
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, stack.get(), kSegmentSize);
#endif
  if (swapcontext(&segment.caller, &segment_context) != 0) base::fatal("swapcontext failed");
#if TARN_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  stack_low = outer_low;
  stack_guard_floor = floor_of(stack_low);
  current_segment = outer_segment;
}

}  // namespace

constinit thread_local std::uintptr_t stack_guard_floor = kUnknown;

void with_stack_guard(void (*work)(void*), void* context) {
  if (stack_low == kUnknown) {
    stack_low = thread_stack_low();
    stack_guard_floor = floor_of(stack_low);
  }
  char probe = 0;
  auto here = reinterpret_cast<std::uintptr_t>(&probe);
  // The middle test keeps the subtraction from wrapping. With a low address of 0x10000000, a probe
  // at 0x1001f000 leaves 0x1f000 bytes and switches; one at 0x10020000 leaves exactly 0x20000 and
  // runs in place, as the header's `>=` would have it.
  if (stack_low != 0 && here > stack_low && here - stack_low < kMinRemaining) {
    run_on_segment(work, context);
    return;
  }
  work(context);
}

}  // namespace tarn
