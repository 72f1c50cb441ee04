#include "tarn/runtime/paint/hit.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/region_lookup.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr float kFaintestInput = 0.001f;
constexpr float kScaleSlack = 1e-5f;

const std::vector<TextLink>* links_of(const RetainedNode& node) {
  if (!node.text || !(*node.text)->extras) return nullptr;
  const std::vector<TextLink>& links = (*(*node.text)->extras)->links;
  return links.empty() ? nullptr : &links;
}

bool non_empty(const Vec4& r) {
  return r.x < r.z && r.y < r.w;
}

// Side by side; a NaN clip side leaves the rectangle's side.
Vec4 clip_rect(const Vec4& r, const Vec4& clip) {
  const auto lo = [](float a, float c) { return std::isnan(c) ? a : std::max(a, c); };
  const auto hi = [](float a, float c) { return std::isnan(c) ? a : std::min(a, c); };
  return Vec4{lo(r.x, clip.x), lo(r.y, clip.y), hi(r.z, clip.z), hi(r.w, clip.w)};
}

struct NodeView {
  const PaintCx& px;
  const RetainedNode& node;
  const RegionNode& at;

  [[nodiscard]] const Semantics* semantics() const {
    return node.semantics ? &**node.semantics : nullptr;
  }

  // The node's clip in logical pixels; the root is unclipped.
  [[nodiscard]] Vec4 clipped(const Vec4& r) const {
    if (!node.parent) return r;
    const float s = px.metrics.scale_factor;
    return clip_rect(r, Vec4{at.clip.x / s, at.clip.y / s, at.clip.z / s, at.clip.w / s});
  }

  // The view and opacity first: they cost a comparison each, and most
  // nodes of a long list fail the view test.
  [[nodiscard]] bool live() const {
    if (!(at.opacity > kFaintestInput) || !at.in_view) return false;
    return !node_in_exit(px.tree, px.motion, px.paint, at.index) &&
           takes_input(px.tree, px.modal, at.index);
  }

  [[nodiscard]] bool selectable() const { return node.text && (*node.text)->selectable != 0; }

  // Plain text takes the pointer only over its links; a field, selectable
  // or not, over all of it, so a press beside a link still reaches it.
  [[nodiscard]] bool links_only() const {
    const Semantics* sem = semantics();
    return !selectable() && !(sem && sem->edit_field) && links_of(node) != nullptr;
  }

  // The drawn rectangle with the node's own scale taken off about its origin.
  [[nodiscard]] Vec4 unscaled() const {
    const float s = at.scale;
    if (!(std::abs(s - 1.0f) > kScaleSlack)) return at.drawn;
    const auto back = [s](float v, float o) { return o + (v - o) / s; };
    return Vec4{back(at.drawn.x, at.origin_x), back(at.drawn.y, at.origin_y),
                back(at.drawn.z, at.origin_x), back(at.drawn.w, at.origin_y)};
  }
};

std::vector<LinkSpanRect> link_spans(const NodeView& v) {
  return link_span_rects(v.px.scroll.states, v.px.metrics, v.px.tree.nodes, v.at.index, v.at.drawn,
                         v.at.scale);
}

// An element that takes dropped files needs a region for the drop
// target's search, though the pointer passes through it.
bool takes_drops(const RetainedNode& node) {
  return node.handler_slots().rare_slots().drop.has_value();
}

void record_pointer_regions(InputRegions& out, const NodeView& v) {
  if (!takes_pointer_input(v.node) && !sets_cursor(v.node) && !takes_drops(v.node)) return;
  const Vec4 region = v.clipped(v.unscaled());
  if (v.links_only()) {
    for (const LinkSpanRect& span : link_spans(v)) {
      const Vec4 r = clip_rect(span.rect, region);
      if (non_empty(r)) out.pointer_regions.push_back({v.node.node_id, r});
    }
    return;
  }
  out.pointer_regions.push_back({v.node.node_id, region});
}

void record_wheel_region(InputRegions& out, const NodeView& v, std::size_t pointer_count) {
  const Semantics* sem = v.semantics();
  // Wheel and gesture handlers make an element a wheel target too.
  const bool wheel = (out.pointer_regions.size() > pointer_count && takes_pointer_input(v.node)) ||
                     v.node.handler_slots().rare_slots().pointer_extras.has_value() ||
                     (sem != nullptr && (sem->scroll != ScrollSetting::None || sem->sticky));
  if (!wheel) return;
  const Vec4 r = v.clipped(v.at.drawn);
  if (non_empty(r)) out.wheel_regions.push_back({v.node.node_id, r});
}

// The element's own tooltip; one that shows only while its text is cut
// short counts while the text is shown elided.
void record_element_tooltip(InputRegions& out, const NodeView& v, std::size_t pointer_count) {
  if (!v.node.extras) return;
  const Extras& extras = **v.node.extras;
  if (!extras.tooltip || (extras.tooltip_when_truncated != 0 && !v.node.text_cut)) return;
  const Vec4 r = v.clipped(v.at.drawn);
  if (!non_empty(r)) return;
  out.tooltip_regions.push_back({r, v.node.node_id, pointer_count, TooltipKind::Element, 0});
  if (!out.pinned_tooltip && extras.tooltip_always != 0) out.pinned_tooltip = v.node.node_id;
}

void record_link_tooltips(InputRegions& out, const NodeView& v, std::size_t pointer_count) {
  const std::vector<TextLink>* found = links_of(v.node);
  if (found == nullptr) return;
  const std::vector<TextLink>& links = *found;
  if (std::ranges::none_of(links, [](const TextLink& l) { return l.tooltip.has_value(); })) return;
  for (const LinkSpanRect& span : link_spans(v)) {
    if (span.link >= links.size() || !links[span.link].tooltip) continue;
    const Vec4 r = v.clipped(span.rect);
    if (!non_empty(r)) continue;
    out.tooltip_regions.push_back({r, v.node.node_id, pointer_count, TooltipKind::Link,
                                   static_cast<std::uint64_t>(span.link)});
  }
}

}  // namespace

void InputRegions::clear() {
  pointer_regions.clear();
  wheel_regions.clear();
  window_regions.clear();
  tooltip_regions.clear();
  help_regions.clear();
  pinned_tooltip.reset();
}

void record_input_regions(const PaintCx& px, const RegionNode& node) {
  InputRegions& out = px.paint.regions;
  const std::size_t pointer_count = out.pointer_regions.size();
  const NodeView v{px, px.tree.nodes[node.index], node};
  if (!v.live()) return;
  record_pointer_regions(out, v);
  record_wheel_region(out, v, pointer_count);
  record_element_tooltip(out, v, pointer_count);
  record_link_tooltips(out, v, pointer_count);
}

}  // namespace tarn
