#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-core/image_atlas.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/commit/live_latch.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/commit/unseen_presence.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/frame/timed_ramps.h"
#include "tarn/runtime/motion/flight_start.h"
#include "tarn/runtime/motion/flights.h"
#include "tarn/runtime/motion/loop_offsets.h"
#include "tarn/runtime/motion/text_reveal.h"
#include "tarn/runtime/paint/cycle.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/flight_paint.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/runtime/scroll/row_growth.h"
#include "tarn/runtime/scroll/settle.h"
#include "tarn/runtime/text_fill/text_fill.h"
#include "tarn/runtime/tooling/rewind_tape.h"
#include "tarn/runtime/tree/painted_record.h"

namespace tarn {
namespace {

class LayoutAndPaint {
 public:
  LayoutAndPaint(Runtime& runtime, double tail) : rt_(runtime), tail_(tail) {}

  bool run() {
    step_tail();
    latch_live_values();
    apply_loop_offsets();
    drop_unseen_exits();
    grow_rows();
    run_scene_frame();
    remove_finished_exits();
    update_flight_list();
    step_scroll_offsets();
    expire_scroll_changes();
    report_scroll();
    fill_visible_paragraphs();
    build_exit_mask();
    frame_text_upkeep(paint_records(rt_));
    paint();
    record_rewind_frame();
    settle_scroll();
    store_live_rects();
    queue_scroll_end_events();
    report_list_ranges();
    report_layout_changes();
    report_drawn_layouts();
    close();
    draw_text_flights();
    wait_for_band_text();
    keep_reveals_running();
    set_settle_deadline();
    keep_up_images();
    write_live_reasons();
    return live_;
  }

 private:
  // The tape takes this frame's painted rectangles and opacities.
  void record_rewind_frame() {
    if (!rt_.rewind_tape) return;
    const PaintedChanges& changes = rt_.paint.painted_changes;
    rt_.rewind_tape->record_frame(
        rt_.motion.clock, rt_.metrics.logical_width, rt_.metrics.logical_height, rt_.tree.nodes,
        rt_.paint.painted, {},
        TapeFeed{rt_.commit.apply_count, changes.pass, changes.all, changes.rewritten});
  }

  // The tail moves motion only as far as the time scale lets it.
  void step_tail() {
    FrameState& f = rt_.frame_state;
    f.motion_tail = 0.0;
    const double step = static_cast<double>(rt_.motion.time_scale) * tail_;
    f.scroll_step = f.scroll_time + static_cast<float>(step);
    f.scroll_time = 0.0f;
    f.tail_step = step;
    rt_.motion.time += step;
    apply_ramps(f.ramps, f.last_applied_motion, rt_.motion.time);
  }

  // Only a value still to fall needs the frames until it does: a change is
  // drawn in this frame, springs it starts keep the scene moving, and the
  // cell's next change wakes the window itself. Asking for a frame after
  // every change would draw one more after each commit, whose fresh cells
  // always read as changed.
  void latch_live_values() {
    const LatchCx cx{rt_.motion.scene, *rt_.texts.text, rt_.metrics.scale_factor,
                     rt_.wake.slot.target, rt_.motion.clock};
    const bool forced = rt_.take_live_changes();
    const LatchResult latched = tarn::latch_live_values(rt_.wake.live_latch, rt_.tree, cx, forced);
    if (latched.holding) keep_moving(motion_kind::kLiveValue);
  }

  // Drifting loops move their elements before the scene steps, so the
  // step's frames hold this frame's offsets.
  void apply_loop_offsets() {
    tarn::apply_loop_offsets(rt_.paint.loops, rt_.tree, rt_.motion.scene,
                             rt_.motion.reduced_motion != 0);
  }

  // An element that leaves while nobody can see it, drawn transparent,
  // outside the window or not at all by the last paint, with everything
  // inside it, does not play its exit: its scene node goes now, and the
  // scene's step reports it removed. One that flies or moves may come into
  // view, so it plays its exit.
  void drop_unseen_exits() {
    Scene& scene = rt_.motion.scene;
    // Every exit plays on its presence track: while none moves, no node
    // is leaving and the tree need not be looked at.
    constexpr std::array<PropId, 1> kPresence{prop::kPresence};
    if (!scene.store().any_moving(kPresence)) return;
    const std::vector<RetainedNode>& nodes = rt_.tree.nodes;
    for (std::uint32_t i = 0; i < nodes.size() && i < rt_.paint.painted.size();) {
      const std::uint64_t id = nodes[i].node_id;
      const std::uint32_t end = subtree_end(nodes, i) + 1;
      if (scene.presence_phase(id).phase == PresencePhase::Exiting && !subtree_seen(i, end) &&
          !in_flight(id) && !placement_moving(scene.store(), id)) {
        scene.remove(id);
        i = end;
        continue;
      }
      ++i;
    }
  }

  [[nodiscard]] bool subtree_seen(std::uint32_t begin, std::uint32_t end) const {
    const std::vector<PaintedRecord>& painted = rt_.paint.painted;
    for (std::uint32_t k = begin; k < end && k < painted.size(); ++k) {
      if (seen(painted[k])) return true;
    }
    return false;
  }

  [[nodiscard]] bool seen(const PaintedRecord& p) const {
    if (!(p.opacity >= kSeenOpacity)) return false;
    const Rect& r = p.rect;
    return r.x < rt_.metrics.logical_width && r.y < rt_.metrics.logical_height &&
           r.x + r.width > 0.0f && r.y + r.height > 0.0f;
  }

  [[nodiscard]] bool in_flight(std::uint64_t id) const {
    return std::ranges::any_of(rt_.motion.flights.entries, [&](const FlightRegistryEntry& e) {
      const auto* flight = std::get_if<Flight>(&e);
      return flight != nullptr && flight->owner == id;
    });
  }

  [[nodiscard]] static bool placement_moving(const MotionStore& store, std::uint64_t id) {
    constexpr std::array<PropId, 5> kPlacement{prop::kFrame, prop::kOffset, prop::kScale,
                                               prop::kRotation, prop::kTravel};
    return std::ranges::any_of(kPlacement, [&](PropId p) { return store.is_moving(id, p); });
  }

  void run_scene_frame() {
    rt_.motion.scene.advance_time(rt_.motion.time);
    const SceneStep& step = rt_.motion.scene.step();
    removed_.insert(step.removed.begin(), step.removed.end());
    scene_live_ = step.animating;
    // Tracks that only wait for a later step need no frame before it.
    if (scene_live_) next_change_ = rt_.motion.scene.next_change_time();
    if (next_change_) scene_live_ = false;
    ++rt_.frame_state.layout_passes;
    if (scene_live_) reasons_ |= motion_kind::kTrack;
    live_ = live_ || scene_live_;
  }

  // Flights whose travel ended leave the registry once the tree lost what
  // left, so the element is drawn in its place again.
  void update_flight_list() {
    if (rt_.motion.flights.entries.empty()) return;
    end_arrived_flights(rt_.motion);
  }

  // Rows grow by the tail too, before the scene steps: a hand-off places
  // the elements it holds by their rows' new heights in this frame's step.
  void grow_rows() {
    const auto step = static_cast<float>(rt_.frame_state.tail_step);
    if (row_growth_pass(rt_.tree, rt_.motion, rt_.scroll.states, step))
      keep_moving(motion_kind::kGrowth);
  }

  // The offsets move by the tail as well, after the tree lost what left
  // and the rows grew.
  void step_scroll_offsets() {
    const auto step = static_cast<float>(rt_.frame_state.tail_step);
    if (scroll_offsets_step(scroll_records(rt_), step, false)) keep_moving(motion_kind::kScroll);
  }

  // The next frame must come, and the live reasons name why.
  void keep_moving(std::uint16_t kind) {
    reasons_ |= kind;
    live_ = true;
  }

  // Nodes whose exit has finished leave the list; their children go with
  // them, and the index-based state follows the new positions.
  void remove_finished_exits() {
    if (removed_.empty()) return;
    std::vector<std::optional<std::uint32_t>> new_index(rt_.tree.nodes.size());
    std::vector<RetainedNode> kept;
    kept.reserve(rt_.tree.nodes.size());
    for (std::uint32_t i = 0; i < rt_.tree.nodes.size(); ++i) {
      RetainedNode& node = rt_.tree.nodes[i];
      const bool parent_gone = node.parent && !new_index[*node.parent];
      if (removed_.contains(node.node_id) || parent_gone) {
        forget_node(node);
        continue;
      }
      if (node.parent) node.parent = new_index[*node.parent];
      new_index[i] = static_cast<std::uint32_t>(kept.size());
      kept.push_back(std::move(node));
    }
    rt_.tree.nodes = std::move(kept);
    // The spare list's placeholders stand at the records' old indexes.
    rt_.commit.state.placeholders.drop();
    rt_.tree.node_ids.clear();
    for (std::uint32_t i = 0; i < rt_.tree.nodes.size(); ++i)
      rt_.tree.node_ids.set(rt_.tree.nodes[i].node_id, i);
    if (rt_.tree.content_root) rt_.tree.content_root = new_index[*rt_.tree.content_root];
    rt_.paint.painted.clear();
    ++rt_.paint.painted_changes.pass;
    rt_.paint.painted_changes.all = true;
    rt_.tree.paint_order.clear();
    forget_lists_that_left();
    follow_removal(new_index);
    refresh_tree_summary(SummaryCx{rt_.tree, rt_.motion, rt_.paint, rt_.modal});
  }

  // The memoised runs follow their records, and the removal counts as part
  // of the last commit: the list a remount starts from is the tree as it is
  // now, so the next scroll-only frame may still take over its rows.
  void follow_removal(std::span<const std::optional<std::uint32_t>> new_index) {
    std::vector<std::optional<std::uint64_t>> survivors(new_index.begin(), new_index.end());
    commit::remap_memo_entries(rt_.commit.state.memo, survivors);
    rt_.commit.last_node_count = rt_.tree.nodes.size();
  }

  void forget_node(const RetainedNode& node) {
    rt_.motion.presence.erase(node.node_id);
    rt_.scroll.states.erase(node.node_id);
    if (node.key) rt_.tree.key_index.erase(*node.key);
    if (rt_.lists.find_entry(node.path) != nullptr) lists_left_.emplace_back(node.path);
  }

  // A list whose exit ended leaves the list table with its node, unless a
  // list at the same path came in meanwhile.
  void forget_lists_that_left() {
    for (const std::string& path : lists_left_) {
      const bool back = std::ranges::any_of(rt_.tree.nodes,
                                            [&](const RetainedNode& n) { return n.path == path; });
      if (!back) rt_.lists.entries().erase(path);
    }
  }

  // A container's change mark lasts a moment after it scrolls; the frame
  // loop wakes when the next one runs out.
  void expire_scroll_changes() {
    scroll_deadline_ = rt_.scroll.states.expire_changes(rt_.motion.clock);
  }

  // on_scroll_metrics handlers run here; what they ask lands in the pending
  // context for the next frame. A cell they set (a scroll bar's thumb)
  // reaches the scene only in the next frame's play of the bindings, so the
  // wake the cell raised stays: the frame that moved the offsets may be the
  // last before the loop sleeps.
  void report_scroll() {
    if (!tarn::report_scroll_metrics(rt_)) return;
    rt_.motion.scene.take_frame_records();
  }

  // Shaping that left results to paint keeps the next frame coming too.
  void fill_visible_paragraphs() {
    text_filling_ = fill_text_runs(rt_.tree, rt_.texts, rt_.paint.content.visible_bands,
                                   kFrameFillBudget, false, rt_.texts.clock);
    if (text_filling_ || std::exchange(rt_.texts.text_redraw, false)) live_ = true;
  }

  // A node is leaving when its own presence says so or a parent leaves.
  void build_exit_mask() {
    fill_exit_cache(rt_.tree, rt_.motion, rt_.paint);
    exiting_ = &*rt_.paint.exit_cache.leaving;
  }

  // A frame is running, so the loops the pass draws may ask for the next.
  void paint() {
    rt_.paint.live_loop_state = 1;
    const bool live = paint_frame(rt_);
    rt_.paint.first_paint_done = true;
    if (!live) return;
    reasons_ |= motion_kind::kLoops;
    live_ = true;
  }

  // Once per painted frame, the atlas lets go of what the frame did not draw.
  void keep_up_images() {
    if (rt_.paint.images != nullptr) rt_.paint.images->end_frame();
  }

  // Anchors and reveals hold against what was painted; every pass that
  // moved an offset paints again.
  void settle_scroll() {
    tarn::settle_scroll(scroll_records(rt_), [this] { paint(); });
  }

  // Live rectangles follow the painted rectangles of their nodes.
  void store_live_rects() {
    if (!rt_.tree.summary.layout_observers) return;
    bool changed = false;
    for (std::uint32_t i = 0; i < rt_.tree.nodes.size() && i < rt_.paint.painted.size(); ++i) {
      const std::optional<LiveRect>& cell =
          rt_.tree.nodes[i].handler_slots().rare_slots().live_rect;
      if (!cell || (*exiting_)[i] != 0) continue;
      const Rect& r = rt_.paint.painted[i].rect;
      changed = cell->set(r.x, r.y, r.width, r.height) || changed;
    }
    if (changed && live_for_kind()) live_ = true;
  }

  [[nodiscard]] bool live_for_kind() const {
    switch (rt_.wake.live_kind) {
      case LiveKind::Surface:
        return false;
      case LiveKind::Always:
        return true;
      case LiveKind::Second:
        if (rt_.wake.live_second != 0) return true;
        return rt_.wake.slot.flags() == 1;
      case LiveKind::WakeByte:
        return rt_.wake.slot.flags() == 1;
    }
    return false;
  }

  void queue_scroll_end_events() { tarn::queue_scroll_end_events(rt_); }

  void report_list_ranges() { live_ = tarn::report_list_ranges(rt_) || live_; }

  // Layout events are queued for the next frame; while the reads are
  // silent, layout changes are only recorded. A queued event asks for the
  // next frame by itself, so these answers keep nothing live.
  void report_layout_changes() {
    const bool quiet = rt_.frame_state.read_silence;
    // Found once, for the first of the two passes that can use them.
    std::optional<std::vector<KeptNodes>> kept;
    const AppliedChange applied{rt_.commit.apply_count,
                                [this, &kept]() -> std::span<const KeptNodes> {
                                  if (!kept) kept = kept_nodes();
                                  return *kept;
                                }};
    tarn::report_layout_changes(layout_event_records(rt_), quiet, false, applied);
    tarn::report_layout_changes(layout_event_records(rt_), quiet, true, applied);
  }

  // The runs the last apply settled hold their old nodes' ids, paths and
  // laid boxes.
  [[nodiscard]] std::vector<KeptNodes> kept_nodes() const {
    std::vector<KeptNodes> out;
    out.reserve(rt_.commit.kept_runs.size());
    for (const commit::SettledRun& run : rt_.commit.kept_runs)
      out.push_back({run.new_start, run.count});
    return out;
  }

  void report_drawn_layouts() {
    live_ = tarn::report_drawn_layouts(layout_event_records(rt_)) || live_;
    live_ = tarn::report_visibility(layout_event_records(rt_)) || live_;
  }

  void close() { exiting_ = nullptr; }

  // Flights draw over the frame's last paint, so they lie on top.
  void draw_text_flights() {
    if (!paint_text_flights(paint_records(rt_))) return;
    reasons_ |= motion_kind::kTextFlight;
    live_ = true;
  }

  // The paint may have shown a stretch of a long text that the fill before
  // it did not reach, or run out of time shaping what it showed: the next
  // frame shapes it.
  void wait_for_band_text() {
    if (!rt_.paint.content.layout_pending &&
        !band_text_waiting(rt_.tree, rt_.paint.content.visible_bands))
      return;
    text_filling_ = true;
    live_ = true;
  }

  // Words still fading in need the next frame; finished reveals drop
  // their words, so their texts may be kept again.
  void keep_reveals_running() {
    if (rt_.paint.loops.reveals.empty()) return;
    if (!reveals_live(rt_.paint.loops, rt_.motion.scene.store())) return;
    reasons_ |= motion_kind::kTextFill;
    live_ = true;
  }

  // The frame loop sleeps until the earliest clock time at which motion
  // is due to change: the scene's next change or a scroll change mark that
  // runs out. A frozen clock or a window without live updates sets none.
  void set_settle_deadline() {
    FrameState& f = rt_.frame_state;
    if (next_change_ || scroll_deadline_) f.deadline_pending = 1;
    const double scale = static_cast<double>(rt_.motion.time_scale);
    if (rt_.wake.live_kind == LiveKind::Surface || !(scale > 0.0)) return;
    const double motion = rt_.motion.time;
    const double clock = rt_.motion.clock;
    const auto offer = [&](double t) {
      const double at = clock + std::max(t - motion, 0.0) / scale;
      if (f.settle_deadline && !(at < *f.settle_deadline)) return;
      f.settle_deadline = at;
      f.settle_target = t;
    };
    if (next_change_) offer(*next_change_);
    if (scroll_deadline_) offer(motion + std::max(*scroll_deadline_ - clock, 0.0) * scale);
  }

  void write_live_reasons() {
    rt_.frame_state.live_reasons = reasons_ | (text_filling_ ? motion_kind::kTextFill : 0);
  }

  Runtime& rt_;
  double tail_;
  std::unordered_set<std::uint64_t> removed_;
  std::vector<std::string> lists_left_;
  // The frame's exit table, held by the paint state's exit cache.
  const std::vector<std::uint8_t>* exiting_ = nullptr;
  bool scene_live_ = false;
  std::optional<double> next_change_;
  std::optional<double> scroll_deadline_;
  bool text_filling_ = false;
  bool live_ = false;
  std::uint16_t reasons_ = 0;
};

}  // namespace

bool Runtime::layout_and_paint([[maybe_unused]] AppHooks& hooks, double tail,
                               [[maybe_unused]] bool reveal) {
  return LayoutAndPaint(*this, tail).run();
}

}  // namespace tarn
