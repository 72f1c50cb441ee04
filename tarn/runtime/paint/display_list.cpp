#include "tarn/runtime/paint/display_list.h"

#include <utility>

#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// Empties `list` with room for at least what `previous` held.
template <class T>
void empty_with_room(std::vector<T>& list, const std::vector<T>& previous) {
  list.clear();
  list.reserve(previous.capacity());
}

}  // namespace

void reset_display_list(const PaintCx& px) {
  std::swap(px.paint.display_list, px.paint.last_display_list);
  DisplayList& list = px.paint.display_list;
  const DisplayList& last = px.paint.last_display_list;
  empty_with_room(list.instances, last.instances);
  empty_with_room(list.spring_ids, last.spring_ids);
  empty_with_room(list.glyph_pages, last.glyph_pages);
  empty_with_room(list.drawn, last.drawn);
  empty_with_room(list.turns, last.turns);
  // Releases the surface handles of the frame before last.
  list.surfaces.clear();
  // The per-node rows are only sized: the walk writes every node's rows,
  // from its visit or from a kept subtree's copy, so filling them here
  // would write the whole tree twice a frame.
  const std::size_t n = px.tree.nodes.size();
  list.keep.resize_for_overwrite(n);
  list.records.resize_for_overwrite(n);
  list.painted_bounds.resize(n);
  list.paint_scales.resize(n);
  list.in_view.resize(n);
  ++px.paint.pass.pass_counter;
}

void clear_node_rows(DisplayList& list, std::uint32_t index) {
  list.painted_bounds[index] = Vec4{};
  list.paint_scales[index] = 1.0f;
  list.in_view[index] = 0;
}

}  // namespace tarn
