#include "tarn/runtime/paint/paint_build.h"

#include <utility>

#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/end_of_pass.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/state.h"
#include "tarn/runtime/paint/walk.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/virtual_list/row_reorder/joined.h"

namespace tarn {

namespace {

// What the walk finds of the loops it draws holds for one pass.
void start_pass(Runtime& rt) {
  rt.paint.cycle.reset(rt.commit.count);
  rt.paint.loops_need_frames = 0;
  rt.paint.earliest_wake.reset();
  const float ds = rt.metrics.scale_factor;
  rt.paint.pass.snap.begin_frame(rt.motion.time,
                                 {rt.metrics.logical_width * ds, rt.metrics.logical_height * ds});
}

// A loop that moves at every display interval keeps the frame loop going;
// one that moves only later (its next step, its start) wakes it then.
bool loops_keep_frames(Runtime& rt) {
  if (rt.paint.earliest_wake)
    insert_wake_deadline(rt.timers.deadlines, rt.paint.earliest_wake->clock);
  return rt.paint.loops_need_frames != 0;
}

// What content paint notes about a frame (a quantised raster scale, paragraph
// layout left over, an animated picture and its wake) holds for one pass.
void reset_content_notes(ContentPaintState& state) {
  state.raster_flag = false;
  state.layout_pending = false;
  state.animated_image_on_screen = false;
  state.image_wake.reset();
}

void reset_lists(Runtime& rt) {
  reset_display_list(paint_records(rt));
  // The region lists trade places with the last pass's, as the display
  // list does, so kept subtrees copy their regions.
  std::swap(rt.paint.regions, rt.paint.pass.last_regions);
  rt.paint.regions.clear();
  rt.paint.pass.sticky_lines.clear();
  rt.scroll.sticky.stuck_offsets.assign(rt.tree.nodes.size(), 0.0f);
  rt.paint.content.glyph_runs.begin_pass();
  reset_content_notes(rt.paint.content);
}

// Nodes that leave the list after their exit move every index, so the
// order of a tree that raises or sorts nodes is worked out again.
void refresh_paint_order(Runtime& rt) {
  const paint::TreeFlags& f = rt.paint.pass.tree_flags;
  const bool ordered = !rt.tree.paint_order.empty() || f.layering || f.on_top || f.z_order;
  if (ordered || !rt.motion.flights.entries.empty()) paint::sync_state(paint_records(rt));
}

void prepare_frame_inputs(Runtime& rt, PaintPass& pass) {
  rt.paint.pass.text_input = {};
  pass.inputs = read_frame_inputs(paint_records(rt));
  pass.layers = std::move(rt.paint.pass.layer_stack);
  pass.layers.clear();
  rt.paint.keep.reset(rt.tree.nodes.size());
}

// Rows of growing lists are drawn at their animated heights; keep reads
// the same per-node tables.
void grow_rows(Runtime& rt) {
  GrowthPaint& growth = rt.paint.pass.growth;
  growth.reset(rt.tree.nodes.size());
  const GrowthCx cx{rt.tree, rt.motion, rt.lists, rt.metrics.scale_factor};
  growth_rows(cx, growth);
  joined_row_reorder(cx, growth);
  if (!rt.motion.growth_anchors.empty()) trim_growth_anchors(cx, growth);
  PaintKeepInputs& keep = rt.paint.keep;
  keep.values[0] = growth.row_shift;
  keep.values[1] = growth.row_extent;
  keep.values[2] = growth.row_fade;
}

void decide_keep_phase(Runtime& rt, PaintPass& pass) {
  decide_keep(paint_records(rt), pass.keep, pass.inputs.selection_ranges);
}

}  // namespace

bool paint_build(Runtime& rt) {
  start_pass(rt);
  reset_lists(rt);
  PaintPass pass(paint_records(rt));
  prepare_frame_inputs(rt, pass);
  analyse_cache_layers(paint_records(rt), pass.cache_analysis);
  grow_rows(rt);
  refresh_paint_order(rt);
  decide_keep_phase(rt, pass);
  paint_walk(rt, pass);
  const bool hover_moves = finish_paint_pass(rt, pass);
  return loops_keep_frames(rt) || hover_moves;
}

}  // namespace tarn
