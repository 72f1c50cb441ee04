#pragma once

// Loop liveness: whether a drawn loop needs a frame at every display
// interval, or only at a known later moment that becomes the earliest wake.

#include <cstdint>
#include <limits>

namespace tarn {

struct PaintCx;
struct LoopState;

// The shapes of loop that liveness tells apart.
enum class LoopTermsKind : std::uint8_t { Other, KeyframeCycle, Sequence };

// The facts of a running loop that liveness reads, on the node's owner
// clock.
struct LoopTerms {
  bool ended = false;
  double start = 0.0;
  float strength_target = 0.0f;
  bool strength_moving_kind = false;  // the strength track is not at rest
  double strength_end = 0.0;
  LoopTermsKind kind = LoopTermsKind::Other;
  float tick_rate = 0.0f;  // steps a second; 0 continuous
  double duration = 0.0;   // a sequence's length
};

[[nodiscard]] LoopTerms loop_terms(const LoopState& loop);

// The stepped cycles a walk met: the smallest step interval, which becomes
// the periodic tick after the walk.
struct SteppedCycles {
  bool found = false;
  float interval = std::numeric_limits<float>::quiet_NaN();
};

// A drawn node as liveness sees it.
struct LoopNode {
  std::uint64_t id = 0;
  float opacity = 1.0f;  // composed
  bool in_view = false;
};

// For a drawn node with a running loop: sets the loops-need-frames byte,
// moves the earliest wake earlier, or notes a stepped cycle.
void note_loop_liveness(const PaintCx& px, const LoopNode& node, SteppedCycles& stepped);
// The same for a loop given by its terms, on an owner clock at `owner_time`
// running at `owner_rate`.
void note_loop_terms(const PaintCx& px, const LoopTerms& loop, double owner_time, float owner_rate,
                     SteppedCycles& stepped);

// After the walk: the stepped cycles become the periodic tick.
void store_periodic_tick(const PaintCx& px, const SteppedCycles& stepped);

}  // namespace tarn
