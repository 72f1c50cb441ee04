/*
 * Turns the distance content runs past a scroll container's edges into fade widths and a widened
 * clip. scroll_edge_fades starts from the caller's base fades and clip, takes four distances from
 * the container's ScrollState, and replaces an edge's fade with what edge_fade_width returns. The
 * clip then moves out by width times start opacity, which makes room for the early part of the
 * ramp. Curved and inverted profiles travel inside the width itself, as an added mark and as a
 * negative sign.
 */
#include "tarn/runtime/scroll/edge_fades.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

namespace {

constexpr float kHalfMax = 65504.0f;

// The opacity at the start of a fade that deepens with `t`.
float start_opacity(const EdgeFadeSpec& spec, float t) {
  const float g = 1.0f - t;
  if (spec.kind == EdgeFadeSpec::Kind::Curve) {
    std::array<std::array<float, 2>, 5> points = {std::array<float, 2>{0.0f, 0.0f},
                                                  spec.curve[0],
                                                  spec.curve[1],
                                                  spec.curve[2],
                                                  {1.0f, 1.0f}};
    // The ends (0, 0) and (1, 1) stay put and the three points between go in x order, because the
    // loop below takes the first segment whose right end reaches g.
    std::sort(points.begin() + 1, points.end() - 1);
    float h = 1.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const auto& [x0, y0] = points[i - 1];
      const auto& [x1, y1] = points[i];
      if (g > x1) continue;
      h = x1 - x0 < 1e-6f ? y1 : y0 + (y1 - y0) * (g - x0) / (x1 - x0);
      break;
    }
    // The cap keeps 1 - h at about 0.005 or more, so the division in edge_fade_width stays finite.
    return std::clamp(h, 0.0f, 0.995f);
  }
  if (spec.inverted) return std::min(g, 0.995f);
  // The inverse of smoothstep, applied to g.
  const float inverse =
      0.5f + std::sin(std::asin(std::clamp(2.0f * t - 1.0f, -1.0f, 1.0f)) / -3.0f);
  return std::min(0.995f, std::max(0.0f, inverse));
}

float marked(const EdgeFadeSpec& spec, float width) {
  // Plain widths stop at kHalfMax, 65504, well below the mark, so size alone tells a curved width.
  // Zero stays zero and means no fade.
  if (spec.kind == EdgeFadeSpec::Kind::Curve) return width > 0.0f ? width + kCurveFadeMark : 0.0f;
  return spec.inverted ? -width : width;
}

}  // namespace

EdgeFadeWidth edge_fade_width(const EdgeFadeSpec& spec, float length, double distance,
                              float paint_scale) {
  const float e = std::min(std::max(length, 0.0f), kHalfMax);
  if (spec.hard) {
    const float w =
        std::min({paint_scale * static_cast<float>(std::max(distance, 0.0)), e, kHalfMax});
    if (!(w > 0.0f)) return {};
    return {marked(spec, w), 0.0f};
  }
  const float ramp = spec.ramp > 0.0f ? spec.ramp : 15.0f;
  const float t = std::clamp(static_cast<float>(distance) / ramp, 0.0f, 1.0f);
  if (e <= 0.0f || t <= 0.0f) return {};
  const float h = t >= 1.0f - 0x1p-25f ? 0.0f : start_opacity(spec, t);
  // Lengthening the ramp by 1 / (1 - h) leaves e of it inside the edge. Inverted, with a ramp of
  // 15, a distance of 3 and e = 20: t = 0.2, h = 0.8, width = 100, and scroll_edge_fades moves the
  // clip out by 80.
  const float width = std::min(e / (1.0f - h), kHalfMax);
  return {marked(spec, width), h};
}

EdgeFadesResult scroll_edge_fades(const ScrollTable& table, const RetainedNode& node,
                                  const std::array<float, 4>& base_fades,
                                  const std::array<float, 4>& clip, float paint_scale,
                                  bool override_offset, double offset) {
  EdgeFadesResult out{{}, clip};
  for (int k = 0; k < 4; ++k)
    out.fades[k] = std::clamp(base_fades[k] * paint_scale, -kHalfMax, kHalfMax);
  const ScrollState* state = table.find(node.node_id);
  if (!state || !node.semantics) return out;
  const Semantics& s = **node.semantics;
  const EdgeFades& f = s.edge_fades;
  if (!(f.length > 0.0f) || s.scroll == ScrollSetting::None) return out;

  const double top = (override_offset ? offset : state->y) + state->y_displacement;
  // With an overridden offset the bottom distance is zero, which gives no bottom fade.
  const double bottom = override_offset ? 0.0 : state->y_max - top;
  double left = state->x;
  double right = state->x_max - state->x;
  if (state->x_reversed) std::swap(left, right);

  const EdgeFadeSpec& trailing =
      f.trailing.kind != EdgeFadeSpec::Kind::Unset ? f.trailing : f.leading;
  struct Edge {
    int index;  // into left, top, right, bottom
    double distance;
    const EdgeFadeSpec* spec;
    bool vertical;
    bool leading;
  };
  const Edge edges[] = {{1, top, &f.leading, true, true},
                        {3, bottom, &trailing, true, false},
                        {0, left, &f.leading, false, true},
                        {2, right, &trailing, false, false}};
  for (const Edge& edge : edges) {
    if (edge.vertical ? f.axes == FadeAxes::Horizontal : f.axes == FadeAxes::Vertical) continue;
    if (f.trailing_only && edge.leading) continue;
    const EdgeFadeWidth fade =
        edge_fade_width(*edge.spec, edge.spec->length * paint_scale, edge.distance, paint_scale);
    // A visited edge loses its base fade even when the new width is zero; edges skipped above keep
    // theirs.
    out.fades[edge.index] = fade.width;
    float w = std::abs(fade.width);
    if (w > kCurveFadeMark) w -= kCurveFadeMark;
    const float grow = w * fade.start_opacity;
    out.clip[edge.index] += edge.leading ? -grow : grow;
  }
  return out;
}

EdgeFadeWidth sticky_edge_fade(const EdgeFades& fades, float length, double distance,
                               float paint_scale) {
  return edge_fade_width(fades.leading, length, distance, paint_scale);
}

}  // namespace tarn
