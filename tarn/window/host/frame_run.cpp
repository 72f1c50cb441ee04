/*
 * Decides whether the renderer's repeating cycle can stand in for a runtime frame, and moves the
 * frame clock on only when it can.
 */
#include "tarn/window/host/frame_run.h"

#include <utility>
#include <variant>

#include "base/fatal.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/cycle.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

std::optional<std::vector<std::uint32_t>> frame_stays_live(FrameClock& clock, Runtime& runtime,
                                                           Instant instant) {
  const Instant last = std::visit([](const auto& state) { return state.last; }, clock.state());
  LiveAnswer answer =
      paint_live_reason(paint_records(runtime), live_frame(runtime), elapsed_seconds(last, instant));
  auto* indices = std::get_if<std::vector<std::uint32_t>>(&answer);
  // No index list means the runtime's frame is needed; returning before the tick leaves the clock
  // for that frame to step.
  if (indices == nullptr) return std::nullopt;
  if (!std::holds_alternative<clock_output::Frame>(clock.tick(clock_command::Frame{instant, false})))
    base::fatal("internal error: a cycle frame's clock did not tick");
  return std::move(*indices);
}

}  // namespace tarn
