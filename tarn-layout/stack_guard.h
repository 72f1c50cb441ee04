#pragma once

#include <cstdint>

namespace tarn {

// Runs `work(context)` in place, or on a new 1 MiB stack segment of this
// thread when fewer than 128 KiB of the current stack remain. Runs in
// place when the thread's stack bounds cannot be had.
void with_stack_guard(void (*work)(void*), void* context);

// The lowest stack address from which work surely runs in place: every
// layout of a container asks, and nearly always the answer is in place,
// without a call or a lookup of the thread's stack. The largest address
// until the thread's first guarded call has learnt its bounds.
extern constinit thread_local std::uintptr_t stack_guard_floor;

template <class F>
void with_stack_guard(F& work) {
  char probe = 0;
  if (reinterpret_cast<std::uintptr_t>(&probe) >= stack_guard_floor) {
    work();
    return;
  }
  with_stack_guard([](void* f) { (*static_cast<F*>(f))(); }, &work);
}

}  // namespace tarn
