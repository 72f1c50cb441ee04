/*
 * Draws one node's decorations by working out its colours and widths first and then appending
 * records from back to front. prepare_box gathers them in a PreparedBox, which the later steps
 * read but do not change. A plain box takes one path and a box with gradients or video another; on
 * both, an inset shadow makes the box stop at its fill, so that the shadows land between fill and
 * border. The plain path can also record an opacity cycle, which refers to the box by its index in
 * the list.
 */
#include "tarn/runtime/paint/build/primitives/decorations.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/paint/build/primitives/box.h"

namespace tarn {
namespace {

// What the node's box draws, prepared before anything is pushed.
struct PreparedBox {
  BoxPaint paint;  // `fill` is the box colour with the state layer folded in
  Vec4 layer;      // the state layer at full strength
  // Encoded at full strength; the node's opacity is not in it yet.
  Vec4 background;
  bool layered = false;  // gradients or video lie between background and state layer
  // Stays false for a dashed border, which is drawn by a step of its own.
  bool border_visible = false;
  // Set by any inset shadow, even a fully transparent one that push_shadows then skips.
  bool inset = false;
};

Vec4 scaled(const Vec4& c, float k) {
  // Premultiplied colours fade by scaling all four channels, not just the alpha.
  return Vec4{c.x * k, c.y * k, c.z * k, c.w * k};
}

bool has_inset_shadow(std::span<const Shadow> shadows) {
  return std::any_of(shadows.begin(), shadows.end(), [](const Shadow& s) { return s.inset; });
}

bool is_layered(const NodeDecoration& n) {
  // A stop gradient counts only from two stops on. With a single stop and nothing else the box
  // takes the plain path, which draws no gradient.
  return n.vertical_gradient || (n.stop_gradient && n.stop_gradient->stops.size() >= 2) || n.video;
}

// On an encoded frame a channel at exactly 1 is stored as exactly the
// alpha, so a translucent white box does not pick up the encoding's
// rounding error.
Vec4 background_color(const NodeDecoration& n, bool exact_ones) {
  if (!n.fill_allowed) return {};
  Vec4 bg = srgb_encode_color(n.background, 1, n.colors.srgb_encode);
  if (!exact_ones) return bg;
  if (n.background.r == 1) bg.x = bg.w;
  if (n.background.g == 1) bg.y = bg.w;
  if (n.background.b == 1) bg.z = bg.w;
  return bg;
}

void prepare_border(const NodeDecoration& n, PreparedBox& out) {
  const BorderDecoration& b = n.border;
  const float a = n.colors.opacity;
  out.paint.opacity = a;
  // Leaving the width at 0 keeps the solid border from being drawn under the dashes. The opacity
  // is set before this return because the fill needs it too.
  if (b.dashes) return;
  out.paint.width = snap_border_width(b.width, n.device_scale, n.paint_scale);
  if (!(out.paint.width > 0)) {
    out.paint.width = 0;
    return;
  }
  out.paint.border = srgb_encode_color(b.color, a, n.colors.srgb_encode);
  if (b.bottom) {
    const Vec4 bottom = srgb_encode_color(*b.bottom, a, n.colors.srgb_encode);
    // A bottom colour that is present only because of an animation is dropped while it equals the
    // top one after encoding. The border then counts as uniform, and a bare ring can still be
    // split into bands.
    if (b.bottom_set || bottom != out.paint.border) out.paint.bottom = bottom;
  }
  // Both values travel in the record's uv, so a bottom colour rules out per-side widths.
  if (b.side_widths && !out.paint.bottom) {
    const auto snap = [&](float v) { return snap_border_width(v, n.device_scale, n.paint_scale); };
    out.paint.side_widths = Vec4{snap(b.side_widths->x), snap(b.side_widths->y),
                                 snap(b.side_widths->z), snap(b.side_widths->w)};
  }
  out.border_visible = out.paint.border.w > kVisibleAlpha ||
                       (out.paint.bottom && out.paint.bottom->w > kVisibleAlpha);
}

PreparedBox prepare_box(const NodeDecoration& n) {
  PreparedBox out;
  out.layered = is_layered(n);
  out.inset = has_inset_shadow(n.shadows);
  prepare_border(n, out);
  // Reads the width that prepare_border has just set, so the border must be prepared first. A
  // dashed border counts as width 0 here.
  const bool exact_ones = n.colors.srgb_encode && !out.layered && out.paint.width == 0 &&
                          n.background.a * n.colors.opacity < 1;
  out.background = background_color(n, exact_ones);
  out.layer = compose_state_layers(n.state_layers, n.colors.srgb_encode);
  // A layered box keeps the state layer out of its fill, because the gradients and video have to
  // go between the two.
  out.paint.fill = out.layered ? scaled(out.background, n.colors.opacity)
                               : box_color(out.layer, out.background, n.colors.opacity);
  return out;
}

void push_fill_only(DisplayList& list, const PaintBox& box, const Vec4& fill, float strength) {
  if (!(fill.w > kVisibleAlpha)) return;
  Instance r;
  r.rect = box.rect;
  r.radii = box.radii;
  r.fill = fill;
  r.params = Vec4{0, 0, 0, strength};
  r.clip = box.clip;
  r.fade = box.fade;
  list.instances.push_back(r);
}

bool cycle_values_fit(const CycleCandidate& c, float background_alpha) {
  // Every keyframe must leave the fill visible, since the record is pushed once and then only
  // recoloured. The comparisons are false for NaN, and an empty list passes.
  return std::all_of(c.keyframes.begin(), c.keyframes.end(), [&](const CycleKeyframe& k) {
    return std::isfinite(k.value) && k.value > 0.001f && k.value <= 1 &&
           k.value * background_alpha > kVisibleAlpha;
  });
}

// The box's repeating opacity cycle, when the box is nothing but a plain
// fill that a frame without a paint pass can recolour in place.
void record_cycle(DisplayList& list, PaintCycleState& cycle, const NodeDecoration& n,
                  const PreparedBox& box) {
  // A state layer, border or effect would make the box more than one recolourable fill.
  if (!n.cycle || box.layer != Vec4{} || box.paint.width != 0 || n.effect) return;
  // An outer shadow pushed for this node has already moved the list on, and then the cycle is not
  // recorded.
  if (list.instances.size() != cycle.node_first_instance) return;
  if (!cycle_values_fit(*n.cycle, box.background.w)) return;
  // The instance index is that of the record push_box is about to append. The strength divides the
  // loop's current value out of the opacity: 0.4 at a sample of 0.5 gives 0.8, which each keyframe
  // value can then scale.
  cycle.push_cycle(CycleRecord{.keyframes = n.cycle->keyframes,
                               .period = n.cycle->period,
                               .phase = n.cycle->phase,
                               .node = n.cycle->node,
                               .instance = list.instances.size(),
                               .base_color = box.background,
                               .rect = n.box.rect,
                               .strength = n.colors.opacity / n.cycle->sample});
}

void push_plain_box(DisplayList& list, PaintCycleState& cycle, const NodeDecoration& n,
                    const PreparedBox& box) {
  // The border is left to paint_decorations, which draws it once the inset shadows are down.
  if (box.inset) {
    push_box_fill(list, n.box, box.paint);
    return;
  }
  if (!(box.paint.fill.w > kVisibleAlpha) && !box.border_visible) return;
  // Has to run right before push_box, because it stores the current list size as the index of the
  // box. With no border and a visible fill, push_box appends exactly one record there.
  record_cycle(list, cycle, n, box);
  push_box(list, n.box, box.paint);
}

void push_layered_box(DisplayList& list, const NodeDecoration& n, const PreparedBox& box) {
  const float a = n.colors.opacity;
  // Drawn apart at opacity 0.5, an opaque background and an opaque gradient would together cover
  // 0.75 of what lies below. The background is therefore handed to the gradient call at full
  // strength and gets no record of its own.
  const bool carried = a < 1 && n.background.a >= 1 && n.fill_allowed && n.vertical_gradient;
  if (!carried) push_fill_only(list, n.box, box.paint.fill, 1);
  if (n.vertical_gradient) {
    push_vertical_gradient(list, n.box, (*n.vertical_gradient)[0], (*n.vertical_gradient)[1],
                           carried ? std::optional<Vec4>(box.background) : std::nullopt, n.colors);
  }
  if (n.stop_gradient) {
    push_stop_gradient(list, n.box, n.stop_gradient->geometry, n.stop_gradient->stops,
                       n.device_scale * n.paint_scale, n.colors);
  }
  if (n.video) push_video_entry(list, *n.video, n.box.clip, n.fade, a);
  // The state layer was left out of the fill, so the node's opacity is applied to it here.
  const Vec4 layer = scaled(box.layer, a);
  if (box.inset) {
    push_fill_only(list, n.box, layer, a);
    return;
  }
  // The background is already down, so the state layer takes the place of the fill in this record.
  // With no state layer the fill is empty and a uniform border can be split as a bare ring.
  if (layer.w > kVisibleAlpha || box.border_visible) {
    BoxPaint paint = box.paint;
    paint.fill = layer;
    push_box(list, n.box, paint);
  }
}

Vec4 inner_border_widths(const PreparedBox& box) {
  // All-zero side widths stand for a uniform border, so the single width is repeated for all four
  // sides. A dashed border gives 0 throughout.
  if (box.paint.side_widths != Vec4{}) return box.paint.side_widths;
  const float w = box.paint.width;
  return Vec4{w, w, w, w};
}

void push_shadows(DisplayList& list, const NodeDecoration& n, bool inset, const PreparedBox& box) {
  const ShadowContext cx = node_shadow_context(n);
  for (const Shadow& s : n.shadows) {
    // Each call draws one kind and passes over the other, keeping the list order within the kind.
    if (s.inset != inset || !(s.color.a > 0)) continue;
    if (inset) {
      push_inset_shadow(list.instances, s, cx, inner_border_widths(box));
    } else {
      push_shadow(list.instances, s, std::nullopt, cx);
    }
  }
}

void push_dashed_border(DisplayList& list, const NodeDecoration& n) {
  const BorderDecoration& b = n.border;
  // Snapped again from the border itself, because prepare_border leaves the prepared width at 0
  // for dashes.
  const float w = snap_border_width(b.width, n.device_scale, n.paint_scale);
  if (!(w > 0)) return;
  const float a = n.colors.opacity;
  const bool visible =
      b.color.a * a > kVisibleAlpha || (b.bottom && b.bottom->a * a > kVisibleAlpha);
  if (!visible) return;
  list.instances.push_back(dashed_border_record(n.box, w, *b.dashes, b.color,
                                                b.bottom_set ? b.bottom : std::nullopt,
                                                n.device_scale * n.paint_scale, n.colors));
}

}  // namespace

ShadowContext node_shadow_context(const NodeDecoration& n) {
  const Vec4& r = n.box.radii;
  const Vec4 magnitudes{std::abs(r.x), std::abs(r.y), std::abs(r.z), std::abs(r.w)};
  const bool continuous = r.x < 0 || r.y < 0 || r.z < 0 || r.w < 0;
  const float bg = n.background.a;
  const float a = n.colors.opacity;
  const float largest = std::max({magnitudes.x, magnitudes.y, magnitudes.z, magnitudes.w});
  // The radius is held to half the shorter side: 30 on a 100 by 40 box becomes 20, and is passed
  // on as -20 if any corner is continuous.
  const float own_radius =
      std::max(0.0f, std::min(largest, std::min(n.box.rect.z, n.box.rect.w) / 2));
  // A background alpha of 0 makes no hole by itself, while an opaque background does once the
  // node's opacity drops below 1. Bands need the box to hide what is under it completely, so both
  // values must be at least 1 and nothing may be layered. The blur scale leaves out the paint
  // scale: with device scale 2 and paint scale 1.5, `scale` is 3 and `blur_scale` is 2.
  return ShadowContext{
      .hole = n.shadow_hole.has_value() || (bg > 0 && bg < 1) || (bg >= 1 && a < 1),
      .hole_radius = n.shadow_hole.value_or(continuous ? -own_radius : own_radius),
      .rect = n.box.rect,
      .radii = magnitudes,
      .signed_radii = r,
      .scale = n.device_scale * n.paint_scale,
      .blur_scale = n.device_scale,
      .opacity = a,
      .clip = n.box.clip,
      .fade = n.fade,
      .srgb_encode = n.colors.srgb_encode,
      .bands = bg >= 1 && a >= 1 && !is_layered(n),
  };
}

std::optional<PushedEffectSlot> paint_decorations(DisplayList& list, PaintCycleState& cycle,
                                                  const NodeDecoration& n) {
  const PreparedBox box = prepare_box(n);
  // Outer shadows come first so that the box covers them.
  push_shadows(list, n, false, box);
  if (box.layered) {
    push_layered_box(list, n, box);
  } else {
    push_plain_box(list, cycle, n, box);
  }
  push_shadows(list, n, true, box);
  // Without an inset shadow the box has already drawn its border, and a second one would double a
  // translucent edge.
  if (box.inset && box.paint.width > 0) push_box_border(list, n.box, box.paint);
  if (n.border.dashes) push_dashed_border(list, n);
  std::optional<PushedEffectSlot> slot;
  if (n.effect)
    slot =
        push_effect_slot(list, *n.effect, n.box, n.device_scale * n.paint_scale, n.colors.opacity);
  // Pushed last, so the ring lies over the effect and everything else of the node.
  if (n.ring) push_ring(list, n.box, *n.ring, n.device_scale, n.paint_scale, n.colors);
  return slot;
}

}  // namespace tarn
