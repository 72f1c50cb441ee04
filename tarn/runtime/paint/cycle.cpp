/*
 * Moves looping cycles, slides and animated icons on without an ordinary paint. Paint leaves
 * records that name the instances showing them, and this code rewrites just those instances for a
 * later time. paint_live_reason first checks that every loop is covered and that nothing else is
 * due; it answers with the sorted indices of the changed instances, or with a text saying why an
 * ordinary frame is needed. In the loop check the cycles and slides are predicted into a separate
 * list, which report_instance_diff later compares with the display list.
 */
#include "tarn/runtime/paint/cycle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "tarn-text/context.h"
#include "tarn-text/icon/anim/store.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/timers/timer_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The order is a ranking: motion_kind_text reports the first entry whose bit is set.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 11> kMotionKindTexts = {{
    {motion_kind::kTrack, "motion: a track"},
    {motion_kind::kGrowth, "motion: growth"},
    {motion_kind::kScroll, "motion: a scroll"},
    {motion_kind::kReveal, "motion: a reveal"},
    {motion_kind::kLiveValue, "motion: a live value"},
    {motion_kind::kTextFill, "motion: text filling"},
    {motion_kind::kListFill, "motion: a list filling"},
    {motion_kind::kScaleSettle, "motion: a scale settling"},
    {motion_kind::kVideo, "motion: a video"},
    {motion_kind::kTextFlight, "motion: a text flight"},
    {motion_kind::kAnimatedIcon, "motion: an animated icon"},
}};

// The largest difference in a float field that still counts as equal in the loop check.
constexpr float kInstanceMatch = 0.001f;
constexpr float kIconGridSlack = 1.0f / 512.0f;
// Seconds. It is both the longest step that cycles may take alone and the wait before the next
// frame of an icon that is changing.
constexpr double kEveryFrame = 1.0 / 30.0;

// The time renderer-alone frames run on: the real-time clock when there is
// one, else the runtime clock, moved on by the frame while the loop check
// compares predictions with ordinary frames.
double live_now(const PaintCx& px, const LiveFrame& frame, double elapsed, bool loop_check) {
  if (px.motion.clock_anchor) return frame.now;
  return loop_check ? px.motion.clock + elapsed : px.motion.clock;
}

// With no wake planned, nothing is due.
bool earliest_wake_due(const PaintCx& px, double now) {
  return px.paint.earliest_wake && now >= px.paint.earliest_wake->clock;
}

// The first reason the frame loop may not run the renderer alone even
// though every loop is covered by a record.
std::optional<std::string_view> covered_loops_refusal(const PaintCx& px, const LiveFrame& frame,
                                                      double elapsed, double now, bool loop_check) {
  const PaintCycleState& cycle = px.paint.cycle;
  // The records name nodes and instances by index, and a commit may renumber them, so they hold
  // only for the commit they were stamped with.
  if (cycle.other_motion || cycle.commit_stamp != px.commit.count) {
    return "other motion or a commit";
  }
  const bool not_live = (!px.motion.clock_anchor && !loop_check) || px.motion.reduced_motion != 0 ||
                        px.motion.time_scale <= 0.0f || px.paint.live_loop_state == 0 ||
                        frame.tracing || px.motion.scene.trace() != nullptr;
  if (not_live) return "not live";
  // Icons may sleep until their next change, so a long step is normal for them. For cycles and
  // slides a step of 0.05 s is over the limit of about 0.033 s. A step back in time is refused for
  // both.
  if (elapsed < 0.0 || (elapsed > kEveryFrame && cycle.icons.empty())) return "late";
  // Only the front is looked at, so the list has to keep its earliest deadline first.
  if (!px.timers.deadlines.empty() && now >= px.timers.deadlines.front()) return "timer due";
  if (px.paint.list_fill_deadline && now >= *px.paint.list_fill_deadline) return "a list filling";
  if (frame.runtime_reason) return frame.runtime_reason;
  return std::nullopt;
}

// Whether a record covers the node's loop: a cycle its own, a slide its
// node's and its child's.
bool record_names(const PaintCycleState& cycle, std::size_t node) {
  return std::ranges::any_of(cycle.cycles, [&](const CycleRecord& c) { return c.node == node; }) ||
         std::ranges::any_of(cycle.slides.slides, [&](const SlideRecord& r) {
           return r.node == node || r.child == node;
         });
}

// Relies on the node order, in which a node's first child stands right after it.
bool has_child_next(const PaintCx& px, std::uint32_t index) {
  const std::size_t next = static_cast<std::size_t>(index) + 1;
  return next < px.tree.nodes.size() && px.tree.nodes[next].parent == index;
}

// Looks at the direct parent only. A root, or a parent without a paint record, counts as outside a
// layer.
bool parent_in_layer(const PaintCx& px, std::uint32_t index) {
  const std::optional<std::uint32_t> parent = px.tree.nodes[index].parent;
  if (!parent || *parent >= px.paint.display_list.records.size()) return false;
  const PaintRecord& record = px.paint.display_list.records[*parent];
  return record.rotation != 0 || record.in_cache_layer != 0 || record.skip != 0;
}

bool seen_by_screen_readers(const RetainedNode& node) {
  return node.semantics && ((*node.semantics)->label || (*node.semantics)->a11y_value);
}

bool takes_input(const RetainedNode& node) {
  return node.handlers ||
         (node.semantics && ((*node.semantics)->behaviour || (*node.semantics)->edit_field));
}

// Why the first loop no record covers could not be recorded by paint.
std::string_view uncovered_cycle_reason(const PaintCx& px, std::uint32_t index,
                                        const LoopState& loop) {
  // Several of these may hold at once; the first one that does gives the text. An index beyond the
  // view flags counts as out of sight.
  if (!std::holds_alternative<Keyframes>(loop.shape))
    return "a loop that isn't a cycle or a window";
  if (index >= px.paint.display_list.in_view.size() || px.paint.display_list.in_view[index] != 1)
    return "a cycle out of sight";
  const RetainedNode& node = px.tree.nodes[index];
  if (seen_by_screen_readers(node)) return "a cycle screen readers see";
  if (has_child_next(px, index)) return "a cycle with children";
  if (parent_in_layer(px, index)) return "a cycle in a layer";
  if (takes_input(node)) return "a cycle that takes input";
  return "a cycle paint didn't record";
}

std::string_view uncovered_loops_reason(const PaintCx& px) {
  const PaintCycleState& cycle = px.paint.cycle;
  // A reason that paint itself noted goes before anything worked out here.
  if (cycle.refusal && !cycle.refusal->empty()) return *cycle.refusal;
  if (px.paint.loops.loops.empty()) return "a loop it can't draw";
  for (const auto& [id, loop] : px.paint.loops.loops) {
    const std::optional<std::uint32_t> index = px.tree.node_ids.find(id);
    // Loops whose node has left the tree are passed over, as are those a record covers.
    if (!index || record_names(cycle, *index)) continue;
    return uncovered_cycle_reason(px, *index, loop);
  }
  return "a loop it can't draw";
}

// An exact match of rectangle and kind shows that the slot still holds what paint recorded and
// that the list has not shifted beneath it.
bool slot_holds(std::span<const Instance> instances, std::uint64_t index, const Vec4& rect,
                InstanceKind kind) {
  return index < instances.size() && instances[index].rect == rect &&
         kind_of(instances[index]) == kind;
}

// advance_cycles and build_check_list index the instances without a bounds test, so this has to
// pass before either runs. Slides are not looked at here; slide_update gives its own refusal.
bool records_in_place(const PaintCx& px) {
  const std::span<const Instance> instances = px.paint.display_list.instances;
  const PaintCycleState& cycle = px.paint.cycle;
  const bool cycles = std::ranges::all_of(cycle.cycles, [&](const CycleRecord& c) {
    return slot_holds(instances, c.instance, c.rect, InstanceKind::Box);
  });
  const bool icons = std::ranges::all_of(cycle.icons, [&](const AnimatedIconRecord& r) {
    return slot_holds(instances, r.instance, r.rect, InstanceKind::Glyph);
  });
  return cycles && icons;
}

void sort_indices(std::vector<std::uint32_t>& indices) {
  std::ranges::sort(indices);
}

Instance cycle_written(const Instance& r, const CycleRecord& cycle, float g) {
  Instance out = r;
  out.fill = Vec4{cycle.base_color.x * g, cycle.base_color.y * g, cycle.base_color.z * g,
                  cycle.base_color.w * g};
  out.params.w = g;
  return out;
}

// Works on a copy and leaves the instances and both clocks alone, so the ordinary frame that
// follows starts from an unchanged state.
void build_check_list(const PaintCx& px, double now, std::span<const SlideWindow> slides) {
  PaintCycleState& cycle = px.paint.cycle;
  std::vector<Instance> check = px.paint.display_list.instances;
  for (const CycleRecord& c : cycle.cycles) {
    check[c.instance] = cycle_written(check[c.instance], c, cycle_strength(c, now));
  }
  // slide_apply needs somewhere to put its indices; the check has no use for them.
  std::vector<std::uint32_t> touched;
  slide_apply(cycle.slides.slides, slides, check, touched);
  cycle.check_list = std::move(check);
  cycle.check_pending = true;
  cycle.check_time = now;
}

LiveAnswer advance_cycles_alone(const PaintCx& px, double elapsed, double now, bool loop_check) {
  // A wake that is due is accepted only with the periodic tick on, because advance_cycles then
  // plans the next one.
  if (earliest_wake_due(px, now) && !px.paint.periodic_tick.on)
    return std::string_view("a slot moved");
  // Motion time runs at its own rate: 0.016 s at a time scale of 0.5 adds 0.008.
  const double motion_time = px.motion.time + elapsed * static_cast<double>(px.motion.time_scale);
  const SlideUpdate slides = slide_update(px, motion_time);
  if (const auto* refusal = std::get_if<std::string_view>(&slides)) return *refusal;
  const auto& windows = std::get<std::vector<SlideWindow>>(slides);
  if (loop_check) {
    build_check_list(px, now, windows);
    return std::string_view("checked against an ordinary frame");
  }
  // This function writes the clocks and instances only from here on, after its last refusal, so a
  // refused step has moved neither. The clock must be set before advance_cycles, which takes its
  // time from there.
  px.motion.clock = now;
  px.motion.time = motion_time;
  px.motion.scene.advance_time(px.motion.time);
  std::vector<std::uint32_t> indices;
  advance_cycles(px, indices);
  slide_apply(px.paint.cycle.slides.slides, windows, px.paint.display_list.instances, indices);
  sort_indices(indices);
  return indices;
}

LiveAnswer advance_icons_alone(const PaintCx& px, double now, bool loop_check) {
  if (!icons_have_slots(px)) return std::string_view("an animated icon needs an atlas slot");
  if (loop_check) return std::string_view("checked against an ordinary frame");
  // The wake is the starting point of the sum below, so without one there is no time to advance
  // to.
  if (!px.paint.earliest_wake) return std::string_view("no loop due");
  px.motion.clock = now;
  // Counts from the planned wake and not from the last frame, so an icon lands on the motion time
  // it asked for plus any delay. A wake at clock 10 and motion time 4, reached at 10.2 with a time
  // scale of 0.5, gives 4.1.
  const double candidate = static_cast<double>(px.motion.time_scale) *
                               std::max(now - px.paint.earliest_wake->clock, 0.0) +
                           px.paint.earliest_wake->motion_time;
  // Motion time never runs backwards here, and a NaN leaves it as it was.
  if (!std::isnan(candidate)) px.motion.time = std::max(px.motion.time, candidate);
  px.motion.scene.advance_time(px.motion.time);
  std::vector<std::uint32_t> indices;
  advance_animated_icons(px, indices);
  sort_indices(indices);
  return indices;
}

LiveAnswer motion_step(const PaintCx& px, double elapsed, double now, bool loop_check) {
  const bool due = earliest_wake_due(px, now);
  const bool icons = !px.paint.cycle.icons.empty();
  // Loops alone may go on; any other kind of live motion, even beside loops, needs an ordinary
  // frame.
  if (px.paint.motion_live != 0 && px.paint.motion_kinds != motion_kind::kLoops) {
    return motion_kind_text(px.paint.motion_kinds);
  }
  if (px.paint.motion_live == 0 && !due) return std::string_view("no loop due");
  // Icons are advanced only from a wake that is due, with no other motion live.
  if (icons && px.paint.motion_live != 0) return std::string_view("a slot moved");
  if (!records_in_place(px)) return std::string_view("a slot moved");
  if (!icons) return advance_cycles_alone(px, elapsed, now, loop_check);
  return advance_icons_alone(px, now, loop_check);
}

// Takes the first keyframe at or after the phase and blends from the one before it, so the times
// must ascend. With 1 at time 0 and 0.2 at 0.5, phase 0.25 gives 0.6. Before the first and after
// the last keyframe their values hold, with no blend from the end back to the start; an empty list
// gives 1.
float keyframe_value(std::span<const CycleKeyframe> keyframes, float phase) {
  if (keyframes.empty()) return 1.0f;
  for (std::size_t i = 0; i < keyframes.size(); ++i) {
    if (!(keyframes[i].t >= phase)) continue;
    if (i == 0) return keyframes[0].value;
    const CycleKeyframe& a = keyframes[i - 1];
    const CycleKeyframe& b = keyframes[i];
    // The lower bound keeps the division finite when two keyframes nearly coincide.
    const float f = (phase - a.t) / std::max(b.t - a.t, 1e-6f);
    return a.value + (b.value - a.value) * f;
  }
  return keyframes.back().value;
}

// Where an icon frame's texels are drawn from: one to one when the quad
// sits upright on whole pixels at the frame's size, else with one texel of
// margin for filtering.
Vec4 icon_frame_uv(const AnimatedIconRecord& r, const icon::AnimatedIconQuad& frame, float& page) {
  const float s = std::max(frame.width, 1.0f);
  // `v` counts on through the pages: two page sizes plus 5 means page 2, row 5.
  const auto page_index = static_cast<std::uint32_t>(frame.v / static_cast<float>(kAtlasPageSize));
  page = static_cast<float>(page_index);
  const float row = frame.v - static_cast<float>(page_index * kAtlasPageSize);
  const auto whole = [](float v) { return std::abs(v - std::round(v)) <= kIconGridSlack; };
  const bool exact =
      r.rotation == 0.0f && whole(r.x) && whole(r.y) && std::abs(r.size - s) <= kIconGridSlack;
  // The zero width and height mark the one-to-one case.
  if (exact) return Vec4{frame.u, row, 0.0f, 0.0f};
  // A frame of 24 texels at u = 100 is read from 99 with a width of 26, one texel more on each
  // side.
  return Vec4{frame.u - 1.0f, row - 1.0f, s + 2.0f, s + 2.0f};
}

// An icon without a noted start is taken to have begun at motion time 0.
double icon_start(const PaintCx& px, const AnimatedIconRecord& r) {
  const auto found = px.paint.icons.starts.find(IconStartKey{r.owner_key, r.icon});
  return found == px.paint.icons.starts.end() ? 0.0 : found->second;
}

// Leaves out the radii, the border and the fade, so a mismatch in one of those prints two equal
// texts.
std::string debug_fields(const Instance& r) {
  const auto v = [](const Vec4& x) { return fmt::format("[{}, {}, {}, {}]", x.x, x.y, x.z, x.w); };
  return fmt::format("[{}, {}, {}, {}, {}]", v(r.rect), v(r.fill), v(r.params), v(r.clip), v(r.uv));
}

// The largest difference over the float fields; +infinity when the soft
// clips differ, since their packed words do not compare as numbers.
float instance_difference(const Instance& a, const Instance& b) {
  // Equal bytes match at once, even where a field holds NaN.
  if (std::memcmp(&a, &b, sizeof(Instance)) == 0) return 0.0f;
  if (a.fade != b.fade) return std::numeric_limits<float>::infinity();
  const std::array<const Vec4*, 7> fa = {&a.rect,   &a.radii, &a.fill, &a.border,
                                         &a.params, &a.uv,    &a.clip};
  const std::array<const Vec4*, 7> fb = {&b.rect,   &b.radii, &b.fill, &b.border,
                                         &b.params, &b.uv,    &b.clip};
  float largest = 0.0f;
  for (std::size_t i = 0; i < fa.size(); ++i) {
    for (const auto lane : {&Vec4::x, &Vec4::y, &Vec4::z, &Vec4::w}) {
      const float d = std::abs((*fa[i]).*lane - (*fb[i]).*lane);
      // Two equal infinities subtract to NaN, so a lane unbounded on both sides does not count as
      // a difference.
      if (!std::isnan(d)) largest = std::max(largest, d);
    }
  }
  return largest;
}

}  // namespace

std::string_view motion_kind_text(std::uint16_t bits) {
  for (const auto& [bit, text] : kMotionKindTexts) {
    if ((bits & bit) != 0) return text;
  }
  return "motion: unknown";
}

LiveAnswer paint_live_reason(const PaintCx& px, const LiveFrame& frame, double elapsed) {
  const std::size_t loops = px.paint.loops.loops.size();
  const PaintCycleState& cycle = px.paint.cycle;
  const std::size_t icons = cycle.icons.size();
  // Cycles step by the elapsed time and icons by their planned wake, so the two are not advanced
  // together.
  if (loops > 0 && icons > 0) return std::string_view("an animated icon beside a loop");
  if (loops == 0 && icons == 0) return std::string_view("no loop");
  const bool loop_check = env::loop_check_paint();
  const double now = live_now(px, frame, elapsed, loop_check);
  // A cycle covers its own loop, a slide its node's and its child's.
  if (cycle.cycles.size() + 2 * cycle.slides.slides.size() != loops) {
    // One cycle and one slide account for three loops; any other total means that loops and
    // records do not match.
    return uncovered_loops_reason(px);
  }
  if (const std::optional<std::string_view> refusal =
          covered_loops_refusal(px, frame, elapsed, now, loop_check)) {
    return *refusal;
  }
  return motion_step(px, elapsed, now, loop_check);
}

float cycle_strength(const CycleRecord& cycle, double clock) {
  double phase =
      std::fmod(clock / static_cast<double>(cycle.period) - static_cast<double>(cycle.phase), 1.0);
  // fmod keeps the sign of its input: at clock 0 a phase of 0.25 gives -0.25, which becomes 0.75.
  if (phase < 0.0) phase += 1.0;
  return keyframe_value(cycle.keyframes, static_cast<float>(phase)) * cycle.strength;
}

void advance_cycles(const PaintCx& px, std::vector<std::uint32_t>& indices) {
  for (const CycleRecord& c : px.paint.cycle.cycles) {
    const float g = cycle_strength(c, px.motion.clock);
    Instance& r = px.paint.display_list.instances[c.instance];
    r = cycle_written(r, c, g);
    // Keeps the node's paint record at the same strength as its instance, so that readers of
    // either one agree.
    if (c.node < px.paint.display_list.records.size()) {
      PaintRecord& record = px.paint.display_list.records[c.node];
      record.opacity = {g, g};
      record.layer_opacity = g;
    }
    indices.push_back(static_cast<std::uint32_t>(c.instance));
  }
  if (px.paint.periodic_tick.on && px.paint.earliest_wake &&
      px.motion.clock >= px.paint.earliest_wake->clock) {
    // Counts from the current clock, so a late frame does not leave a queue of missed ticks. A
    // wake at 10 with motion time 4, reached at 10.1 with an interval of 0.5 and a time scale of
    // 1, moves to 10.6 and 4.6.
    const double next = px.motion.clock + static_cast<double>(px.paint.periodic_tick.interval);
    px.paint.earliest_wake = EarliestWake{
        next, px.paint.earliest_wake->motion_time + static_cast<double>(px.motion.time_scale) *
                                                        (next - px.paint.earliest_wake->clock)};
  }
}

// Without an atlas the answer is yes only when there are no icons to draw.
bool icons_have_slots(const PaintCx& px) {
  if (px.text == nullptr || px.text->icon_atlas == nullptr) return px.paint.cycle.icons.empty();
  return std::ranges::all_of(px.paint.cycle.icons, [&](const AnimatedIconRecord& r) {
    return icon::animated_icon_slots_ready(px.text->icons.animated, *px.text->icon_atlas, r.icon,
                                           static_cast<std::uint32_t>(r.raster_size), r.size,
                                           r.raster_variant != 0, r.owner_key);
  });
}

bool advance_animated_icons(const PaintCx& px, std::vector<std::uint32_t>& indices) {
  std::optional<double> next;
  bool animates = false;
  const bool atlas = px.text != nullptr && px.text->icon_atlas != nullptr;
  for (const AnimatedIconRecord& r : px.paint.cycle.icons) {
    if (!atlas || r.instance >= px.paint.display_list.instances.size()) continue;
    const icon::AnimatedIconQuad frame = icon::advance_animated_icon(
        px.text->icons.animated, *px.text->icon_atlas, r.icon,
        static_cast<std::uint32_t>(r.raster_size), r.size, r.x, r.y, r.raster_variant != 0,
        px.motion.time, icon_start(px, r), r.owner_key);
    // Codes beyond Finished leave the instance with the texels it has and ask for no wake.
    if (frame.code > static_cast<std::uint8_t>(icon::AnimActivity::Finished)) continue;
    if (frame.code == static_cast<std::uint8_t>(icon::AnimActivity::Changing)) {
      animates = true;
      // The earliest request of all icons wins. A changing icon asks for the next frame step, a
      // steady one for the moment its picture changes, and a finished one for nothing.
      next = std::min(next.value_or(px.motion.time + kEveryFrame), px.motion.time + kEveryFrame);
    } else if (frame.code == static_cast<std::uint8_t>(icon::AnimActivity::SteadyUntil)) {
      animates = true;
      next = std::min(next.value_or(frame.next_change), frame.next_change);
    }
    float page = 0.0f;
    const Vec4 uv = icon_frame_uv(r, frame, page);
    Instance& target = px.paint.display_list.instances[r.instance];
    // An unchanged frame is not reported, which keeps the index list down to what has to be
    // redrawn, unless the record forces it.
    if (r.force == 0 && target.uv == uv && target.params.z == page) continue;
    target.uv = uv;
    target.params.z = page;
    indices.push_back(static_cast<std::uint32_t>(r.instance));
  }
  px.paint.icons_animate = animates ? 1 : 0;
  // The old wake is used up and is planned anew from this pass alone. advance_icons_alone has to
  // read it before calling here.
  px.paint.earliest_wake.reset();
  if (next && px.motion.time_scale > 0.0f) {
    // Turns the wait from motion time into clock time: 0.1 to go at a time scale of 0.5 is 0.2 s.
    // With the time scale at zero the change would never come, so no wake is set.
    px.paint.earliest_wake =
        EarliestWake{px.motion.clock + std::max(*next - px.motion.time, 0.0) /
                                           static_cast<double>(px.motion.time_scale),
                     *next};
  }
  return animates;
}

std::optional<InstanceDiff> report_instance_diff(const PaintCx& px) {
  PaintCycleState& cycle = px.paint.cycle;
  if (!cycle.check_pending) return std::nullopt;
  // Takes the prediction out of the state, so each one is compared once and a second call returns
  // nothing.
  std::vector<Instance> check = std::exchange(cycle.check_list, {});
  cycle.check_pending = false;
  const std::span<const Instance> current = px.paint.display_list.instances;
  // Lists of different lengths cannot be paired by index, so this counts as a total mismatch.
  if (check.size() != current.size()) {
    return InstanceDiff{std::numeric_limits<std::uint64_t>::max(),
                        std::numeric_limits<float>::infinity()};
  }
  InstanceDiff diff;
  const bool detail = env::loop_check_detail();
  for (std::size_t i = 0; i < check.size(); ++i) {
    const float d = instance_difference(check[i], current[i]);
    // The largest difference includes those within the tolerance; only the count leaves them out.
    diff.largest = std::max(diff.largest, d);
    if (!(d > kInstanceMatch)) continue;
    ++diff.mismatches;
    if (detail) {
      // "step" is the predicted instance and "frame" the one now in the display list.
      std::fputs(fmt::format("tarn: loop check: instance {} (kind {}) step {} frame {}\n", i,
                             current[i].params.y, debug_fields(check[i]), debug_fields(current[i]))
                     .c_str(),
                 stderr);
    }
  }
  return diff;
}

}  // namespace tarn
