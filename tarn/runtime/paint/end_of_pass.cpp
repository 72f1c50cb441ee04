#include "tarn/runtime/paint/end_of_pass.h"

#include <utility>

#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/help.h"
#include "tarn/runtime/input/pointer_state.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/walk.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

namespace {

void drain_layer_stack(Runtime& rt, PaintPass& pass) {
  close_all_scopes(rt.paint.display_list, pass.layers, &pass.cache);
  rt.paint.pass.layer_stack = std::move(pass.layers);
  rt.paint.pass.painted = true;
}

void store_node_ids(Runtime& rt) {
  std::vector<std::uint64_t>& ids = rt.paint.pass.node_ids;
  ids.clear();
  for (const RetainedNode& node : rt.tree.nodes)
    ids.push_back(node.node_id);
}

// Input and scrolling read what was drawn of each node, in logical units
// and in drawing order; a node not drawn has opacity 0.
void store_painted(Runtime& rt) {
  const DisplayList& list = rt.paint.display_list;
  rt.paint.painted.assign(rt.tree.nodes.size(), PaintedRecord{0.0f, Rect{}});
  for (const std::uint32_t i : list.drawn) {
    const Vec4& b = list.painted_bounds[i];
    rt.paint.painted[i] = {list.records[i].opacity[0], Rect{b.x, b.y, b.z, b.w}};
  }
  rt.paint.scales = list.paint_scales;
}

}  // namespace

bool finish_paint_pass(Runtime& rt, PaintPass& pass) {
  finish_keep(paint_records(rt), pass.keep, pass.layers, pass.draw_items, &pass.cache);
  drain_layer_stack(rt, pass);
  // The tooltip anchors on what this pass drew and lies over all of it.
  store_painted(rt);
  update_tooltip(rt);
  store_node_ids(rt);
  DisplayList& list = rt.paint.display_list;
  if (rt.paint.pass.owner_tags) list.spring_ids.resize(list.instances.size(), 0);
  rt.paint.pass.draw_items = pass.draw_items;
  // Elements that moved under a resting pointer take its hover now that
  // their hit entries are where they are drawn.
  const HoverCx hover = hover_records(rt);
  hover_target_update(hover);
  hover_delay_tick(rt.pointer.state, rt.motion.clock + 1e-6, rt.input.input_queue);
  return update_hover(hover, rt.motion.scene);
}

}  // namespace tarn
