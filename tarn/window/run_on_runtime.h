#pragma once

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

}  // namespace tarn
