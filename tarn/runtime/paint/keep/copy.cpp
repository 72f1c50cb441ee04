#include "tarn/runtime/paint/keep/list_copy.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "base/fatal.h"
#include "tarn-text/context.h"
#include "tarn/runtime/paint/keep/decision.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/keep/walk_span.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

void move_range(KeepRange& r, std::int64_t by) {
  r.start = static_cast<std::uint32_t>(r.start + by);
  r.end = static_cast<std::uint32_t>(r.end + by);
}
template <class T>
void append_range(std::vector<T>& to, const std::vector<T>& from, KeepRange r) {
  to.insert(to.end(), from.begin() + r.start, from.begin() + r.end);
}

template <class Rows>
void copy_rows(Rows& to, const Rows& from, std::size_t at, std::size_t p, std::size_t count) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(p), count,
              to.begin() + static_cast<std::ptrdiff_t>(at));
}

template <class T>
std::int64_t append_moved(std::vector<T>& to, const std::vector<T>& from, KeepRange r) {
  const auto shift = static_cast<std::int64_t>(to.size()) - r.start;
  append_range(to, from, r);
  return shift;
}

// The walk pins the first tooltip shown always; a kept subtree brings its
// regions without that visit.
void pin_kept_tooltip(const PaintCx& px, std::size_t first) {
  InputRegions& to = px.paint.regions;
  for (std::size_t k = first; k < to.tooltip_regions.size() && !to.pinned_tooltip; ++k) {
    const TooltipRegion& r = to.tooltip_regions[k];
    if (r.kind != TooltipKind::Element) continue;
    const std::optional<std::uint32_t> i = node_index_of(px.tree, r.node_id);
    if (i && px.tree.nodes[*i].extras && (*px.tree.nodes[*i].extras)->tooltip_always != 0)
      to.pinned_tooltip = r.node_id;
  }
}

// A kept subtree's input regions, from the last pass's lists; tooltip and
// help regions count the pointer regions above them in the new list.
RegionShifts copy_regions(const PaintCx& px, const KeepEntry& old) {
  InputRegions& to = px.paint.regions;
  const InputRegions& from = px.paint.pass.last_regions;
  RegionShifts s;
  s.pointer = append_moved(to.pointer_regions, from.pointer_regions, old.pointer_regions);
  s.wheel = append_moved(to.wheel_regions, from.wheel_regions, old.wheel_regions);
  s.window = append_moved(to.window_regions, from.window_regions, old.window_regions);
  const std::size_t tips = to.tooltip_regions.size();
  s.tooltip = append_moved(to.tooltip_regions, from.tooltip_regions, old.tooltip_regions);
  for (std::size_t k = tips; k < to.tooltip_regions.size(); ++k)
    to.tooltip_regions[k].pointer_count += static_cast<std::uint64_t>(s.pointer);
  pin_kept_tooltip(px, tips);
  const std::size_t helps = to.help_regions.size();
  s.help = append_moved(to.help_regions, from.help_regions, old.help_regions);
  for (std::size_t k = helps; k < to.help_regions.size(); ++k)
    to.help_regions[k].pointer_count += static_cast<std::uint64_t>(s.pointer);
  return s;
}

// An open slide collects the boxes of the text drawn inside it, which a
// copied subtree would not add.
bool slide_takes_text(const PaintCx& px, const KeepEntry& old) {
  return old.draw_items.size() != 0 && open_slide_text_boxes(px.paint.cycle.slides) != nullptr;
}

// Whether a kept subtree's ranges are the whole of last pass's lists.
bool covers_whole_lists(const DisplayList& last, const InputRegions& regions, const KeepEntry& e) {
  const auto whole = [](KeepRange r, std::size_t size) { return r.start == 0 && r.end == size; };
  return whole(e.instances, last.instances.size()) &&
         whole(e.pointer_regions, regions.pointer_regions.size()) &&
         whole(e.wheel_regions, regions.wheel_regions.size()) &&
         whole(e.window_regions, regions.window_regions.size()) &&
         whole(e.tooltip_regions, regions.tooltip_regions.size()) &&
         whole(e.help_regions, regions.help_regions.size()) && whole(e.drawn, last.drawn.size()) &&
         whole(e.glyph_pages, last.glyph_pages.size()) && e.draw_items.start == 0 &&
         e.subtree_end == last.keep.size();
}

// Whether this pass has drawn nothing yet.
bool lists_empty(const DisplayList& list, const InputRegions& regions, std::uint64_t draw_items) {
  return list.instances.empty() && list.spring_ids.empty() && list.drawn.empty() &&
         list.glyph_pages.empty() && regions.pointer_regions.empty() &&
         regions.wheel_regions.empty() && regions.window_regions.empty() &&
         regions.tooltip_regions.empty() && regions.help_regions.empty() && draw_items == 0;
}

// A frame in which the whole tree is kept takes last pass's lists as they
// are. The drawing lists, as long as what is drawn, are copied, so both
// generations hold them; the per-node tables, as long as the tree, and the
// drawn nodes, which only the next pass reads of the last list, trade
// places with this pass's, which copying row by row would equal at the
// cost of the whole tree's rows.
bool take_whole_lists(const PaintCx& px, KeepFrame& frame, const KeepEntry& old, std::uint32_t i,
                      std::uint32_t p, std::uint64_t& draw_items) {
  DisplayList& list = px.paint.display_list;
  DisplayList& last = px.paint.last_display_list;
  InputRegions& to = px.paint.regions;
  const InputRegions& from = px.paint.pass.last_regions;
  const WholeAsk ask{.roots = i == 0 && p == 0,
                     .same_count = last.keep.size() == list.keep.size(),
                     .covers_lists = covers_whole_lists(last, from, old),
                     .nothing_drawn = lists_empty(list, to, draw_items),
                     .owners_tagged = px.paint.pass.owner_tags,
                     .last_tagged = last.spring_ids.size() == last.instances.size()};
  if (decide_whole(ask) != KeepDecision::TakeWhole) return false;
  if (ask.owners_tagged) list.spring_ids = last.spring_ids;
  list.instances = last.instances;
  list.glyph_pages = last.glyph_pages;
  std::swap(list.drawn, last.drawn);
  std::swap(list.records, last.records);
  std::swap(list.painted_bounds, last.painted_bounds);
  std::swap(list.paint_scales, last.paint_scales);
  std::swap(list.in_view, last.in_view);
  std::swap(list.keep, last.keep);
  to = from;
  to.pinned_tooltip.reset();
  pin_kept_tooltip(px, 0);
  for (const GlyphPageUse& use : list.glyph_pages)
    px.text->atlas.mark_page_used(use.page, use.area);
  draw_items += old.draw_items.size();
  frame.took_whole = true;
  return true;
}

// A kept subtree whose rows stayed in place: its root's visit wrote rows
// of its own before it was found kept, so last pass's go back.
void restore_visited_rows(DisplayList& list, const KeepRows& rows, std::uint32_t i) {
  list.records[i] = rows.record;
  list.painted_bounds[i] = rows.painted_bounds;
  list.paint_scales[i] = rows.paint_scale;
  list.in_view[i] = rows.in_view;
  list.keep[i] = rows.entry;
}

bool moves_nothing(const EntryShifts& s) {
  const RegionShifts& r = s.regions;
  return s.instances == 0 && r.pointer == 0 && r.wheel == 0 && r.window == 0 && r.tooltip == 0 &&
         r.help == 0 && s.drawn == 0 && s.glyph_pages == 0 && s.draw_items == 0 && s.nodes == 0;
}

// A kept subtree's part of one of last pass's lists, for a subtree at its
// last index: the part is copied as it is, the node indexes of the drawn
// list with it, since they stand. While rows stay in place every node
// sits at its last index and the walk follows index order in both passes
// (rows stay only outside a paint order, and the frame key, which holds
// whether there is one, held since that pass), so what later subtrees
// copy of last pass's list lies after this part. When the part ends that
// list and this pass's list has the length of the rows before it, the two
// lists trade places instead, and this pass's rows are put back over last
// pass's before the part, which leaves this pass's list as the copy would,
// and last pass's with nothing a later copy reads; only this pass's copies
// read last pass's lists. That pays while the rows put back are no more
// than the part, and costs no write where they are last pass's bit for
// bit.
template <class T>
void append_in_place(std::vector<T>& to, std::vector<T>& from, KeepRange part, bool rows_in_place) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (part.size() == 0) return;
  if (rows_in_place && part.end == from.size() && part.start == to.size()) {
    const bool same_before =
        to.empty() || std::memcmp(to.data(), from.data(), to.size() * sizeof(T)) == 0;
    if (same_before || part.start <= part.size()) {
      std::swap(to, from);
      if (!same_before) std::copy(from.begin(), from.end(), to.begin());
      return;
    }
  }
  append_range(to, from, part);
}

// A copy reads only what last pass wrote: the entry's ranges lie inside
// last frame's lists and its subtree inside both frames' tables. An entry
// that reaches past them was left by a pass that broke keep's bookkeeping.
void check_copy_source(const PaintCx& px, const KeepEntry& old, std::uint32_t i, std::uint32_t p,
                       std::uint32_t size) {
  const DisplayList& last = px.paint.last_display_list;
  const bool fits = entry_within_lists(old, last, px.paint.pass.last_regions) &&
                    std::size_t{i} + size <= px.paint.display_list.keep.size() &&
                    std::size_t{p} + size <= last.keep.size();
  if (!fits) base::fatal("paint keep: a kept entry reaches past last frame's lists");
}

}  // namespace

namespace {

// A copy's entries, shifted, point into this pass's lists, which hold
// the copied parts.
[[maybe_unused]] bool copied_entries_within(const PaintCx& px, std::uint32_t i,
                                            std::uint32_t size) {
  const DisplayList& list = px.paint.display_list;
  for (std::uint32_t k = i; k < i + size; ++k) {
    if (!entry_within_lists(list.keep[k], list, px.paint.regions)) return false;
  }
  return true;
}

}  // namespace

bool entry_within_lists(const KeepEntry& entry, const DisplayList& list,
                        const InputRegions& regions) {
  const auto inside = [](KeepRange r, std::size_t n) { return r.start <= r.end && r.end <= n; };
  return inside(entry.instances, list.instances.size()) && inside(entry.drawn, list.drawn.size()) &&
         inside(entry.glyph_pages, list.glyph_pages.size()) &&
         inside(entry.pointer_regions, regions.pointer_regions.size()) &&
         inside(entry.wheel_regions, regions.wheel_regions.size()) &&
         inside(entry.window_regions, regions.window_regions.size()) &&
         inside(entry.tooltip_regions, regions.tooltip_regions.size()) &&
         inside(entry.help_regions, regions.help_regions.size());
}

void shift_entries(std::span<KeepEntry> entries, const EntryShifts& s) {
  if (moves_nothing(s)) return;
  for (KeepEntry& e : entries) {
    move_range(e.instances, s.instances);
    move_range(e.pointer_regions, s.regions.pointer);
    move_range(e.wheel_regions, s.regions.wheel);
    move_range(e.window_regions, s.regions.window);
    move_range(e.tooltip_regions, s.regions.tooltip);
    move_range(e.help_regions, s.regions.help);
    move_range(e.drawn, s.drawn);
    move_range(e.glyph_pages, s.glyph_pages);
    move_range(e.draw_items, s.draw_items);
    e.subtree_end = static_cast<std::uint32_t>(e.subtree_end + s.nodes);
  }
}

EntryShifts append_subtree_lists(const PaintCx& px, const KeepEntry& old, std::uint32_t i,
                                 std::uint32_t p, std::uint64_t& draw_items, bool rows_in_place) {
  DisplayList& list = px.paint.display_list;
  DisplayList& last = px.paint.last_display_list;
  const std::int64_t instance_shift =
      static_cast<std::int64_t>(list.instances.size()) - old.instances.start;
  const std::int64_t page_shift =
      static_cast<std::int64_t>(list.glyph_pages.size()) - old.glyph_pages.start;
  const std::int64_t item_shift = static_cast<std::int64_t>(draw_items) - old.draw_items.start;
  if (px.paint.pass.owner_tags) {
    list.spring_ids.resize(list.instances.size(), 0);
    append_range(list.spring_ids, last.spring_ids, old.instances);
  }
  append_in_place(list.instances, last.instances, old.instances, rows_in_place && p == i);
  const RegionShifts regions = copy_regions(px, old);
  append_range(list.glyph_pages, last.glyph_pages, old.glyph_pages);
  const auto drawn_shift = static_cast<std::int64_t>(list.drawn.size()) - old.drawn.start;
  if (p == i) {
    append_in_place(list.drawn, last.drawn, old.drawn, rows_in_place);
  } else {
    for (std::uint32_t d = old.drawn.start; d < old.drawn.end; ++d)
      list.drawn.push_back(last.drawn[d] - p + i);
  }
  for (std::uint32_t g = old.glyph_pages.start; g < old.glyph_pages.end; ++g)
    px.text->atlas.mark_page_used(last.glyph_pages[g].page, last.glyph_pages[g].area);
  draw_items += old.draw_items.size();
  return {.instances = instance_shift,
          .regions = regions,
          .drawn = drawn_shift,
          .glyph_pages = page_shift,
          .draw_items = item_shift,
          .nodes = static_cast<std::int64_t>(i) - p};
}

bool keep_may_copy(const PaintCx& px, const KeepFrame& frame, std::uint32_t index) {
  return px.paint.pass.keep.reuse_allowed && !frame.keep.empty() && frame.keep[index] != 0;
}

std::uint32_t keep_copy_subtree(const PaintCx& px, KeepFrame& frame, std::uint32_t i,
                                const PaintRecord& record, std::uint64_t& draw_items) {
  KeepState& keep = px.paint.pass.keep;
  DisplayList& list = px.paint.display_list;
  const DisplayList& last = px.paint.last_display_list;
  if (keep.recording && list.keep[i].fit != 0) list.keep[i].paint_hash = paint_record_hash(record);
  if (!keep.reuse_allowed || frame.keep.empty() || frame.keep[i] == 0) return 0;
  const std::uint32_t p = frame.previous[i];
  const KeepEntry& old = frame.rows_in_place ? frame.visited.entry : last.keep[p];
  const std::uint32_t size = frame.subtree_end[i] - i;
  const CopyAsk ask{
      .same_paint = old.paint_hash == list.keep[i].paint_hash,
      .fit = old.fit != 0,
      .same_size = old.subtree_end - p == size,
      .drawn_in_place = !scattered(frame.scattered, i) && !scattered(frame.last_scattered, p),
      .same_atlas = px.text->atlas.generation == frame.atlas_generation,
      .slide_takes_text = slide_takes_text(px, old)};
  if (decide_copy(ask) != KeepDecision::Copy) return 0;
  // Last frame's entry of a node is found by its id, or lies at its index
  // while rows stay in place, which the decision allows only where each
  // entry there is its own node's.
  assert(old.node_id == px.tree.nodes[i].node_id);
  if (!frame.rows_in_place) check_copy_source(px, old, i, p, size);
  frame.open.pop_back();
  if (take_whole_lists(px, frame, old, i, p, draw_items)) {
    keep.kept_nodes += size;
    return size;
  }
  const EntryShifts shifts = append_subtree_lists(px, old, i, p, draw_items, frame.rows_in_place);
  if (frame.rows_in_place) {
    restore_visited_rows(list, frame.visited, i);
  } else {
    copy_rows(list.painted_bounds, last.painted_bounds, i, p, size);
    copy_rows(list.paint_scales, last.paint_scales, i, p, size);
    copy_rows(list.in_view, last.in_view, i, p, size);
    copy_rows(list.records, last.records, i, p, size);
    copy_rows(list.keep, last.keep, i, p, size);
  }
  shift_entries(std::span(list.keep).subspan(i, size), shifts);
  assert(copied_entries_within(px, i, size));
  keep.kept_nodes += size;
  return size;
}

}  // namespace tarn
