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
#include "tarn/states/handlers.h"

namespace tarn {

struct RetainedNode;
class ScrollRequestBook;

// Events the runtime sends a container's gesture phase machine.
enum class ScrollPhaseEvent : std::uint8_t {
  OffsetSet = 2,
  UserDriven = 9,
  AwayFromEnd = 11,
  AtEnd = 12,
  Holding = 13,
};

// A container's scroll gesture phase machine as the runtime reads it. The
// gesture code owns its transitions; here the machine keeps the state number,
// the fields the runtime reads and the last event it was sent.
struct ScrollPhase {
  static constexpr std::uint8_t kSmoothScroll = 5;

  std::uint8_t state = 0;
  std::array<bool, 2> holds{};
  double pending_amount = 0.0;  // phase 4
  // A smooth scroll towards `target`.
  std::uint8_t retarget = 0;
  double target = std::numeric_limits<double>::quiet_NaN();
  float speed = 0.0f;
  // The offset a gesture heads for, when it holds one.
  std::optional<double> pending_target;
  std::optional<ScrollPhaseEvent> last_event;
  bool user_driven = false;
};

// Advances the machine by one event; event 9 answers whether the user drives
// the current phase.
bool scroll_phase_step(ScrollPhase& phase, ScrollPhaseEvent event);

// A cubic Bézier glide of the horizontal offset.
struct ScrollGlide {
  std::array<float, 4> curve{0.25f, 0.1f, 0.25f, 1.0f};
  double start = 0.0;
  double end = 0.0;
  double elapsed = 0.0;
  double duration = 0.0;
  double last_written = 0.0;
  bool paused = false;
};
struct ScrollIdle {};
struct ScrollFling {
  float velocity = 0.0f;  // points per second
};
struct ScrollSpring {
  double target = 0.0;
  float velocity = 0.0f;
};
using ScrollMotion = std::variant<ScrollGlide, ScrollIdle, ScrollFling, ScrollSpring>;

// Re-plans a running glide so that it ends at `max_offset`, keeping its curve
// and the time left, rounded to device pixels.
void scroll_glide(ScrollGlide& glide, double max_offset, double device_scale);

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

// One scroll container's offsets, extents and motion, by node id.
struct ScrollState {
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
  std::uint8_t follow_mode = 0;  // 3: follows its end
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

  static constexpr std::uint8_t kFollowsEnd = 3;

  // Advances the horizontal motion by `dt`; true while a glide or spring is
  // under way or a fling moved.
  bool step_x_motion(double max_offset, float dt, bool hold, double device_scale, bool finish);
  // Records a change of an offset made at `frame_time`.
  void note_change(double frame_time);

 private:
  bool step_fling(ScrollFling& fling, float dt);
  bool step_spring(ScrollSpring& spring, float dt);
  bool step_glide(ScrollGlide& glide, float dt, bool hold, double device_scale, bool finish);
};

// The scroll states of a window's containers, by node id.
class ScrollTable {
 public:
  [[nodiscard]] ScrollState* find(std::uint64_t node_id);
  [[nodiscard]] const ScrollState* find(std::uint64_t node_id) const;
  ScrollState& state(std::uint64_t node_id) { return states_[node_id]; }
  void erase(std::uint64_t node_id) { states_.erase(node_id); }
  [[nodiscard]] bool empty() const { return states_.empty(); }
  // Whether no container scrolls: each is in phase 2, 3 or 4 with both holds
  // clear, and its horizontal motion is idle or a fling.
  [[nodiscard]] bool all_at_rest() const;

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

void apply_offset_requests(
    ScrollTable& table, const std::vector<RetainedNode>& nodes,
    const std::unordered_map<std::uint64_t, std::uint32_t, base::FxIdHash>& ids, double frame_time,
    const std::vector<OffsetRequest>& requests);

}  // namespace tarn
