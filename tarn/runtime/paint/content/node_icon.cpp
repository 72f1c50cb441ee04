/*
 * Paints a node's icon in place of its text, by one of three routes chosen from the kind the text
 * context reports. A coloured icon becomes an image atlas instance, an animated one pushes its
 * current frame, and the rest, along with animated icons that push no frame, are drawn as a still
 * glyph quad. Colour, rotation and geometry are worked out first and shared by the routes, and the
 * results are appended to the display list in the paint state.
 */
#include "tarn/runtime/paint/content/node_icon.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/image_atlas.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn-text/icon_slots.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/build/primitives/icon.h"
#include "tarn/runtime/paint/content/content_color.h"
#include "tarn/runtime/paint/content/content_cx.h"
#include "tarn/runtime/paint/content/icon_geometry.h"
#include "tarn/runtime/paint/content/placement.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// The motion channel that turns a node's icon.
constexpr std::uint16_t kIconRotationChannel = 88;

// The values must match the numbers icon_kind gives, since icon_class casts one straight to the
// other.
enum class IconClass : std::uint8_t { Mask = 0, Animated = 1, FullColor = 2 };

// A turning loop adds its angle to the icon's own rotation, which motion
// replaces while it animates it.
float icon_rotation(const Scene& scene, std::uint64_t node_id, const ElVisual& visual,
                    const ContentPaintCx& cx) {
  const float spin = cx.spin_on ? cx.spin_angle : 0.0f;
  // A channel that exists but yields no value falls through to the icon's own rotation. With a
  // spin of 0.5, a channel value of 0.2 gives 0.7 whatever the visual record holds.
  if (scene.has_channel(node_id, kIconRotationChannel)) {
    if (const auto value = scene.value(node_id, kIconRotationChannel)) return spin + (*value)[0];
  }
  return spin + visual.icon_rotation;
}

// A tint wins over the text's colour, and white is the last resort. The result is only the input
// to content_color, which gives the colour that is drawn.
Color icon_base_color(const RetainedNode& node, const ElVisual& visual) {
  if (visual.tint) return *visual.tint;
  if (node.text) return (*node.text)->color;
  return kWhite;
}

// The icon is square: the smaller side of cx.icon_size sets its size, so 24 by 16 gives 16.
IconGeometry icon_geometry(const PaintCx& px, const ContentPaintCx& cx, float rotation,
                           bool full_color) {
  return content_icon_geometry({
      .box_min = cx.box_min,
      .box_max = cx.box_max,
      .content_min = cx.content_min,
      .content_max = cx.content_max,
      .motion_offset = cx.motion_offset,
      .icon_size = std::min(cx.icon_size[0], cx.icon_size[1]),
      .device_scale = px.metrics.scale_factor,
      .node_scale = cx.scale,
      .raster_scale = content_raster_scale(cx),
      .frame_scaled = cx.frame_scaled,
      .follows_node_scale = cx.raster_mode == RasterMode::FollowScale,
      .moving = cx.moving,
      .full_color = full_color,
      .rotation = rotation,
  });
}

// A coloured icon is a picture in its own colours: drawn from the image
// atlas, its opacity carried in the record's alpha.
void push_full_color_icon(const PaintCx& px, const ElVisual& visual, const IconGeometry& at,
                          const Color& color, const ContentPaintCx& cx) {
  // A missing atlas, picture or atlas slot ends the draw quietly. paint_node_icon still reports
  // the icon as handled, so the text does not take its place.
  if (px.paint.images == nullptr) return;
  const LiveImage* picture = tinted_icon_image(
      *px.text, *visual.icon, static_cast<std::int32_t>(at.raster_size),
      SpanColor{color.r, color.g, color.b, color.a}, visual.icon_single_color != 0);
  if (picture == nullptr) return;
  const std::optional<ImagePlacement> slot =
      place_image_in_atlas(*px.paint.images, *picture, at.size, at.size, false, 0.0);
  if (!slot) return;
  Instance r;
  r.rect = Vec4{at.x, at.y, at.size, at.size};
  // Only the alpha carries anything: an opacity of 0.5 and a colour alpha of 0.8 give 0.4. The
  // colour itself was already handed to tinted_icon_image.
  r.fill = Vec4{0, 0, 0, cx.opacity * color.a};
  r.params = Vec4{static_cast<float>(slot->page), 7, slot->premultiplied ? 1.0f : 0.0f, 1};
  r.uv = Vec4{static_cast<float>(slot->x), static_cast<float>(slot->y),
              static_cast<float>(slot->width), static_cast<float>(slot->height)};
  r.clip = cx.clip;
  r.fade = pack_clip_fade(cx.clip_fade, cx.clip);
  px.paint.display_list.instances.push_back(r);
}

IconClass icon_class(TextContext& text, const ElVisual& visual) {
  return static_cast<IconClass>(text.icon_kind(*visual.icon));
}

// An icon is drawn about its box's centre and no wider than the box, at
// any turn: one whose box, grown by half its width and height, misses the
// clip draws nothing.
bool misses_clip(const ContentPaintCx& cx) {
  // Half a box of margin covers any turn: a square turned by 45 degrees reaches about 0.71 of its
  // side from the centre, and a whole side is allowed here, plus one pixel. A box from 100 to 120
  // has rx = 11, so a clip whose right edge is at 89 or less drops it.
  const float rx = (cx.box_max[0] - cx.box_min[0]) / 2 + 1.0f;
  const float ry = (cx.box_max[1] - cx.box_min[1]) / 2 + 1.0f;
  const Vec4& c = cx.clip;
  return cx.box_max[0] + rx <= c.x || cx.box_min[0] - rx >= c.z || cx.box_max[1] + ry <= c.y ||
         cx.box_min[1] - ry >= c.w;
}

}  // namespace

// The node must have a visual record with an icon, because both are dereferenced here without a
// test; paint_node_icon tests them before it calls this.
bool icon_draws_nothing(const PaintCx& px, const RetainedNode& node, const ContentPaintCx& cx) {
  if (!px.text) return true;
  // An animated icon steps its frames while it is drawn at all.
  return misses_clip(cx) && icon_class(*px.text, **node.visual) != IconClass::Animated;
}

bool paint_node_icon(const PaintCx& px, const RetainedNode& node, const ContentPaintCx& cx) {
  if (!node.visual || (*node.visual)->icon == nullptr) return false;
  // True although nothing was drawn: the node still has an icon, so the caller must not fall back
  // to its text.
  if (icon_draws_nothing(px, node, cx)) return true;
  const ElVisual& visual = **node.visual;
  const Color color =
      content_color(px.motion.scene, node.node_id, icon_base_color(node, visual), std::nullopt, cx);
  const IconClass kind = icon_class(*px.text, visual);
  const float rotation = icon_rotation(px.motion.scene, node.node_id, visual, cx);
  const IconGeometry at = icon_geometry(px, cx, rotation, kind == IconClass::FullColor);
  if (kind == IconClass::FullColor) {
    push_full_color_icon(px, visual, at, color, cx);
    return true;
  }
  // Built once for both routes below: the animated one takes it whole, and the still one reads its
  // sizes, mirror flag and placement.
  IconDraw draw{
      .icon = visual.icon,
      .pixel_size = at.raster_size,
      .exact_size = static_cast<float>(at.raster_size),
      .mirror = visual.icon_mirror != 0,
      .placement = {.x = at.x,
                    .y = at.y,
                    .size = at.size,
                    .angle = rotation,
                    .tint = color,
                    .clip = cx.clip,
                    .fade = pack_clip_fade(cx.clip_fade, cx.clip)},
      .node_key = node.node_id,
      .frame_time = px.motion.clock,
      .visibility = cx.opacity,
  };
  const PaintColors colors{cx.opacity, px.paint.srgb_colors == SrgbColors::On};
  // Reduced motion shows an animated icon as its still mask.
  if (kind == IconClass::Animated && px.motion.reduced_motion == 0 && at.size > 0.0001f &&
      push_animated_icon(*px.text, px.paint.icons, px.paint.display_list, draw, colors)) {
    return true;
  }
  // Animated icons also get here, under reduced motion, at a size near zero or when
  // push_animated_icon returns false, and are then drawn as a still glyph.
  const std::optional<GlyphQuad> slot =
      px.text->icon_slot(*visual.icon, draw.pixel_size, draw.exact_size, at.x, at.y, draw.mirror);
  if (!slot) return true;
  // Null when the paint state holds no filtered list; otherwise this points at that list itself,
  // not at a copy.
  std::vector<FilteredSlot>* filtered =
      px.paint.icons.filtered ? &*px.paint.icons.filtered : nullptr;
  push_icon_quad(px.paint.display_list, *slot, draw.placement, colors, filtered);
  return true;
}

}  // namespace tarn
