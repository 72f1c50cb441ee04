#pragma once

namespace tarn {

// Runs `work(context)` in place, or on a new 1 MiB stack segment of this
// thread when fewer than 128 KiB of the current stack remain. Runs in
// place when the thread's stack bounds cannot be had.
void with_stack_guard(void (*work)(void*), void* context);

template <class F>
void with_stack_guard(F& work) {
  with_stack_guard([](void* f) { (*static_cast<F*>(f))(); }, &work);
}

}  // namespace tarn
