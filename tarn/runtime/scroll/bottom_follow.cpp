/*
 * Keeps a scroll container on the end of its content while the rows of a growing list change
 * height. Before the motion, growth_pre_step turns the laid-out end into a spring target and a
 * returned bound. After it, growth_follower_pass folds the list's pending growth and the
 * container's own frame change into one remaining distance, which growth_follow_step spends over
 * the following frames. Paint then calls pinned_end_shift, which only reads. The steps share the
 * scroll state's phase and its growth follower, so the phase left by one decides which branch the
 * next takes.
 */
#include "tarn/runtime/scroll/bottom_follow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/scroll/row_growth.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr float kAbsorbed = 1.0f / 128.0f;
constexpr double kRestartWait = 0.12;

// A node that is leaving stays in the tree while its exit runs, but must not hold the content's
// end in place.
bool live(const FollowCx& cx, std::uint32_t i) {
  return cx.motion.scene.presence_phase(cx.tree.nodes[i].node_id).phase != PresencePhase::Exiting;
}

// The live direct children of a container, in tree order; its subtree
// follows it.
template <class Visit>
void for_live_children(const FollowCx& cx, std::uint32_t container, Visit visit) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  // The parent test ends the walk at the first node outside the subtree. For container 4 with
  // parents 5:4, 6:5, 7:4, 8:2 it visits 5 and 7, skips the grandchild 6 and stops at 8.
  for (std::uint32_t j = container + 1;
       j < nodes.size() && nodes[j].parent && *nodes[j].parent >= container; ++j) {
    if (*nodes[j].parent == container && live(cx, j)) visit(j);
  }
}

float laid_height(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

// A growing list is as tall as its rows are now; any other child as laid
// out.
float row_based_height(const FollowCx& cx, std::uint32_t child) {
  const GrowthState* g = list_growth(cx, child);
  if (g == nullptr) return laid_height(cx.tree.nodes[child]);
  float rows = 0.0f;
  std::size_t counted = 0;
  // A row without a growth follower adds neither height nor a gap.
  for (const std::uint64_t id : g->order) {
    const auto f = cx.motion.growth_followers.find(id);
    if (f == cx.motion.growth_followers.end()) continue;
    rows += f->second.position;
    ++counted;
  }
  // Gaps lie only between counted rows: 20 and 30 tall with gap 4, lead 8 and trail 8 give 70. The
  // test also keeps the unsigned counted - 1 from wrapping at zero.
  const float gaps = counted > 1 ? g->gap * static_cast<float>(counted - 1) : 0.0f;
  return g->lead + g->trail + rows + gaps;
}

// A node's frame as the scene animates it, in window units: the scene
// keeps it relative to the parent's laid-out origin.
struct AnimatedFrame {
  float top = 0.0f;
  float bottom = 0.0f;
};
std::optional<AnimatedFrame> animated_frame(const FollowCx& cx, std::uint32_t i) {
  const RetainedNode& n = cx.tree.nodes[i];
  const FrameRecord* r = cx.motion.scene.frame_record(n.node_id);
  if (!r || r->phase == PresencePhase::Exiting) return std::nullopt;
  const float origin = n.parent ? cx.tree.nodes[*n.parent].laid_rect[1] : 0.0f;
  return AnimatedFrame{origin + r->y, origin + r->y + r->height};
}

// This reads laid-out boxes, not the rows' present heights as row_based_height does, so it tells
// where the content ends once the growth is over.
float content_bottom(const FollowCx& cx, std::uint32_t container) {
  std::optional<float> bottom;
  for_live_children(cx, container, [&](std::uint32_t j) {
    bottom =
        std::max(bottom.value_or(cx.tree.nodes[j].laid_rect[3]), cx.tree.nodes[j].laid_rect[3]);
  });
  if (bottom) return *bottom;
  const std::optional<std::uint32_t> g = growth_child(cx, container);
  return g ? cx.tree.nodes[*g].laid_rect[3] : cx.tree.nodes[container].laid_rect[3];
}

SpringDesc list_spring(const RetainedNode& list) {
  return SpringDesc{list.spring_duration, list.spring_bounce};
}

bool follows_end(const RetainedNode& n) {
  return n.semantics && (*n.semantics)->scroll == ScrollSetting::FollowsEnd;
}

// The end mark's bound: the layout end while the offset is at or above it.
double end_bound(const ScrollState& s) {
  const std::optional<double>& mark = s.phase.end_mark;
  if (mark && s.y <= *mark + 1e-6) return *mark;
  return std::numeric_limits<double>::infinity();
}

// Adds how far the container's bottom moved down, less how far its top did; a top moving up counts
// as no move. When capped, both bottoms stop at the list's own bottom, so empty space below it is
// not absorbed: from 500 to 540 with the cap at 520 adds 20.
void absorb_frame_change(GrowthFollower& g, const AnimatedFrame& frame, float capped_bottom,
                         bool capped) {
  float new_bottom = frame.bottom;
  float old_bottom = g.last_bottom;
  if (capped) {
    new_bottom = std::isnan(new_bottom) ? capped_bottom : std::min(capped_bottom, new_bottom);
    old_bottom = std::isnan(old_bottom) ? capped_bottom : std::min(capped_bottom, old_bottom);
  }
  g.remaining += (new_bottom - old_bottom) - std::max(frame.top - g.last_top, 0.0f);
}

}  // namespace

const GrowthState* list_growth(const FollowCx& cx, std::uint32_t list) {
  const RetainedNode& n = cx.tree.nodes[list];
  if (!declares_growth(n)) return nullptr;
  const auto found = cx.motion.growth_states.find(n.node_id);
  return found == cx.motion.growth_states.end() ? nullptr : &found->second;
}

std::optional<std::uint32_t> growth_child(const FollowCx& cx, std::uint32_t container) {
  // Asked of every scroll container each frame: a tree the summary finds
  // no growing list in is not walked for one.
  const TreeSummary& summary = cx.tree.summary;
  // A summary that counted a different number of nodes than the list holds cannot rule a growing
  // list out, so the walk then runs.
  if (summary.node_count == cx.tree.nodes.size() && !summary.features.has(NodeFeature::GrowthList))
    return std::nullopt;
  std::optional<std::uint32_t> found;
  for_live_children(cx, container, [&](std::uint32_t j) {
    if (!found && declares_growth(cx.tree.nodes[j])) found = j;
  });
  return found;
}

std::optional<std::uint32_t> bottom_child(const FollowCx& cx, std::uint32_t container) {
  if (const std::optional<std::uint32_t> g = growth_child(cx, container)) return g;
  const float top = cx.tree.nodes[container].laid_rect[1];
  std::optional<std::uint32_t> lowest;
  double lowest_bottom = 0.0;
  for_live_children(cx, container, [&](std::uint32_t j) {
    const double b = row_bottom(cx, top, j);
    if (!lowest || b >= lowest_bottom) {
      lowest = j;
      lowest_bottom = b;
    }
  });
  return lowest;
}

double row_bottom(const FollowCx& cx, float container_top, std::uint32_t child) {
  return static_cast<double>(cx.tree.nodes[child].laid_rect[1] - container_top) +
         static_cast<double>(row_based_height(cx, child));
}

void growth_follow_step(GrowthFollower& g, bool restart, double clock, float dt,
                        const SpringDesc& spring) {
  // A restart drops the speed and begins the wait anew. Armed at 10.00, calls before about 10.12
  // leave the remaining distance as it is.
  if (restart) {
    g.active = false;
    g.armed_at = clock;
    g.follower.velocity = 0.0f;
  }
  if (g.remaining <= kAbsorbed) {
    g.follower = SpringFollower{};
    g.settled_mark = 0.0;
    g.active = false;
    return;
  }
  if (!g.active) {
    // The negated comparison also keeps waiting when the difference is NaN.
    if (!(clock - g.armed_at >= kRestartWait)) return;
    g.active = true;
    g.follower.velocity = 0.0f;
    g.follower.ramp = 0;
    g.follower.ramp_time = 0.0f;
  }
  // The follower carries what remains toward 0 with the list's spring.
  SpringFollower& f = g.follower;
  f.duration = spring.duration;
  f.bounce = spring.bounce;
  // The position is loaded from the remaining distance on each call because the pass may have
  // changed it since the last one; the velocity carries over between frames.
  f.position = g.remaining;
  f.goal = 0.0f;
  GrowthStepper(growth_steps(dt), spring).advance(f);
  // A bouncing spring can overshoot below zero, but there is no negative distance to absorb.
  g.remaining = std::max(f.position, 0.0f);
  const bool settled =
      f.within_settle(std::fabs(f.goal - g.remaining), std::fabs(f.velocity)) && f.slack <= 0.01f;
  if (settled) {
    g.follower = SpringFollower{};
    g.settled_mark = 0.0;
    g.remaining = 0.0f;
    g.active = false;
  } else {
    g.active = true;
  }
  // With the arming time infinitely far back, growth that arrives after this run starts at once;
  // only a restart brings the wait back.
  g.armed_at = -std::numeric_limits<double>::infinity();
}

std::optional<double> growth_pre_step(const FollowCx& cx, std::uint32_t container, ScrollState& s,
                                      bool anchored) {
  const std::optional<std::uint32_t> child = growth_child(cx, container);
  const GrowthState* g = child ? list_growth(cx, *child) : nullptr;
  if (g == nullptr) return std::nullopt;
  const bool growing = g->moving || !g->fold_times.empty();
  // The end is how far the content reaches below the container, never negative: a content bottom
  // of 900 in a container ending at 600 gives 300.
  const double end = std::max(
      static_cast<double>(content_bottom(cx, container) - cx.tree.nodes[container].laid_rect[3]),
      0.0);
  // The latch is stepped first because the branches below test it.
  scroll_phase_step(s.phase, phase_event::LatchGrowth{growing});
  const bool resting = s.phase.is<ScrollPhase::Idle>() || s.phase.is<ScrollPhase::Momentum>();
  auto* spring = std::get_if<ScrollPhase::Spring>(&s.phase.motion);
  if (resting) {
    // Rows that fold leave the offset past the end: it springs back.
    if (!anchored && growing && !s.phase.growth_latch && s.y <= s.y_max && s.y - end > 0.5) {
      s.phase.motion = ScrollPhase::Spring{.target = end};
      s.spring_duration.reset();
    }
  } else if (spring != nullptr && spring->target_kind != ScrollPhase::Spring::kToEnd) {
    // A spring that is already running retargets as the end moves, and stops once the end has come
    // down to the offset again.
    if (anchored || s.phase.growth_latch || end >= s.y) {
      s.phase.motion = ScrollPhase::Idle{};
    } else {
      spring->target = end;
    }
  }
  if (!growing) return std::nullopt;
  return end;
}

bool growth_follower_pass(const RetainedTree& tree, MotionState& motion, std::uint32_t container,
                          ScrollState& s, float dt) {
  const FollowCx cx{tree, motion};
  GrowthFollower& g = s.growth;
  // An unpinned container still runs the pass while something remains or moved last time. Once it
  // is idle, primed is cleared, so the next pinned pass records the frame before it compares
  // against it.
  if (!s.phase.is<ScrollPhase::Pinned>() && g.remaining <= 0.0f && !g.moving) {
    g.primed = 0;
    return false;
  }
  const std::optional<std::uint32_t> child = bottom_child(cx, container);
  if (!child) return false;
  const RetainedNode& c = tree.nodes[container];
  const RetainedNode& b = tree.nodes[*child];
  const auto record =
      declares_growth(b) ? motion.growth_states.find(b.node_id) : motion.growth_states.end();
  const std::optional<AnimatedFrame> frame = animated_frame(cx, container);
  if (!frame || record == motion.growth_states.end() || motion.reduced_motion != 0) {
    g = GrowthFollower{};
    return false;
  }
  GrowthState& rec = record->second;
  const float before = g.remaining;
  // The growth is taken even when the container is not pinned, so it cannot be applied later in
  // one lump.
  const float grown = std::exchange(rec.pending_growth, 0.0f);
  if (s.phase.is<ScrollPhase::Pinned>()) {
    // Pending growth counts against the distance: with 10 remaining, -24 raises it to 34, and +24
    // lowers it to 0 at the clamp below.
    g.remaining -= grown;
    if (g.primed != 0 && s.follow_growth && !g.hold) {
      const std::optional<AnimatedFrame> child_frame = animated_frame(cx, *child);
      const float child_top = child_frame ? child_frame->top : frame->top;
      const float capped_bottom = child_top + laid_height(b);
      absorb_frame_change(g, *frame, capped_bottom, c.laid_rect[3] - b.laid_rect[3] > 0.5f);
    }
    g.remaining = std::max(g.remaining, 0.0f);
  }
  // The frame is stored after the comparison, so the next pass sees just the change since this
  // one.
  g.primed = 1;
  g.last_top = frame->top;
  g.last_bottom = frame->bottom;
  // A hold keeps frame changes from being absorbed until the animated frame has reached its
  // laid-out place; absorbing resumes with the next pass.
  if (g.hold && std::fabs(frame->top - c.laid_rect[1]) < 0.01f &&
      std::fabs(frame->bottom - c.laid_rect[3]) < 0.01f)
    g.hold = false;
  growth_follow_step(g, std::exchange(rec.restart, false), motion.clock, dt, list_spring(b));
  // Measured from before the pending growth was applied. A pass that brings the distance to zero
  // still reports movement, which asks for one more.
  g.moving = std::fabs(g.remaining - before) > 1e-5f;
  return g.remaining > 0.0f || g.moving;
}

EndShift pinned_end_shift(const FollowCx& cx, const ScrollState& s, std::uint32_t container,
                          float x) {
  const RetainedNode& c = cx.tree.nodes[container];
  if (!s.phase.is<ScrollPhase::Pinned>() || !follows_end(c)) return {};
  const std::optional<std::uint32_t> child = bottom_child(cx, container);
  if (!child) return {};
  const std::optional<AnimatedFrame> frame = animated_frame(cx, *child);
  if (!frame) return {};
  const float container_bottom = c.laid_rect[3];
  // How far the child is drawn from its laid-out place, less how far the container's bottom edge
  // is. A child drawn 10 above its place with the edge unmoved gives -10, and with a y_max of 300
  // and no mark the offset is 290.
  const double d =
      static_cast<double>(frame->top - cx.tree.nodes[*child].laid_rect[1] - (x - container_bottom));
  // Empty space under the content; negative when the content overflows.
  const double room = static_cast<double>(container_bottom - content_bottom(cx, container));
  const double end = end_bound(s);
  // The offsets step of this frame stored the maximum.
  const double shifted = d + std::min(end, s.y_max);
  // Content that fills the container, or a shift that covers the empty space, takes the offset
  // unclamped, even below zero. Otherwise a scrollable container stops at 0, and one that cannot
  // scroll shifts only downward in offset, by a positive amount.
  if (s.follow_growth && (room <= 0.5 || d - room >= -0.5)) return {true, shifted};
  if (s.y_max > 0.0) return {true, std::max(shifted, 0.0)};
  return {shifted > 0.0, shifted};
}

}  // namespace tarn
