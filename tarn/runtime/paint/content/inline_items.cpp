/*
 * Finds where a layout left room for inline items and draws the pictures among them.
 * placed_inline_items matches spans to layout boxes and converts those to device pixels;
 * push_inline_image then takes one placed item and appends its record, or nothing while the
 * picture has no size or no atlas slot. Icons are placed here but not drawn here.
 */
#include "tarn/runtime/paint/content/inline_items.h"

#include <algorithm>
#include <cmath>

#include "tarn-core/image.h"

namespace tarn {
namespace {

// The line breaker's opening box of an inline item: bit 62 set, the low
// bit clear (the closing box sets it).
constexpr std::uint64_t kItemBox = std::uint64_t{1} << 62;

bool opens_item(const textlayout::InlineBox& box) {
  return (box.id & kItemBox) != 0 && (box.id & 1) == 0;
}

// The picture fitted into `box` keeping its aspect ratio, centred.
Vec4 fitted_picture(const Vec4& box, std::uint32_t width, std::uint32_t height) {
  // A 100 by 50 picture in a 40 by 40 box gets k = 0.4, so it is 40 by 20 and sits 10 down. Both
  // sizes must be nonzero, which push_inline_image checks first.
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const float k = std::min(box.z / w, box.w / h);
  return {box.x + (box.z - w * k) / 2, box.y + (box.w - h * k) / 2, w * k, h * k};
}

}  // namespace

std::optional<Vec4> inline_box_at(const textlayout::Layout& layout, std::uint32_t start) {
  for (const textlayout::Line& line : layout.lines) {
    for (std::uint32_t i = line.items.start; i < line.items.end; ++i) {
      const textlayout::LineItem& item = layout.line_items[i];
      if (item.kind != textlayout::LineItem::Kind::InlineBox) continue;
      const textlayout::InlineBox& box = layout.inline_boxes[item.index];
      if (!opens_item(box) || box.index != start) continue;
      // A positive offset lowers the box: height 20 with offset 4 puts its top 16 above the
      // baseline.
      const float below = box.vertical_offset.value_or(0.0f);
      return Vec4{line.offset + line.indent + item.x, line.metrics.baseline - (box.height - below),
                  box.width, box.height};
    }
  }
  return std::nullopt;
}

std::vector<PlacedInlineItem> placed_inline_items(std::span<const InlineSpan> spans,
                                                  const InlineItemText& text,
                                                  const InlineItemPlace& place) {
  std::vector<PlacedInlineItem> out;
  const textlayout::Layout& layout = *text.layout;
  const std::uint32_t end_byte = text.first_byte + static_cast<std::uint32_t>(layout.text.size());
  for (const InlineSpan& span : spans) {
    if (!span.payload || (!span.payload->image && span.payload->icon == nullptr)) continue;
    // Half-open, so a piece of 50 bytes from byte 100 takes starts 100 to 149. It also keeps the
    // subtraction below from wrapping.
    if (span.start < text.first_byte || span.start >= end_byte) continue;
    const std::optional<Vec4> laid = inline_box_at(layout, span.start - text.first_byte);
    if (!laid) continue;
    // The result points into `spans`, whose storage must outlive it. The shift is added after
    // scaling, so it is in device pixels already.
    out.push_back({&span,
                   Vec4{place.x + laid->x * place.scale + place.shift[0],
                        place.y + (text.top + laid->y) * place.scale + place.shift[1],
                        laid->z * place.scale, laid->w * place.scale},
                   place.scale});
  }
  return out;
}

void push_inline_image(DisplayList& list, ImageAtlas& atlas, const PlacedInlineItem& item,
                       const InlineImageStyle& style) {
  // The span must carry a picture: placed_inline_items also returns items with only an icon, and
  // the caller has to sort those out.
  const InlineImage& image = *item.span->payload->image;
  const LiveImageState& picture = frame_picture(atlas, image.picture);
  if (picture.width == 0 || picture.height == 0) return;  // not decoded yet
  const float grow = image.frame > 0.0f ? image.frame * style.device_scale : 0.0f;
  const Vec4 box{item.box.x - grow, item.box.y - grow, item.box.z + 2 * grow,
                 item.box.w + 2 * grow};
  if (!(box.z > 0.0f) || !(box.w > 0.0f)) return;
  const Vec4 rect = fitted_picture(box, picture.width, picture.height);
  // Asked for without animation, so no clock is needed, unlike a node's own picture.
  const std::optional<ImagePlacement> slot =
      place_image_in_atlas(atlas, image.picture, rect.z, rect.w, false, 0.0);
  if (!slot) return;
  // Capped at half the shorter side: radius 12 at device scale 2 is 24, but a 40 by 20 picture
  // gets 10.
  const float r = std::min(std::max(image.radius, 0.0f) * style.device_scale * item.node_scale,
                           std::min(rect.z, rect.w) / 2);
  Instance out;
  out.rect = rect;
  out.radii = Vec4{r, r, r, r};
  out.fill = Vec4{0, 0, 0, style.opacity};
  out.params = Vec4{static_cast<float>(slot->page), 7, slot->premultiplied ? 1.0f : 0.0f, 1};
  out.uv = Vec4{static_cast<float>(slot->x), static_cast<float>(slot->y),
                static_cast<float>(slot->width), static_cast<float>(slot->height)};
  out.clip = style.clip;
  out.fade = style.fade;
  list.instances.push_back(out);
}

}  // namespace tarn
