/*
 * Prepares icons for drawing, either as a mask raster in the glyph atlas or as a cached coloured
 * picture. icon_kind, icon_slot and tinted_icon_image first pass the icon through
 * substituted_icon, so the caches are keyed by the icon really drawn. icon_slot looks up or
 * rasterises the mask and returns a quad for it, while tinted_icon_image renders a picture once
 * per icon, size and colour text. Both remember icons that gave nothing to draw. icon_upkeep trims
 * the pictures and animation frames.
 */
#include "tarn-text/icon_slots.h"

#include <string>
#include <variant>

#include "tarn-text/context.h"
#include "tarn-text/icon/hooks.h"
#include "tarn-text/paint_colors.h"

namespace tarn {
namespace {

// Classifies an icon once and remembers the answer under its id; nothing here removes or refreshes
// an entry.
icon::IconKind raw_icon_kind(IconState& state, const icon::IconSource& icon) {
  const uint64_t id = icon::icon_id(icon);
  if (auto it = state.kinds.find(id); it != state.kinds.end()) return it->second;
  const icon::IconKind kind = icon::classify_icon_svg(icon, state.animated);
  state.kinds.emplace(id, kind);
  return kind;
}

// The raster's texels start inside the slot's one-texel border; pages
// stack 2048 rows apart.
GlyphQuad icon_quad(const icon::AtlasSlot& slot, uint32_t size, float x, float y) {
  GlyphQuad quad;
  quad.kind = GlyphQuadKind::Mask;
  quad.x = x;
  quad.y = y;
  quad.width = quad.height = static_cast<float>(size);
  quad.atlas_x = static_cast<float>(slot.x + 1);
  // Widened to 64 bits before multiplying. Row 10 on page 1 becomes 2048 + 10 + 1 = 2059.
  quad.atlas_y = static_cast<float>(uint64_t{slot.page} * kAtlasPageSize + slot.y + 1);
  return quad;
}

// The colour text of the cache key: "one" before the hex for a single
// colour, the hex where currentColor is replaced, else empty.
std::string tint_key_text(icon::IconKind kind, const SpanColor& color, bool single_color) {
  // The prefix keeps an icon drawn all in one colour apart from the same icon with only
  // currentColor replaced. An empty text lets one picture serve every text colour. render_tinted
  // strips the prefix again, so the two have to agree on it.
  if (single_color) return "one" + icon_color_hex(color);
  return kind == icon::IconKind::ColoredCurrent ? icon_color_hex(color) : std::string();
}

std::optional<RgbaImage> render_tinted(const icon::SvgRenderer& render_svg,
                                       const icon::IconSource& icon, int32_t size,
                                       std::string_view key_text, const SpanColor& color) {
  // The size is signed here and unsigned for the renderer, where a negative value would turn into
  // a huge one.
  if (size < 1) return std::nullopt;
  icon::ColorMode mode{icon::IconColors::Own, {color.r, color.g, color.b, color.a}};
  std::string_view colour_text = key_text;
  if (key_text.starts_with("one")) {
    mode.colors = icon::IconColors::Single;
    colour_text.remove_prefix(3);
  }
  return icon::render_colored_icon(icon, static_cast<uint32_t>(size), colour_text, mode,
                                   render_svg);
}

}  // namespace

uint8_t TextContext::icon_kind(const icon::IconSource& icon) {
  const icon::IconKind kind = raw_icon_kind(icons, icon::substituted_icon(icon));
  // ColoredCurrent is reported as 2 whatever its enum value; other kinds pass through with their
  // own number.
  return kind == icon::IconKind::ColoredCurrent ? 2 : static_cast<uint8_t>(kind);
}

std::optional<GlyphQuad> TextContext::icon_slot(const icon::IconSource& icon, uint32_t size,
                                                float exact_size, float x, float y, bool mirror) {
  const icon::IconSource& drawn = icon::substituted_icon(icon);
  if (!icon_atlas) return std::nullopt;
  const IconKey key{icon::icon_id(drawn), icon_key_bits(size, exact_size, mirror)};
  if (auto it = icons.slots.find(key); it != icons.slots.end()) {
    if (it->second.state == IconSlotState::Empty) return std::nullopt;
    // A slot on a page the atlas has since recycled is placed again.
    if (icon_atlas->slot_valid(it->second.slot)) {
      icon_atlas->count_slot_used(it->second.slot);
      return icon_quad(it->second.slot, size, x, y);
    }
  }
  // The pixel scale is read back from the key bits rather than taken from exact_size, so requests
  // that share a key also share an identical raster.
  const icon::AtlasIconResult placed = icon::rasterize_icon_to_atlas(
      drawn, size, icon_key_pixel_scale(key.bits), mirror, *icon_atlas);
  if (std::holds_alternative<icon::AtlasEmpty>(placed)) {
    icons.slots.insert_or_assign(key, IconSlotEntry{{}, IconSlotState::Empty});
    return std::nullopt;
  }
  // Too large or no room: nothing is remembered, the next frame tries again.
  const auto* slot = std::get_if<icon::AtlasSlot>(&placed);
  if (slot == nullptr) return std::nullopt;
  // Has to overwrite: a stale entry for a recycled page may still sit under this key, and emplace
  // would keep it.
  icons.slots.insert_or_assign(key, IconSlotEntry{*slot, IconSlotState::Placed});
  return icon_quad(*slot, size, x, y);
}

const LiveImage* tinted_icon_image(TextContext& cx, const icon::IconSource& icon, int32_t size,
                                   const SpanColor& color, bool single_color) {
  const icon::IconSource& drawn = icon::substituted_icon(icon);
  const icon::IconKind kind = raw_icon_kind(cx.icons, drawn);
  if (kind == icon::IconKind::Mask || kind == icon::IconKind::Animated) return nullptr;
  // Without the image library's renderer nothing is cached, so pictures
  // come once it is installed.
  if (!cx.render_svg) return nullptr;
  icon::ColoredIconCache& cache = cx.icons.tinted;
  // The entry is made before rendering and stays even if that fails, so a broken icon is not
  // rendered again while its entry remains.
  auto [it, made] =
      cache.entries.try_emplace({&drawn, size, tint_key_text(kind, color, single_color)});
  if (made) {
    std::optional<RgbaImage> picture =
        render_tinted(cx.render_svg, drawn, size, std::get<2>(it->first), color);
    if (picture) {
      // Four bytes a pixel, so 24 by 24 counts as 2304. The total grows by the same amount to stay
      // the sum of its entries.
      it->second.bytes = uint64_t{picture->width} * picture->height * 4;
      cache.total_bytes += it->second.bytes;
      it->second.image.emplace().set_pixels(picture->width, picture->height,
                                            std::move(picture->pixels), picture->premultiplied);
    }
  }
  // Set on hits and misses alike, so that the trimming can tell which entries were asked for.
  it->second.used = true;
  return it->second.image ? &*it->second.image : nullptr;
}

void icon_upkeep(IconState& state) {
  icon::trim_colored_icon_cache(state.tinted);
  icon::anim_frame_cache_upkeep(state.animated);
}

}  // namespace tarn
