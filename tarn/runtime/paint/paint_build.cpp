#include "tarn/runtime/paint/paint_build.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "tarn-core/image_atlas.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/anchor/paint_anchor.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/content/scaled_texts.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/end_of_pass.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/growth_paint.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/keep/verify.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/state.h"
#include "tarn/runtime/paint/walk/walk.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/timers/timer_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/row_reorder/joined.h"

namespace tarn {

namespace {

// What the walk finds of the loops it draws holds for one pass.
void start_pass(const PaintCx& px) {
  px.paint.cycle.reset(px.commit.count);
  px.paint.loops_need_frames = 0;
  px.paint.scale_settling = 0;
  px.paint.earliest_wake.reset();
  const float ds = px.metrics.scale_factor;
  px.paint.pass.snap.begin_frame(px.motion.time,
                                 {px.metrics.logical_width * ds, px.metrics.logical_height * ds});
}

// A loop that moves at every display interval keeps the frame loop going;
// one that moves only later (its next step, its start) wakes it then. So
// does a scale that still settles.
bool loops_keep_frames(const PaintCx& px) {
  if (px.paint.earliest_wake)
    insert_wake_deadline(px.timers.deadlines, px.paint.earliest_wake->clock);
  return px.paint.loops_need_frames != 0 || px.paint.scale_settling != 0;
}

// What content paint notes about a frame (a quantised raster scale, paragraph
// layout left over, an animated picture and its wake) holds for one pass.
void reset_content_notes(ContentPaintState& state) {
  state.raster_flag = false;
  state.layout_pending = false;
  state.animated_image_on_screen = false;
  state.image_wake.reset();
}

// A table of the tree's size that no walk with sticky nodes on wrote
// since it was filled holds its zeros still.
void reset_stuck_offsets(const PaintCx& px) {
  std::vector<float>& offsets = px.scroll.sticky.stuck_offsets;
  if (px.paint.pass.sticky_walked || offsets.size() != px.tree.nodes.size())
    offsets.assign(px.tree.nodes.size(), 0.0f);
  px.paint.pass.sticky_walked = px.scroll.sticky.on;
}

void reset_lists(const PaintCx& px) {
  reset_display_list(px);
  // The region lists trade places with the last pass's, as the display
  // list does, so kept subtrees copy their regions.
  std::swap(px.paint.regions, px.paint.pass.last_regions);
  px.paint.regions.clear();
  px.paint.pass.sticky_lines.clear();
  reset_stuck_offsets(px);
  px.paint.content.glyph_runs.begin_pass();
  reset_content_notes(px.paint.content);
}

// Nodes that leave the list after their exit move every index, so the
// order of a tree that raises or sorts nodes is worked out again.
void refresh_paint_order(const PaintCx& px) {
  const paint::TreeFlags& f = px.paint.pass.tree_flags;
  const bool ordered = !px.tree.paint_order.empty() || f.layering || f.on_top || f.z_order;
  if (ordered || !px.motion.flights.entries.empty()) paint::sync_state(px);
}

void prepare_frame_inputs(const PaintCx& px, PaintPass& pass) {
  px.paint.pass.text_input = {};
  pass.inputs = read_frame_inputs(px);
  pass.layers = std::move(px.paint.pass.layer_stack);
  pass.layers.clear();
  pass.far = std::move(px.paint.pass.far_runs);
  pass.far.clear();
}

// Rows of growing lists are drawn at their animated heights; keep reads
// the same per-node tables.
void grow_rows(const PaintCx& px) {
  GrowthPaint& growth = px.paint.pass.growth;
  growth.reset(px.tree.nodes.size());
  const GrowthCx cx{px.tree, px.motion, px.lists, px.metrics.scale_factor};
  growth_rows(cx, growth);
  joined_row_reorder({px.tree, px.motion, growth.row_shift, growth.row_extent});
  if (!px.motion.growth_anchors.empty()) trim_growth_anchors(cx, growth);
  px.paint.keep.take(growth);
}

// A video due later wakes the frame loop then; one due now, or at no
// known time, keeps it running while its player wants frames.
void take_video_wakes(const PaintCx& px, const VideoPass& video) {
  if (video.earliest_wake &&
      (!px.paint.earliest_wake || px.paint.earliest_wake->clock > video.earliest_wake->clock))
    px.paint.earliest_wake = video.earliest_wake;
  if (video.redraw != 0) px.paint.loops_need_frames = 1;
}

void decide_keep_phase(const PaintCx& px, PaintPass& pass) {
  decide_keep(px, pass.keep, pass.inputs.selection_ranges);
}

// What the frame's pass does and the check pass, which paints the same
// frame again, leaves to it.
enum class PassRole : std::uint8_t { Frame, Check };

bool paint_pass(const PaintCx& px, PassRole role) {
  start_pass(px);
  reset_lists(px);
  PaintPass pass(px);
  pass.steps_players = role == PassRole::Frame;
  if (role == PassRole::Frame) begin_scaled_texts_pass(px.paint.content.scaled_texts);
  prepare_frame_inputs(px, pass);
  analyse_cache_layers(px, pass.cache_analysis);
  grow_rows(px);
  refresh_paint_order(px);
  decide_keep_phase(px, pass);
  paint_walk(px, pass);
  take_video_wakes(px, pass.video);
  if (!px.paint.anchors.empty()) trim_anchor_table(px.paint.anchors, px.tree);
  finish_paint_pass(px, pass);
  return loops_keep_frames(px);
}

}  // namespace

// The fresh pass is a check alone: the paint state goes back to what the
// kept pass left, so that keep decides the next frame as it would have
// without the check.
void check_kept_frame(const PaintCx& px) {
  // The kept pass's lists keep their storage, which the next pass reuses.
  PaintState kept = std::move(px.paint);
  px.paint = kept;
  px.paint.keep_on = false;
  paint_pass(px, PassRole::Check);
  const base::Result<void> same =
      same_paint(kept.display_list, kept.regions, px.paint.display_list, px.paint.regions);
  if (!same) {
    if (env::paint_keep_log()) {
      const std::string inputs =
          different_owner_inputs(px, kept.display_list, px.paint.display_list);
      std::fprintf(stderr, "tarn: paint keep verify: %s\n", inputs.c_str());
    }
    base::fatal(fmt::format(
        "tarn: paint keep verify: {} (the first record is drawn by {})", same.error(),
        first_different_owner(kept.display_list, px.paint.display_list, px.tree.nodes)));
  }
  px.paint = std::move(kept);
}

bool paint_build(const PaintCx& px) {
  if (px.paint.images != nullptr) px.paint.images->begin_frame();
  const bool more = paint_pass(px, PassRole::Frame);
  if (!px.paint.keep_verify || !px.paint.keep_on || px.paint.pass.keep.kept_nodes == 0) return more;
  check_kept_frame(px);
  return more;
}

}  // namespace tarn
