#pragma once

// Renderer-alone frames: while only recorded cycles, slides and animated
// icons change, the next frame updates those records of the last display
// list in place instead of running a runtime frame.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace tarn {

struct CycleRecord;
struct PaintCx;

// The motion-kind bits the frame step computes for the frame loop.
namespace motion_kind {
inline constexpr std::uint16_t kTrack = 0x1;
inline constexpr std::uint16_t kGrowth = 0x2;
inline constexpr std::uint16_t kScroll = 0x4;
inline constexpr std::uint16_t kReveal = 0x8;
inline constexpr std::uint16_t kLoops = 0x10;  // repeating loops: the renderer may draw these
inline constexpr std::uint16_t kScaleSettle = 0x20;
inline constexpr std::uint16_t kVideo = 0x40;
inline constexpr std::uint16_t kTextFlight = 0x80;
inline constexpr std::uint16_t kLiveValue = 0x100;
inline constexpr std::uint16_t kListFill = 0x200;
inline constexpr std::uint16_t kTextFill = 0x400;
inline constexpr std::uint16_t kAnimatedIcon = 0x800;
}  // namespace motion_kind

// The reason text of the first motion kind set, in the order the frame
// loop reports them; "motion: unknown" when none of them is set.
[[nodiscard]] std::string_view motion_kind_text(std::uint16_t bits);

// The Instance indices a renderer-alone frame updated, ascending, or the
// reason a full runtime frame is needed.
using LiveAnswer = std::variant<std::vector<std::uint32_t>, std::string_view>;

// What the frame driver adds to paint's records for that decision.
struct LiveFrame {
  double now = 0.0;      // seconds on the runtime's real-time clock, when it has one
  bool tracing = false;  // an interaction trace records
  // The runtime's own reason to run a whole frame (a commit, input,
  // pointer work ...), if any.
  std::optional<std::string_view> runtime_reason;
};

// Decides, once per frame interval, whether the next frame can be drawn by
// updating the recorded records in place; `elapsed` is the seconds the
// caller's frame clock measured since the last frame. A refusal changes
// nothing.
[[nodiscard]] LiveAnswer paint_live_reason(const PaintCx& px, const LiveFrame& frame,
                                           double elapsed);

// The strength of a cycle at `clock` seconds: its keyframes sampled at the
// cycle's phase, times its multiplier.
[[nodiscard]] float cycle_strength(const CycleRecord& cycle, double clock);

// Samples every cycle at the runtime clock into its Instance and its node's
// paint record, appending the indices written; moves the earliest wake on
// by the periodic tick.
void advance_cycles(const PaintCx& px, std::vector<std::uint32_t>& indices);

// Whether every animated icon recorded still has its atlas slot.
[[nodiscard]] bool icons_have_slots(const PaintCx& px);

// Advances every animated icon to the motion time, appending the indices
// rewritten; true when some icon animates.
bool advance_animated_icons(const PaintCx& px, std::vector<std::uint32_t>& indices);

// The loop check's comparison of the predicted records with a full frame's.
struct InstanceDiff {
  std::uint64_t mismatches = 0;
  float largest = 0.0f;

  friend bool operator==(const InstanceDiff&, const InstanceDiff&) = default;
};

// Compares the pending check list with the current records and drops it;
// nothing when no check is pending.
std::optional<InstanceDiff> report_instance_diff(const PaintCx& px);

}  // namespace tarn
