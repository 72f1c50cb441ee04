#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/fatal.h"
#include "tarn/runtime/app_hooks.h"

namespace tarn {

class Runtime;

// What a runtime callback without an outcome of its own hands back: that
// it ran.
struct RanMark {};

template <class Op>
using RuntimeOutcome =
    std::conditional_t<std::is_void_v<std::invoke_result_t<Op, Runtime&, AppHooks&>>, RanMark,
                       std::invoke_result_t<Op, Runtime&, AppHooks&>>;

// Runs `op` with the window's runtime and the application context through
// `AppHooks::with_app` and hands back its outcome. The hooks must run it
// exactly once: a callback run twice or not at all stops the program.
template <class Op>
RuntimeOutcome<Op> run_on_runtime(AppHooks& hooks, Op op) {
  std::optional<Op> pending(std::move(op));
  std::optional<RuntimeOutcome<Op>> outcome;
  hooks.with_app([&](Runtime& runtime, AppHooks& app) {
    if (!pending) base::fatal("a runtime callback ran twice");
    Op taken = std::move(*pending);
    pending.reset();
    if constexpr (std::is_void_v<std::invoke_result_t<Op, Runtime&, AppHooks&>>) {
      taken(runtime, app);
      outcome.emplace();
    } else {
      outcome.emplace(taken(runtime, app));
    }
  });
  if (!outcome) base::fatal("the application hooks did not run a runtime callback");
  return std::move(*outcome);
}

// What the idle probe answers the loop-turn start.
enum class IdleProbe : std::uint8_t {
  // Nothing is due: the loop may sleep.
  Idle = 0,
  // A timer fired or a frame was asked for.
  FrameDue = 1,
  // Motion, a deadline or a live reason keeps frames coming; the host
  // asks for the frame without deciding.
  KeepGoing = 2,
};

// The callbacks the host hands `run_on_runtime` that decide on their own.
// The loop turn's frame step: only the timers while no input and no
// finished drag waits, else a frame; true when a new tree was committed.
bool loop_turn_frame_step(Runtime& runtime, AppHooks& app);
// A frame for a runtime attached to its window that has committed before
// and has work waiting; true when it ran.
bool frame_if_needed(Runtime& runtime, AppHooks& app);
// Whether the loop may go idle; fires the timers that are due when
// nothing else keeps it going.
IdleProbe idle_probe(Runtime& runtime, AppHooks& app);

}  // namespace tarn
