#include "tarn/runtime/scroll/targets.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/named_spans.h"

namespace tarn {
namespace {

bool index_segment(std::string_view segment) {
  return segment.size() > 1 && segment.front() == '#' &&
         std::ranges::all_of(segment.substr(1), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts the first segment off `path`.
std::string_view next_segment(std::string_view& path) {
  const std::size_t slash = path.find('/');
  const std::string_view segment = path.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  return segment;
}

bool scrolls_vertically(const RetainedNode& node) {
  if (!node.semantics) return false;
  const Semantics& s = **node.semantics;
  return s.scroll != ScrollSetting::None && !s.hidden_from_reveals;
}

// A sticky element whose stuck band a reveal leaves out of the cover.
bool passed_over_sticky(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->sticky && (*node.semantics)->sticky->mode == 2;
}

bool stuck(const Runtime& rt, std::uint32_t i) {
  return rt.scroll.sticky.stuck_offsets[i] != 0.0f && !passed_over_sticky(rt.tree.nodes[i]);
}

// The first stuck node from `from` up to, not including, `stop`.
std::optional<std::uint32_t> stuck_ancestor(const Runtime& rt, std::uint32_t from,
                                            std::uint32_t stop) {
  for (std::optional<std::uint32_t> at = from; at && *at != stop; at = rt.tree.nodes[*at].parent)
    if (stuck(rt, *at)) return at;
  return std::nullopt;
}

std::optional<ElementLocation> locate_mark(const Runtime& rt, bool centre, std::string_view key,
                                           const std::optional<std::string>& scope) {
  const std::optional<NamedSpanBox> mark =
      named_span_box(rt.tree, rt.metrics.scale_factor, rt.commit.generation, key, scope);
  if (!mark || node_in_exit(rt.tree, rt.motion, rt.paint, mark->node)) return std::nullopt;
  const float y = centre ? (mark->box[1] + mark->box[3]) * 0.5f : mark->box[1];
  return ElementLocation{mark->node, y};
}

}  // namespace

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

std::optional<std::uint32_t> vertical_scroller_from(const std::vector<RetainedNode>& nodes,
                                                    std::optional<std::uint32_t> from) {
  for (std::optional<std::uint32_t> at = from; at; at = nodes[*at].parent)
    if (scrolls_vertically(nodes[*at])) return at;
  return std::nullopt;
}

std::optional<std::uint32_t> find_node_by_name(const Runtime& rt,
                                               const std::optional<std::string>& scope,
                                               std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::vector<RetainedNode>& nodes = rt.tree.nodes;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& n = nodes[i];
    if (n.path != name && !key_path_matches(name, n.path, n.key) && !key_path_match(n.path, name))
      continue;
    if (scope && (!n.parent || !has_segment(nodes[*n.parent].path, *scope))) continue;
    if (!node_in_exit(rt.tree, rt.motion, rt.paint, i)) return i;
  }
  return std::nullopt;
}

std::optional<ElementLocation> locate_key(const Runtime& rt, bool centre, std::string_view key,
                                          const std::optional<std::string>& scope) {
  if (const std::optional<std::uint32_t> found = find_node_by_name(rt, scope, key)) {
    const RetainedNode& n = rt.tree.nodes[*found];
    return ElementLocation{*found, n.laid_rect[1] + (centre ? n.size.y * 0.5f : 0.0f)};
  }
  return locate_mark(rt, centre, key, scope);
}

std::optional<ScrollTarget> scroll_target_for_key(const Runtime& rt, std::string_view key,
                                                  float margin, ScrollToRule rule) {
  const bool centre = rule == ScrollToRule::Middle;
  std::optional<ElementLocation> at = locate_key(rt, centre, key, std::nullopt);
  if (const std::size_t slash = key.find('/'); !at && slash != std::string_view::npos)
    at = locate_key(rt, centre, key.substr(slash + 1), std::string(key.substr(0, slash)));
  if (!at) return std::nullopt;
  const std::optional<std::uint32_t> container = vertical_scroller_from(rt.tree.nodes, at->node);
  if (!container) return std::nullopt;
  const double top = rt.tree.nodes[*container].laid_rect[1];
  double offset = std::max(static_cast<double>(at->y) - top - static_cast<double>(margin), 0.0);
  if (centre) {
    const double scale = std::max(static_cast<double>(rt.metrics.scale_factor), 1.0);
    offset = std::round(offset * scale) / scale;
  }
  return ScrollTarget{*container, offset};
}

StickyCover sticky_cover(const Runtime& rt, std::string_view container_path,
                         std::string_view target_key) {
  const std::vector<RetainedNode>& nodes = rt.tree.nodes;
  const std::vector<PaintedRecord>& painted = rt.paint.painted;
  if (nodes.empty() || rt.scroll.sticky.stuck_offsets.size() != nodes.size() ||
      painted.size() != nodes.size())
    return {};
  const auto container = std::ranges::find(nodes, container_path, &RetainedNode::path);
  if (container == nodes.end()) return {};
  const auto c = static_cast<std::uint32_t>(container - nodes.begin());
  const Rect& view = painted[c].rect;
  std::optional<std::uint32_t> own;
  if (const std::optional<std::uint32_t> target = find_node_by_name(rt, std::nullopt, target_key)) {
    own = stuck_ancestor(rt, *target, c);
    const Rect& t = painted[*target].rect;
    if (own && t.y >= view.y - 0.5f && t.y + t.height <= view.y + view.height + 0.5f)
      return {false, 0.0};
  }
  double cover = 0.0;
  for (std::uint32_t j = 0; j < nodes.size(); ++j) {
    if (j == own || rt.scroll.sticky.stuck_offsets[j] <= 0.0f || passed_over_sticky(nodes[j]))
      continue;
    if (vertical_scroller_from(nodes, nodes[j].parent) != c) continue;
    const Rect& r = painted[j].rect;
    cover = std::max(cover, static_cast<double>(r.y + r.height - view.y));
  }
  return {true, cover};
}

}  // namespace tarn
