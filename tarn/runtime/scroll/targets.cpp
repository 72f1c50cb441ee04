/*
 * Resolves a key to a place in the retained tree, and from there to the vertical scroller and the
 * offset that show it. A key is tried as a node, then as a rich-text span, and last as a
 * virtual-list row. Offsets come from layout rectangles, while the cover of stuck headers is
 * measured on painted ones, so that part needs painted records and stuck offsets that match the
 * tree node for node.
 */
#include "tarn/runtime/scroll/targets.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/scroll/list_rows.h"
#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/named_spans.h"
#include "tarn/runtime/tree/painted_record.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// `#12` counts as an index; a bare `#` or `#a1` is an ordinary name.
bool index_segment(std::string_view segment) {
  return segment.size() > 1 && segment.front() == '#' &&
         std::ranges::all_of(segment.substr(1), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts the first segment off `path`.
std::string_view next_segment(std::string_view& path) {
  const std::size_t slash = path.find('/');
  const std::string_view segment = path.substr(0, slash);
  // The last segment leaves `path` empty, which is what ends the loops in key_path_match.
  path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  return segment;
}

bool scrolls_vertically(const RetainedNode& node) {
  if (!node.semantics) return false;
  const Semantics& s = **node.semantics;
  return s.scroll != ScrollSetting::None && s.scroll_axes != ScrollAxes::Horizontal &&
         !s.hidden_from_reveals;
}

// A sticky element whose stuck band a reveal leaves out of the cover.
bool passed_over_sticky(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->sticky && (*node.semantics)->sticky->mode == 2;
}

// Reads stuck_offsets unchecked; sticky_cover compares the sizes before it gets here.
bool stuck(const ScrollCx& cx, std::uint32_t i) {
  return cx.scroll.sticky.stuck_offsets[i] != 0.0f && !passed_over_sticky(cx.tree.nodes[i]);
}

// The first stuck node from `from` up to, not including, `stop`.
std::optional<std::uint32_t> stuck_ancestor(const ScrollCx& cx, std::uint32_t from,
                                            std::uint32_t stop) {
  // `from` itself is tested first, so a target that is stuck in its own right is found too.
  for (std::optional<std::uint32_t> at = from; at && *at != stop; at = cx.tree.nodes[*at].parent)
    if (stuck(cx, *at)) return at;
  return std::nullopt;
}

std::optional<ElementLocation> locate_mark(const ScrollCx& cx, bool centre, std::string_view key,
                                           const std::optional<std::string>& scope) {
  const std::optional<NamedSpanBox> mark = named_span_box(cx, key, scope);
  if (!mark || cx.in_exit(mark->node)) return std::nullopt;
  const float y = centre ? (mark->box[1] + mark->box[3]) * 0.5f : mark->box[1];
  return ElementLocation{mark->node, y};
}

}  // namespace

// Compares from the start of `path`, skipping its index segments: `list/title` matches
// `list/#3/title` but not `list/row/title`. Only the key has to be used up, so `list` matches
// both. A key segment that is itself an index finds no partner here.
bool key_path_match(std::string_view path, std::string_view key) {
  while (!key.empty()) {
    const std::string_view wanted = next_segment(key);
    std::string_view have;
    do {
      if (path.empty()) return false;
      have = next_segment(path);
    } while (index_segment(have));
    if (have != wanted) return false;
  }
  return true;
}

// `from` may be the answer itself; pass a node's parent to find the scroller around it.
std::optional<std::uint32_t> vertical_scroller_from(const std::vector<RetainedNode>& nodes,
                                                    std::optional<std::uint32_t> from) {
  for (std::optional<std::uint32_t> at = from; at; at = nodes[*at].parent)
    if (scrolls_vertically(nodes[*at])) return at;
  return std::nullopt;
}

std::optional<std::uint32_t> find_node_by_name(const ScrollCx& cx,
                                               const std::optional<std::string>& scope,
                                               std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& n = nodes[i];
    if (n.path != name && !key_path_matches(name, n.path, n.key) && !key_path_match(n.path, name))
      continue;
    // The scope is looked for in the parent's path, so a node cannot supply its own scope and a
    // root fails any scope.
    if (scope && (!n.parent || !has_segment(nodes[*n.parent].path, *scope))) continue;
    // A match that is on its way out does not end the search; a later node of the same name can
    // still answer.
    if (!cx.in_exit(i)) return i;
  }
  return std::nullopt;
}

std::optional<ElementLocation> locate_key(const ScrollCx& cx, bool centre, std::string_view key,
                                          const std::optional<std::string>& scope) {
  if (const std::optional<std::uint32_t> found = find_node_by_name(cx, scope, key)) {
    const RetainedNode& n = cx.tree.nodes[*found];
    return ElementLocation{*found, n.laid_rect[1] + (centre ? n.size.y * 0.5f : 0.0f)};
  }
  return locate_mark(cx, centre, key, scope);
}

namespace {

std::optional<ScrollTarget> list_row_target(const ScrollCx& cx, const VirtualListTable& lists,
                                            std::string_view key, float margin) {
  const std::optional<ListRowPlace> row = find_list_row(cx, lists, key, std::nullopt);
  if (!row) return std::nullopt;
  for (std::uint32_t c = 0; c < cx.tree.nodes.size(); ++c) {
    // The row's top is taken as an offset already, without subtracting the container's laid top as
    // scroll_target_for_key does for nodes.
    if (cx.tree.nodes[c].path == row->container_path)
      return ScrollTarget{c, std::max(row->top - static_cast<double>(margin), 0.0)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ScrollTarget> scroll_target_for_key(const ScrollCx& cx, const VirtualListTable& lists,
                                                  std::string_view key, float margin,
                                                  ScrollToRule rule) {
  const bool centre = rule == ScrollToRule::Middle;
  std::optional<ElementLocation> at = locate_key(cx, centre, key, std::nullopt);
  // Second try, with the first segment as scope: `panel/row/title` becomes `row/title` under a
  // parent whose path has the segment `panel`.
  if (const std::size_t slash = key.find('/'); !at && slash != std::string_view::npos)
    at = locate_key(cx, centre, key.substr(slash + 1), std::string(key.substr(0, slash)));
  if (!at) return list_row_target(cx, lists, key, margin);
  // The search starts at the found node, so a key that names a scroller scrolls that scroller, not
  // the one around it.
  const std::optional<std::uint32_t> container = vertical_scroller_from(cx.tree.nodes, at->node);
  if (!container) return std::nullopt;
  const double top = cx.tree.nodes[*container].laid_rect[1];
  // An element laid at 340 in a container laid at 100, with a margin of 8, gives 232. Only the
  // lower bound is applied; y_max is not consulted.
  double offset = std::max(static_cast<double>(at->y) - top - static_cast<double>(margin), 0.0);
  if (centre) {
    const double scale = std::max(static_cast<double>(cx.metrics.scale_factor), 1.0);
    // Halving a height can land between device pixels: at scale 2, 100.3 becomes 100.5. Scales
    // below 1 round to whole points.
    offset = std::round(offset * scale) / scale;
  }
  return ScrollTarget{*container, offset};
}

StickyCover sticky_cover(const ScrollCx& cx, std::string_view container_path,
                         std::string_view target_key) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  const std::vector<PaintedRecord>& painted = cx.painted;
  // One node index is used for all three arrays below, so differing sizes end the measurement
  // here.
  if (nodes.empty() || cx.scroll.sticky.stuck_offsets.size() != nodes.size() ||
      painted.size() != nodes.size())
    return {};
  const auto container =
      std::ranges::find_if(nodes, [&](const RetainedNode& n) { return n.path == container_path; });
  if (container == nodes.end()) return {};
  const auto c = static_cast<std::uint32_t>(container - nodes.begin());
  const Rect& view = painted[c].rect;
  std::optional<std::uint32_t> own;
  if (const std::optional<std::uint32_t> target = find_node_by_name(cx, std::nullopt, target_key)) {
    // The stuck element that holds the target moves with it and does not hide it, so it is kept
    // out of the cover below.
    own = stuck_ancestor(cx, *target, c);
    const Rect& t = painted[*target].rect;
    // A target carried by a stuck element and already inside the view, give or take half a painted
    // unit, needs no reveal; settle_reveal then leaves the offset alone.
    if (own && t.y >= view.y - 0.5f && t.y + t.height <= view.y + view.height + 0.5f)
      return {false, 0.0};
  }
  double cover = 0.0;
  for (std::uint32_t j = 0; j < nodes.size(); ++j) {
    if (j == own || cx.scroll.sticky.stuck_offsets[j] <= 0.0f || passed_over_sticky(nodes[j]))
      continue;
    // Headers of a nested scroller belong to that scroller and do not count here.
    if (vertical_scroller_from(nodes, nodes[j].parent) != c) continue;
    const Rect& r = painted[j].rect;
    // The lowest bottom edge wins and heights are not summed: edges 30 and 52 below the view's top
    // give 52. The result is in painted units, which settle_reveal divides by the container's
    // scale.
    cover = std::max(cover, static_cast<double>(r.y + r.height - view.y));
  }
  return {true, cover};
}

std::optional<NamedSpanBox> named_span_box(const ScrollCx& cx, std::string_view key_path,
                                           const std::optional<std::string>& scope) {
  return named_span_box(cx.tree, cx.metrics.scale_factor, cx.commit_generation, key_path, scope);
}

}  // namespace tarn
