#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/fx_hash.h"
#include "base/rc.h"
#include "tarn-motion/follower.h"
#include "tarn/states/handlers.h"

namespace tarn {

class NodeIdTable;
struct RetainedNode;
class ScrollRequestBook;

// An eased glide toward a target offset: a cubic Bézier curve from (0, 0)
// to (1, 1) run over `duration` seconds from `from` to `to`.
struct GlidePlan {
  std::array<float, 4> curve{0.42f, 0.0f, 0.58f, 1.0f};
  double from = 0.0;
  double to = 0.0;
  double elapsed = 0.0;
  double duration = 0.0;
  // The offset the glide last wrote; a difference means input moved it.
  double last_offset = 0.0;
  // Made from rest during this frame: it starts moving one time step later.
  bool fresh = false;
  // Aims at the end of the content and keeps aiming there while it grows.
  bool follows_end = false;
};

// What re-planning a glide gave: whether it runs, and its duration.
struct GlideRun {
  bool running = false;
  double duration = 0.0;
};

// Points a glide toward `target`; a running glide keeps its speed in the
// new curve. `device_scale` is device pixels per point.
GlideRun scroll_glide(GlidePlan& plan, double target, double device_scale);
[[nodiscard]] double glide_value(const GlidePlan& plan);
struct GlideVelocity {
  double velocity = 0.0;  // points per second
  float slope = 0.0f;
};
[[nodiscard]] GlideVelocity glide_velocity(const GlidePlan& plan);
// The offset on a whole device pixel, the maximum within one device pixel
// of the end, and inside [0, maximum] otherwise.
[[nodiscard]] double snap_offset(double x, double maximum, double device_scale);

// A container's vertical motion and the marks the offsets step keeps
// between frames.
struct ScrollPhase {
  struct Idle {};
  // Held at the end of the content (stick-to-end containers).
  struct Pinned {};
  struct Momentum {
    float velocity = 0.0f;  // points per second
  };
  struct Spring {
    static constexpr std::uint64_t kToEnd = 0;
    std::uint64_t target_kind = 2;  // kToEnd, or any other value: `target`
    double target = 0.0;
    float velocity = 0.0f;
  };
  using Motion = std::variant<GlidePlan, Idle, Pinned, Momentum, Spring>;

  Motion motion = Idle{};
  // The layout end offset while a growing list still has rows growing.
  std::optional<double> end_mark;
  bool moved = false;      // moved by input or a request since the last offsets step
  bool scrolling = false;  // scrolled during the last offsets step
  bool scrolled = false;   // scrolled since the mark was last taken
  bool growth_latch = false;

  template <class V>
  [[nodiscard]] bool is() const {
    return std::holds_alternative<V>(motion);
  }
  // A glide or a spring carries the offset toward a target.
  [[nodiscard]] bool smooth() const { return is<GlidePlan>() || is<Spring>(); }
};

namespace phase_event {
struct Moved {};
struct Scrolled {};
struct SetScrolling {
  bool scrolling = false;
};
struct StopScrolling {};
struct LatchGrowth {
  bool hold = false;
};
struct EndStep {
  float x_velocity = 0.0f;  // the horizontal momentum, 0 without one
};
struct SetEndMark {
  std::optional<double> end_mark;
};
struct TakeScrolled {};
struct Halt {};
struct Release {};
struct Pin {};
struct Unpin {};
}  // namespace phase_event

using ScrollPhaseEvent =
    std::variant<phase_event::Moved, phase_event::Scrolled, phase_event::SetScrolling,
                 phase_event::StopScrolling, phase_event::LatchGrowth, phase_event::EndStep,
                 phase_event::SetEndMark, phase_event::TakeScrolled, phase_event::Halt,
                 phase_event::Release, phase_event::Pin, phase_event::Unpin>;

// Applies one event; only TakeScrolled answers (whether the scrolled mark
// was set), every other event answers false.
bool scroll_phase_step(ScrollPhase& phase, const ScrollPhaseEvent& event);

// After a user move: moved, then pinned when a stick-to-end container
// reached its end, else released.
void apply_pin_rule(ScrollPhase& phase, bool follows_end, double offset, double maximum);

struct ScrollIdle {};
struct ScrollFling {
  float velocity = 0.0f;  // points per second
};
struct ScrollSpring {
  double target = 0.0;
  float velocity = 0.0f;
};
using ScrollMotion = std::variant<GlidePlan, ScrollIdle, ScrollFling, ScrollSpring>;

// What the last scroll report said, none before the first, and the
// handler that received it.
struct ScrollReportRecord {
  std::optional<ScrollMetrics> metrics;
  std::optional<base::Rc<std::move_only_function<void(const ScrollMetrics&) const>>> handler;
};

// The reported-state bytes of the end events.
enum class EndState : std::uint8_t { False = 0, True = 1, NotReported = 2 };

// How the paint pass last snapped a container's vertical offset: holding
// keeps the last offset while a follow scroll reverses by less than a
// sixty-fourth of a device pixel.
struct PaintSnap {
  enum class Tag : std::uint8_t { None = 0, Normal = 1, Holding = 2 };
  Tag tag = Tag::None;
  std::int8_t direction = 0;
  bool follow = false;
  float last = 0.0f;
};

// The growth a stick-to-end container still has to absorb after its rows
// grew, chased by a spring so that the end does not jump.
struct GrowthFollower {
  bool active = false;
  // When the follower was restarted; -infinity once it has stepped.
  double armed_at = -std::numeric_limits<double>::infinity();
  SpringFollower follower;
  float remaining = 0.0f;  // points, never negative
  double settled_mark = 0.0;
  std::uint32_t primed = 0;  // 1 once the animated frame was recorded
  float last_top = 0.0f;
  float last_bottom = 0.0f;
  bool moving = false;  // remaining changed in the last step
  // Set while a virtual-list hand-off runs; off once the animated frame
  // matches the layout frame.
  bool hold = false;
};

// Whether a container keeps to its end as its content grows.
enum class FollowMode : std::uint8_t { Off, FollowsEnd };

// One scroll container's offsets, extents and motion, by node id.
struct ScrollState {
  GrowthFollower growth;
  double x = 0.0;  // negated when the axis is mirrored
  double x_max = 0.0;
  bool x_reversed = false;
  double y = 0.0;
  double y_max = 0.0;
  float y_displacement = 0.0f;
  ScrollPhase phase;
  std::optional<float> spring_duration;
  float spring_bounce = 0.0f;
  float fling_speed = 0.0f;
  // Enables the pinned growth adjustment and paint's end shift.
  bool follow_growth = false;
  FollowMode follow_mode = FollowMode::Off;
  std::uint32_t change_count = 0;
  bool changed = false;
  std::uint32_t change_stamp = 0;
  std::optional<double> changed_until;
  ScrollMotion x_motion = ScrollIdle{};
  std::array<float, 2> painted_translation{};
  float motion = 0.0f;  // positive while the container moves
  ScrollReportRecord last_report;
  // What the last paint drew the content at.
  PaintSnap paint_snap;
  float painted_y = 0.0f;
  float painted_x = 0.0f;
  std::uint8_t at_bottom = 0;
  EndState at_end = EndState::NotReported;
  EndState near_end = EndState::NotReported;

  // Advances the horizontal motion by `dt`; true while a glide or spring is
  // under way or a fling moved.
  bool step_x_motion(double max_offset, float dt, bool hold, double device_scale, bool finish);
  // Records a change of an offset made at `frame_time`.
  void note_change(double frame_time);

 private:
  bool step_fling(ScrollFling& fling, float dt);
  bool step_spring(ScrollSpring& spring, float dt);
  bool step_glide(GlidePlan& glide, float dt, bool hold, double device_scale, bool finish);
};

// The scroll states of a window's containers, by node id.
class ScrollTable {
 public:
  [[nodiscard]] ScrollState* find(std::uint64_t node_id);
  [[nodiscard]] const ScrollState* find(std::uint64_t node_id) const;
  ScrollState& state(std::uint64_t node_id) { return states_[node_id]; }
  void erase(std::uint64_t node_id) { states_.erase(node_id); }
  [[nodiscard]] bool empty() const { return states_.empty(); }
  // Whether no container scrolls: each rests or is pinned vertically, and
  // its horizontal motion is idle or a fling.
  [[nodiscard]] bool all_at_rest() const;
  // A hash of every container's offsets, in no order: it changes when
  // one moves, comes or goes.
  [[nodiscard]] std::uint64_t offsets_hash() const;
  // Clears every changed-until time not later than `now` (a microsecond
  // ahead counts as due); answers the earliest one still ahead.
  std::optional<double> expire_changes(double now);

  // Whether the content of the container at `index` may be kept in place by
  // scroll anchoring.
  [[nodiscard]] bool anchor_allowed(const ScrollRequestBook& book,
                                    const std::vector<RetainedNode>& nodes,
                                    std::uint32_t index) const;

 private:
  std::unordered_map<std::uint64_t, ScrollState, base::FxIdHash> states_;
};

// A direct request for a container's offset.
struct OffsetRequest {
  std::uint64_t node_id = 0;
  bool horizontal = false;
  double target = 0.0;
};

void apply_offset_requests(ScrollTable& table, const std::vector<RetainedNode>& nodes,
                           const NodeIdTable& ids, double frame_time,
                           const std::vector<OffsetRequest>& requests);

}  // namespace tarn
