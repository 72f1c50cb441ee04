/*
 * Scans a flat list of instance records once and builds a layer scope, with the region it covers,
 * for each bracketed group. Opening a scope reads its settings from the record and takes limits
 * from the parent: clip, visible area, blur margin and presence. Records inside then grow the
 * bounds of the innermost open scope, and closing it limits those bounds and merges them into the
 * parent's. Inner scopes close first, so a parent has its children's regions before its own is
 * worked out.
 */
#include "tarn/render/layers.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"

namespace tarn::render {
namespace {

// Minimum and maximum take the other operand when one is NaN.
float lo(float a, float b) {
  return std::fmin(a, b);
}
float hi(float a, float b) {
  return std::fmax(a, b);
}

// Two rectangles that do not meet give inverted edges, so the result must pass empty_edges before
// it is merged into bounds.
Vec4 intersect(const Vec4& a, const Vec4& b) {
  return {hi(a.x, b.x), hi(a.y, b.y), lo(a.z, b.z), lo(a.w, b.w)};
}

// The negated comparisons make a NaN edge count as empty, along with zero and inverted extents.
bool empty_edges(const Vec4& e) {
  return !(e.x < e.z) || !(e.y < e.w);
}

Vec4 widened(const Vec4& e, float by) {
  return {e.x - by, e.y - by, e.z + by, e.w + by};
}

Vec4 merged(const Vec4& a, const Vec4& b) {
  return {lo(a.x, b.x), lo(a.y, b.y), hi(a.z, b.z), hi(a.w, b.w)};
}

// A key word carried by four floats of 16 bits each.
std::uint64_t key_word(const Vec4& v) {
  // Zero, negatives and NaN give 0, fractions are cut off, and 65537 keeps its low 16 bits, giving
  // 1. The upper limit is tested before the cast because converting a float beyond the integer's
  // range is undefined.
  auto piece = [](float f) -> std::uint64_t {
    if (!(f > 0.0f)) return 0;
    if (f >= 4294967295.0f) return 0xFFFF;
    return static_cast<std::uint64_t>(f) & 0xFFFF;
  };
  // x fills the lowest 16 bits: (1, 2, 0, 0) becomes 0x20001.
  return piece(v.x) | piece(v.y) << 16 | piece(v.z) << 32 | piece(v.w) << 48;
}

float blur_reach(float sigma) {
  return std::ceil(3.0f * sigma);
}

void open_scope(std::vector<LayerScope>& scopes, const std::vector<std::uint32_t>& stack,
                const Instance& record, std::uint32_t at, std::uint32_t width,
                std::uint32_t height) {
  LayerScope scope;
  // Points into the vector, so the new scope is appended last; growing the vector earlier could
  // leave this pointer dangling.
  const LayerScope* parent = stack.empty() ? nullptr : &scopes[stack.back()];
  scope.has_parent = parent != nullptr;
  scope.parent = parent ? stack.back() : 0;
  scope.opacity = std::clamp(record.fill.w, 0.0f, 1.0f);
  scope.sigma = std::clamp(record.params.z, 0.0f, 64.0f);
  // Margins add up through nested blurs: sigma 1.5 reaches ceil(4.5) = 5, which inside a parent
  // with margin 6 makes 11.
  scope.margin = blur_reach(scope.sigma) + (parent ? parent->margin : 0.0f);
  scope.cached = record.params.w == 1.0f;
  // The radii field holds half of a cached scope's key and any other scope's hole, so a cached
  // scope keeps the default hole.
  if (scope.cached) {
    scope.key_a = key_word(record.radii);
    scope.key_b = key_word(record.uv);
  } else {
    scope.hole = record.radii;
  }
  scope.turned = record.border.y != 0.0f;
  scope.angle = record.border.y;
  scope.pivot_x = record.border.z;
  scope.pivot_y = record.border.w;
  scope.plus_lighter = record.params.x == 1.0f;
  scope.clip = record.clip;
  scope.fade = record.fade;
  if (scope.opacity == 0.0f) {
    scope.presence = LayerPresence::Hidden;
  } else if (parent && parent->presence != LayerPresence::Drawn) {
    scope.presence = parent->presence;
  }
  // The parent's blur draws in pixels from beyond its clip, so the child's limit is widened by
  // that reach.
  if (parent && !parent->has_visible) {
    scope.inherited_clip =
        widened(intersect(parent->clip, parent->inherited_clip), blur_reach(parent->sigma));
  }
  const Vec4 frame{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  // Once a scope is turned, the scopes nested in it carry a visible rectangle too, and the
  // inherited clip is no longer passed down.
  if (scope.turned || (parent && parent->has_visible)) {
    const Vec4 within = !parent               ? frame
                        : parent->has_visible ? parent->visible_rect
                                              : widened(frame, parent->margin);
    Vec4 visible = intersect(record.clip, within);
    // Turning by the negative angle takes the visible area from the parent's space into the
    // scope's own unturned space.
    if (scope.turned && !empty_edges(visible))
      visible = rotated_rect_bounds(visible, -scope.angle, scope.pivot_x, scope.pivot_y);
    scope.visible_rect = visible;
    scope.has_visible = true;
  }
  scope.bounds = {record.rect.x, record.rect.y, record.rect.x + record.rect.z,
                  record.rect.y + record.rect.w};
  scope.start = at;
  scopes.push_back(scope);
}

void close_scope(std::vector<LayerScope>& scopes, std::uint32_t index, std::uint32_t at,
                 std::uint32_t width, std::uint32_t height) {
  LayerScope& scope = scopes[index];
  scope.end = at;
  const float m = blur_reach(scope.sigma);
  const float big = scope.margin;
  const Vec4& b = scope.bounds;
  Vec4 region;
  // Edges are rounded outward to whole pixels. With sigma 1 the reach is 3, so bounds from 10.5 to
  // 20 become 7 to 23 where nothing else limits them.
  if (scope.has_visible) {
    const Vec4& v = scope.visible_rect;
    region = {std::floor(hi(b.x - m, v.x - m)), std::floor(hi(b.y - m, v.y - m)),
              std::ceil(lo(b.z + m, v.z + m)), std::ceil(lo(b.w + m, v.w + m))};
  } else {
    const Vec4 c = intersect(scope.clip, scope.inherited_clip);
    region = {std::floor(hi(-big, hi(b.x - m, c.x - m))),
              std::floor(hi(-big, hi(b.y - m, c.y - m))),
              std::ceil(lo(static_cast<float>(width) + big, lo(b.z + m, c.z + m))),
              std::ceil(lo(static_cast<float>(height) + big, lo(b.w + m, c.w + m)))};
  }
  scope.visible_region = region;
  // A cached scope is hidden by its limited region but keeps its whole rectangle as bounds, so the
  // kept content does not depend on what shows this frame.
  if (scope.cached) {
    if (empty_edges(region)) scope.presence = LayerPresence::Hidden;
    region = {std::floor(b.x), std::floor(b.y), std::ceil(b.z), std::ceil(b.w)};
  }
  scope.bounds = region;
  if (!scope.has_parent || empty_edges(region)) return;
  LayerScope& parent = scopes[scope.parent];
  // A cached parent's bounds stay those of its own record, whatever its children cover.
  if (parent.cached) return;
  const Vec4 reach = scope.turned
                         ? rotated_rect_bounds(region, scope.angle, scope.pivot_x, scope.pivot_y)
                         : region;
  parent.bounds = merged(parent.bounds, reach);
}

// What a record covers, by its kind's reach beyond its rect.
Vec4 drawn_bounds(const Instance& record) {
  const std::optional<InstanceKind> kind = kind_of(record);
  const Vec4& r = record.rect;
  if (kind == InstanceKind::Glyph) {
    if (record.params.x != 0.0f) return rotated_rect_bounds_centered(r, record.params.x);
    return {r.x, r.y, r.x + r.z, r.y + r.w};
  }
  float grow = 1.0f;
  if (kind == InstanceKind::Box || kind == InstanceKind::VerticalGradient ||
      kind == InstanceKind::DashedBorder || kind == InstanceKind::GradientStop)
    grow = 2.0f * record.params.z + 1.0f;
  else if (kind == InstanceKind::Shadow)
    grow = 3.0f * record.params.z + 1.0f;
  else if (kind == InstanceKind::Effect)
    grow = record.params.z + 1.0f;
  Vec4 e{r.x - grow, r.y - grow, r.x + r.z + grow, r.y + r.w + grow};
  // A negative uv.z switches on a limit relative to the rect and also holds the right edge
  // negated: with r.x 100 and uv.z -40 the right edge is at most 140. The outer hi keeps the
  // maximum from falling below the minimum.
  if ((kind == InstanceKind::Box || kind == InstanceKind::Shadow) && record.uv.z < 0.0f) {
    e.x = hi(e.x, r.x + record.uv.x);
    e.y = hi(e.y, r.y + record.uv.y);
    e.z = hi(lo(e.z, r.x - record.uv.z), e.x);
    e.w = hi(lo(e.w, r.y + record.uv.w), e.y);
  }
  return e;
}

}  // namespace

void scan_layer_scopes(std::span<const Instance> instances, std::uint32_t width,
                       std::uint32_t height, std::vector<LayerScope>& scopes) {
  std::vector<std::uint32_t> stack;
  scan_layer_scopes(instances, width, height, scopes, stack);
}

void scan_layer_scopes(std::span<const Instance> instances, std::uint32_t width,
                       std::uint32_t height, std::vector<LayerScope>& scopes,
                       std::vector<std::uint32_t>& stack) {
  scopes.clear();
  stack.clear();
  for (std::uint32_t i = 0; i < instances.size(); ++i) {
    const Instance& record = instances[i];
    const std::optional<InstanceKind> kind = kind_of(record);
    if (kind == InstanceKind::Layer) {
      open_scope(scopes, stack, record, i, width, height);
      stack.push_back(static_cast<std::uint32_t>(scopes.size() - 1));
    } else if (kind == InstanceKind::ScopeEnd) {
      if (stack.empty()) base::fatal("unbalanced layer end");
      close_scope(scopes, stack.back(), i, width, height);
      stack.pop_back();
    } else if (!stack.empty() && !scopes[stack.back()].cached) {
      // Content of a cached scope is passed over, as its bounds come from its record.
      const Vec4 covered = intersect(drawn_bounds(record), record.clip);
      LayerScope& scope = scopes[stack.back()];
      if (!empty_edges(covered)) scope.bounds = merged(scope.bounds, covered);
    }
  }
  if (!stack.empty()) base::fatal("unclosed layer scope");
}

bool layer_needs_target(const LayerScope& scope, const LayerScope* parent) {
  const Vec4& c = scope.clip;
  const bool unbounded = c == kUnboundedClip;
  return scope.cached || scope.opacity != 1.0f || scope.plus_lighter ||
         (parent && parent->plus_lighter) || scope.sigma != 0.0f || scope.fade.w != 0 ||
         !unbounded || scope.turned || scope.hole.w != 0.0f;
}

}  // namespace tarn::render
