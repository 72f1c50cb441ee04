#include "tarn/runtime/queries/links.h"

#include <algorithm>

#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/laid_out_text.h"

namespace tarn {

const TextExtras* extras_of(const RetainedNode& node) {
  if (!node.text || !(*node.text)->extras) return nullptr;
  return &**(*node.text)->extras;
}

std::vector<LinkRect> link_rects(const Runtime& rt, std::uint32_t index,
                                 const std::array<float, 4>& element, float scale) {
  const RetainedNode& node = rt.tree.nodes[index];
  const TextExtras* extras = extras_of(node);
  if (!extras || extras->links.empty() || !has_laid_out_text(node)) return {};
  const float s = std::max(scale, 0.0001f);
  // Layout units are device pixels at the element's scale.
  const float unit = rt.metrics.scale_factor / s;
  const float x = element[0] + node.insets[0] * s;
  const float y = element[1] + node.insets[1] * s;
  const TextRef text = text_ref_of(*node.measured_text);
  std::vector<LinkRect> out;
  for (std::uint64_t i = 0; i < extras->links.size(); ++i) {
    const TextLink& link = extras->links[i];
    for (const SelectionRect& r : paragraphs_selection_rects(text, link.start, link.end))
      out.push_back(
          LinkRect{i,
                   {x + static_cast<float>(r.x0) / unit, y + static_cast<float>(r.y0) / unit,
                    x + static_cast<float>(r.x1) / unit, y + static_cast<float>(r.y1) / unit}});
  }
  return out;
}

std::optional<LinkHit> link_at_pointer(const Runtime& rt, std::uint32_t index, Point window_point) {
  const TextExtras* extras = extras_of(rt.tree.nodes[index]);
  if (!extras || extras->links.empty()) return std::nullopt;
  const Rect r = rt.node_rect(index, true);
  const float scale = index < rt.paint.scales.size() ? rt.paint.scales[index] : 1.0f;
  for (const LinkRect& l :
       link_rects(rt, index, {r.x, r.y, r.x + r.width, r.y + r.height}, scale)) {
    const auto& [x0, y0, x1, y1] = l.rect;
    if (x0 <= window_point.x && window_point.x < x1 && y0 <= window_point.y && window_point.y < y1)
      return LinkHit{l.link, extras->links[l.link].target};
  }
  return std::nullopt;
}

std::optional<PointedLink> link_under(const Runtime& rt, Point window_point) {
  // Text takes no pointer input of its own, so the link is looked for in
  // the texts themselves, the last drawn first.
  for (std::uint32_t i = static_cast<std::uint32_t>(rt.tree.nodes.size()); i-- > 0;) {
    if (!extras_of(rt.tree.nodes[i]) || rt.node_in_exit(i)) continue;
    if (std::optional<LinkHit> hit = link_at_pointer(rt, i, window_point))
      return PointedLink{i, std::move(*hit)};
  }
  return std::nullopt;
}

std::optional<input::Link> link_released(const Runtime& rt, Point p) {
  // Where the button went down: a press an element took keeps its point;
  // a press on plain text leaves the pointer there until it moves.
  const PointerState& pointer = rt.pointer.state;
  std::optional<Point> down;
  if (const auto* press = std::get_if<PressRecord>(&pointer.press)) {
    if (!press->moved) down = press->point;
  } else if (pointer.pressed_since_move) {
    down = pointer.position;
  }
  if (!down) return std::nullopt;
  const std::optional<PointedLink> up = link_under(rt, p);
  if (!up) return std::nullopt;
  const std::optional<LinkHit> at_down = link_at_pointer(rt, up->node, *down);
  if (!at_down || at_down->link != up->hit.link) return std::nullopt;
  return input::Link{rt.tree.nodes[up->node].path, up->hit.link, 0, 0};
}

}  // namespace tarn
