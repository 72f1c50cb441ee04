/*
 * Turns one glyph at one pen position into a quad, making the glyph's pixels only when no earlier
 * result will do. A fetch tries the sources in order: a directly drawn outline, the atlas's mask
 * table, the registered colour images, the prebuilt table, the font's colour tables, the outline
 * filler and last the own rasteriser. Masks end in one closing step that stores placed and blank
 * results under the key and leaves refused ones unstored, so they are tried again. Colour images
 * and direct outlines bypass that step and report Passing though they push a quad. The state
 * shared between calls lives in the context's atlas and caches, plus one process-wide flag for
 * text that found no room.
 */
#include "tarn-text/atlas/mask_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "tarn-core/trace.h"
#include "tarn-text/atlas/mask_batch.h"
#include "tarn-text/atlas/outline_glyphs.h"
#include "tarn-text/fonts/fingerprint.h"
#include "tarn-text/fonts/font_tables.h"
#include "tarn-text/outline/fill_requests.h"
#include "tarn-text/outline/glyph_lookup.h"
#include "tarn-text/raster/color_bitmap.h"
#include "tarn-text/raster/colr.h"
#include "tarn-text/raster/outline_mask.h"
#include "tarn-text/raster/synthetic_bold.h"

namespace tarn {
namespace {

// Far past any screen; a glyph this large is drawn by no path here.
constexpr float kMaxGlyphPixelSize = 65536.0f;

// Entry 0 for an index beyond the table, 0 for an empty table.
uint8_t tuning_entry(std::span<const uint8_t> table, uint16_t index) {
  // An empty table has no entry 0 to fall back on, so it is answered first. With three entries,
  // index 7 reads entry 0.
  if (table.empty()) return 0;
  return index < table.size() ? table[index] : table[0];
}

// The time one fetch spends past its key, counted into "text.raster_ns"
// whichever way it returns.
class RasterTiming {
 public:
  RasterTiming() : timer_(text_timer_start("text.raster_ns")) {}
  // A copy would mark the same timer a second time when it is destroyed.
  RasterTiming(const RasterTiming&) = delete;
  RasterTiming& operator=(const RasterTiming&) = delete;
  ~RasterTiming() { text_timing_mark(timer_); }

 private:
  TextTimer timer_;
};

// Carries the phases back along with the status, so the caller can tell which pen phases the
// result holds for.
MaskFetch fetched(FetchStatus status, const DevicePosition& at, const PlacedMask& mask = {}) {
  MaskFetch result;
  result.status = status;
  result.x_phase = at.x_phase;
  result.y_phase = at.y_phase;
  result.mask = mask;
  return result;
}

// What the mask cache ended with: a placed or blank mask is stored and may
// be remembered; no room is retried next time.
MaskFetch finish(const GlyphDrawCx& cx, const GlyphMaskKey& key, const PlacedMask& mask,
                 const DevicePosition& at, uint32_t text_offset, uint16_t color_index,
                 std::vector<GlyphQuad>& quads) {
  switch (mask.format) {
    case MaskFormat::Empty:
      // Storing the blank lets the next fetch of this key stop at the table instead of rasterising
      // nothing again.
      cx.atlas.masks.try_emplace(key, MaskEntry{MaskState::Blank, {}, {}});
      return fetched(FetchStatus::NoPixels, at);
    case MaskFormat::Alpha:
    case MaskFormat::Subpixel: {
      // The entry holds the slot but no pen position, text offset or colour index; those belong to
      // this one quad and are set anew on each hit. try_emplace leaves an entry already under the
      // key as it is.
      cx.atlas.masks.try_emplace(key, MaskEntry{MaskState::Placed, {}, mask});
      GlyphQuad quad = mask_quad(mask, at.x, at.y);
      quad.text_offset = text_offset;
      quad.color_index = color_index;
      quads.push_back(quad);
      return fetched(FetchStatus::Placed, at, mask);
    }
    case MaskFormat::NoRoom:
    case MaskFormat::RasterFailed:
      break;
  }
  // Reached only when nothing was stored, so the next fetch with this key misses and starts over.
  // The flag tells the window host that the frame lacks a glyph; relaxed order is enough because
  // no other data is published through it.
  text_incomplete().store(true, std::memory_order_relaxed);
  return {};
}

// A missing mask counts as blank here and will be stored as such, whereas rasterize_outline_mask
// takes a missing mask to mean one too large for a slot.
PlacedMask place_glyph_mask(GlyphAtlas& atlas, const std::optional<GlyphMask>& mask) {
  if (!mask || mask->width == 0 || mask->height == 0 ||
      std::none_of(mask->coverage.begin(), mask->coverage.end(), [](uint8_t b) { return b != 0; }))
    return {.format = MaskFormat::Empty};
  PlacedMask placed =
      atlas.place_mask(mask->width, mask->height, mask->coverage, mask->left, mask->top);
  // Every refusal becomes NoRoom, so that Empty from this function means a blank glyph and finish
  // never stores a refused mask as blank.
  if (placed.format != MaskFormat::Alpha) placed.format = MaskFormat::NoRoom;
  return placed;
}

// The face argument is the offset that face_offset returns, not the face index.
bool has_color_tables(std::span<const uint8_t> bytes, uint32_t face) {
  return find_table(bytes, face, tag_of("COLR")) || find_table(bytes, face, tag_of("CBDT")) ||
         find_table(bytes, face, tag_of("sbix"));
}

// At the pen's whole pixel, moved by the unquantised glyph offset.
GlyphQuad color_glyph_quad(const GlyphDrawCx& cx, const ColorGlyphEntry& entry, float x, float y,
                           uint32_t text_offset, uint16_t color_index) {
  GlyphQuad quad;
  // Only the pen is rounded; the context's offset is added afterwards and may leave the quad
  // between pixels. With x 10.6, entry offset 2 and context offset 0.25 the quad starts at 11 + 2
  // + 0.25 = 13.25. The vertical entry offset counts upwards and is therefore subtracted.
  quad.x = std::round(x) + static_cast<float>(entry.offset_x) + cx.offset_x;
  quad.y = std::round(y) - static_cast<float>(entry.offset_y) + cx.offset_y;
  quad.width = static_cast<float>(entry.width);
  quad.height = static_cast<float>(entry.height);
  quad.image = entry.image;
  quad.text_offset = text_offset;
  quad.color_index = color_index;
  return quad;
}

// The entry an earlier run left for this mask, looked up by the font's
// fingerprint; an entry whose pixels lie outside its blob is passed over.
struct PrebuiltHit {
  // Both members point into the prebuilt table, the entry and its blob, so a hit must not outlive
  // the table that the caches hold.
  const PrebuiltMask* mask = nullptr;
  std::span<const uint8_t> pixels;
};

std::optional<PrebuiltHit> prebuilt_mask(GlyphCaches& caches, const GlyphRunFont& font,
                                         const GlyphMaskKey& key, bool color) {
  const PrebuiltMaskTable* table = caches.prebuilt_masks.get();
  // The cheap refusals come before the fingerprint, which needs the font's bytes. A colour lookup
  // in a table without colour masks ends here too.
  if (table == nullptr || table->entries.empty() || (color && !table->has_color) || !font.data)
    return std::nullopt;
  // The 0 is only a placeholder: a fresh entry is overwritten at once, so the font's bytes are
  // hashed once per font id and later lookups reuse the result.
  auto [known, fresh] = caches.font_fingerprints.try_emplace(key.font_id, 0);
  if (fresh) known->second = fold_hash_font_prefix(font.data->bytes());
  auto it = table->entries.find(mask_batch_key(key, known->second, color));
  if (it == table->entries.end()) return std::nullopt;
  text_timing_event("text.mask_cache_hits", 1);
  const std::optional<std::span<const uint8_t>> pixels = table->pixels(it->second);
  if (!pixels) return std::nullopt;
  return PrebuiltHit{&it->second, *pixels};
}

// A prebuilt mask placed in the atlas; format NoRoom when refused.
PlacedMask place_prebuilt_mask(GlyphAtlas& atlas, const PrebuiltHit& hit) {
  const MaskPlacement& p = hit.mask->placement;
  if (p.width == 0 || p.height == 0) return {.format = MaskFormat::Empty};
  PlacedMask placed = atlas.place_mask(p.width, p.height, hit.pixels, p.left, p.top);
  // place_mask reports success as Alpha whatever the pixels mean, so the format recorded in the
  // blob is put back; otherwise a Subpixel mask would be drawn as plain coverage.
  placed.format = placed.format == MaskFormat::Alpha ? p.format : MaskFormat::NoRoom;
  return placed;
}

ColorGlyphImage prebuilt_color_image(const PrebuiltHit& hit) {
  const MaskPlacement& p = hit.mask->placement;
  ColorGlyphImage image;
  image.image.width = p.width;
  image.image.height = p.height;
  image.image.premultiplied = true;
  // The pixels are copied, so the registered image does not depend on the blob staying alive.
  image.image.pixels.assign(hit.pixels.begin(), hit.pixels.end());
  image.left = p.left;
  image.top = p.top;
  return image;
}

// The mask of an outline glyph made from its record: a slot the renderer
// fills when it can, else filled here and placed.
PlacedMask outline_mask(const GlyphDrawCx& cx, const GlyphMaskKey& key,
                        const OutlineGlyphGeometry& g) {
  const TextRenderMode mode = cx.render_mode;
  // The geometry's top has the opposite sign to the one the atlas takes. The fill below uses it
  // unflipped, to express the pen relative to the mask's corner: pen 12.25 with left 10 gives
  // 2.25.
  const int32_t left = g.left, top = -g.top;
  FillParams fill{g.pen_x - static_cast<float>(g.left),
                  g.pen_y - static_cast<float>(g.top),
                  g.outline.record,
                  g.outline.hint,
                  g.outline.scale,
                  g.outline.radius,
                  g.outline.coverage_mode};
  // Larger than any slot: not worth filling.
  if (g.width > kMaxSlotSide || g.height > kMaxSlotSide) return {.format = MaskFormat::NoRoom};
  PlacedMask placed;
  if (cx.atlas.gpu_fill_state == GpuFillState::GpuFills) {
    uint32_t width = g.width;
    // Three coverage columns are reserved for each pixel, so the pen's x must grow with the width:
    // 9 pixels with the pen at 2.25 become 27 columns with the pen at 6.75. Height and pen y stay
    // as they are.
    if (mode == TextRenderMode::PerChannel) {
      width *= 3;
      fill.pen_x *= 3;
      fill.mode = kSubpixelCoverageMode;
    }
    placed = cx.atlas.atlas_reserve_gpu_fill(key, width, g.height, left, top, fill);
  } else {
    // Filled at column and row 0 of its own buffer and then copied to a slot. Width and pen are
    // not tripled on this path, so a PerChannel glyph also gets one column per pixel.
    std::vector<uint8_t> mask;
    fill_one(cx.atlas.outlines.texels(), fill, 0, 0, g.width, g.height, mask);
    placed = cx.atlas.place_mask(g.width, g.height, mask, left, top);
  }
  // This glyph has an outline, so an Empty answer must not reach finish, which would store it as
  // blank for good.
  if (placed.format == MaskFormat::Empty) placed.format = MaskFormat::NoRoom;
  return placed;
}

}  // namespace

std::atomic<bool>& text_incomplete() {
  static std::atomic<bool> flag{false};
  return flag;
}

// The byte keeps masks of different rasterisers apart in the key. Outline modes ignore the three
// switches and start at 0x40, clear of the values 0 to 7 that the switches can form.
uint8_t raster_config_byte(TextRenderMode render_mode, bool darkening, bool flatten_curves,
                           bool vertical_alignment) {
  // The outline modes count up from 0x40, in the order of their values.
  if (fills_from_outlines(render_mode))
    return static_cast<uint8_t>(0x40 + std::to_underlying(render_mode) -
                                std::to_underlying(TextRenderMode::OutlineHinted));
  // Darkening with vertical alignment but no flattening gives 1 + 4 = 5.
  return static_cast<uint8_t>((flatten_curves ? 2 : 0) | (darkening ? 1 : 0) |
                              (vertical_alignment ? 4 : 0));
}

double darkening_amount(float size, uint8_t level, TextRenderMode render_mode) {
  const double l = std::min<uint8_t>(level, 4);
  // At 16 px and level 2 this is 16 × 0.0108 = 0.1728, and 0.1607 for an outline mode. The cap
  // applies before the 0.93 factor, so outline modes reach at most 0.279. Level 4 meets the cap at
  // about 19 px, level 0 at about 52 px.
  double amount = std::min(static_cast<double>(size) * (0.0058 + 0.0025 * l), 0.3);
  if (fills_from_outlines(render_mode)) amount *= 0.93;
  return amount;
}

GlyphPen glyph_pen(const GlyphDrawCx& cx, float x, float y, float size) {
  return glyph_pen(pen_grid(cx, size), x, y);
}

GlyphGrid pen_grid(const GlyphDrawCx& cx, float size) {
  return glyph_grid(size, fills_from_outlines(cx.render_mode), cx.offset_x, cx.offset_y);
}

GlyphPen glyph_pen(const GlyphGrid& grid, float x, float y) {
  return {x, y, glyph_device_position(grid, x, y)};
}

MaskFetch AtlasMaskCache::fetch(const GlyphDrawCx& cx, const GlyphRunFont& font,
                                std::span<const int16_t> coords, uint32_t glyph,
                                const GlyphPen& pen, float scale, uint16_t color_index,
                                uint32_t text_offset, std::vector<GlyphQuad>& quads) {
  const float size = scale * font.size;
  const DevicePosition& at = pen.at;
  // A size from a style or a scale past any real glyph (+inf, 3e38, NaN)
  // draws nothing: every integer made from it further on would overflow.
  if (!(size >= 0.0f && size <= kMaxGlyphPixelSize)) return {};
  const TextRenderMode mode = cx.render_mode;
  const GlyphRasterConfig& config = cx.raster_config;
  if (cx.outline_glyphs) {
    const OutlineResult outline = outline_for_glyph(cx.atlas.outlines, cx.caches.font_classes, mode,
                                                    font, coords, glyph, size);
    if (outline.status == OutlineStatus::Ready) {
      const OutlineGlyphGeometry g =
          outline_glyph_geometry(cx, font, coords, outline, size, at, color_index);
      quads.push_back(outline_glyph_quad(g, at, text_offset, color_index));
    }
    // Only Unavailable goes on to the masks. Any other status without a ready outline draws
    // nothing in this fetch and is not remembered.
    if (outline.status != OutlineStatus::Unavailable) return {};
  }
  const double darkening =
      config.darkening
          ? darkening_amount(size, tuning_entry(cx.darkening_levels, color_index), mode)
          : 0.0;
  // Equal keys share one mask, so a new input that changes the pixels must be added here.
  // Darkening enters as the computed outset rather than the level: at 60 px levels 0 and 4 both
  // reach the cap and share a mask.
  const GlyphMaskKey key{
      .font_id = font.font_id,
      .face_index = font.face_index,
      .glyph = glyph,
      .size = size,
      .instance_key = font.instance_key,
      .x_phase = at.x_phase,
      .y_phase = at.y_phase,
      .tuning = std::bit_cast<uint32_t>(static_cast<float>(darkening)),
      .raster_config = raster_config_byte(mode, config.darkening, config.flatten_curves,
                                          config.vertical_alignment),
      .skew = font.skew,
      .embolden = font.embolden,
  };

  const auto known = cx.atlas.masks.find(key);
  if (known == cx.atlas.masks.end()) text_timing_event("text.glyphs", 1);
  // Lives until the function returns, so table hits are timed as well as misses.
  const RasterTiming timing;
  if (known != cx.atlas.masks.end()) {
    const MaskEntry& entry = known->second;
    if (entry.state == MaskState::Blank || entry.slot.format == MaskFormat::Empty)
      return fetched(FetchStatus::NoPixels, at);
    // A hit must count as use of the page, since nothing is placed on this path that would tell
    // the atlas the slot is still needed. The amount is the slot's area: 10 by 12 counts 120.
    cx.atlas.mark_page_used(entry.slot.page, entry.slot.width * entry.slot.height);
    GlyphQuad quad = mask_quad(entry.slot, at.x, at.y);
    quad.text_offset = text_offset;
    quad.color_index = color_index;
    quads.push_back(quad);
    return fetched(FetchStatus::Placed, at, entry.slot);
  }

  // The key has no phases because colour glyphs are drawn at whole pixels, so one image serves
  // every pen position at this size.
  const ColorGlyphKey color_key{font.font_id, font.instance_key, font.face_index, glyph,
                                std::bit_cast<uint32_t>(size)};
  if (auto it = cx.caches.color_glyphs.map.find(color_key);
      it != cx.caches.color_glyphs.map.end()) {
    // Passing keeps the caller from remembering the glyph, so each draw comes back through here
    // and sets this mark again.
    it->second.used = true;
    quads.push_back(color_glyph_quad(cx, it->second, pen.x, pen.y, text_offset, color_index));
    return {};
  }

  if (fills_from_outlines(mode)) {
    if (const std::optional<PrebuiltHit> hit = prebuilt_mask(cx.caches, font, key, false)) {
      const PlacedMask placed = place_prebuilt_mask(cx.atlas, *hit);
      // When the atlas refuses the prebuilt mask, the fetch goes on and makes the glyph by the
      // paths below rather than giving up.
      if (placed.format != MaskFormat::NoRoom)
        return finish(cx, key, placed, at, text_offset, color_index, quads);
    }
  }

  // Everything further on reads the font file. Without data, or with a face index the file does
  // not have, nothing is stored and no quad is pushed.
  if (!font.data) return {};
  const std::span<const uint8_t> bytes = font.data->bytes();
  const std::optional<uint32_t> face = face_offset(bytes, font.face_index);
  if (!face) return {};

  // Colour comes before the outline paths, or a glyph that has both would be drawn as a plain
  // mask. A glyph for which neither colour source yields an image falls through to them.
  if (has_color_tables(bytes, *face)) {
    if (const std::optional<PrebuiltHit> hit = prebuilt_mask(cx.caches, font, key, true)) {
      const ColorGlyphEntry& entry = register_color_glyph_image(
          cx.caches.color_glyphs, cx.inline_images, color_key, prebuilt_color_image(*hit));
      quads.push_back(color_glyph_quad(cx, entry, pen.x, pen.y, text_offset, color_index));
      return {};
    }
    std::optional<ColorGlyphImage> image =
        rasterise_colour_glyph(bytes, font.face_index, glyph, std::max(size, 0.0f), coords);
    if (!image) image = color_glyph_bitmap(bytes, font.face_index, glyph, std::max(size, 0.0f));
    if (image) {
      const ColorGlyphEntry& entry = register_color_glyph_image(
          cx.caches.color_glyphs, cx.inline_images, color_key, std::move(*image));
      quads.push_back(color_glyph_quad(cx, entry, pen.x, pen.y, text_offset, color_index));
      return {};
    }
  }

  if (fills_from_outlines(mode)) {
    const OutlineResult outline = outline_for_glyph(cx.atlas.outlines, cx.caches.font_classes, mode,
                                                    font, coords, glyph, size);
    // A glyph without an outline, such as a space, is stored as blank. A status that is neither
    // this nor Ready falls through to the rasteriser below, whose mask is stored under this same
    // outline-mode key.
    if (outline.status == OutlineStatus::NoOutline)
      return finish(cx, key, {.format = MaskFormat::Empty}, at, text_offset, color_index, quads);
    if (outline.status == OutlineStatus::Ready) {
      const OutlineGlyphGeometry g =
          outline_glyph_geometry(cx, font, coords, outline, size, at, color_index);
      return finish(cx, key, outline_mask(cx, key, g), at, text_offset, color_index, quads);
    }
  }

  PlacedMask mask;
  // The value only selects this path here; the amount is not passed on.
  if (font.embolden != 0) {
    // The conversion keeps the bits of negative coordinates: -8192 becomes 57344.
    const std::vector<uint16_t> ucoords(coords.begin(), coords.end());
    mask = place_glyph_mask(
        cx.atlas,
        rasterize_synthetic_bold(bytes, font.face_index, ucoords, static_cast<uint16_t>(glyph),
                                 size, at.x_phase / 60.0f, at.y_phase / 4.0f, font.skew));
  } else {
    // Phases become pixel fractions, in sixtieths across and quarters down: x phase 15 and y phase
    // 1 both give 0.25. The request borrows the font bytes and coordinates, so it must not outlive
    // this call.
    const GlyphRasterRequest request{
        .font = bytes,
        .font_owner = font.data,
        .face_index = font.face_index,
        .coords = coords,
        .darkening = darkening,
        .size = size,
        .x_offset = at.x_phase / 60.0f,
        .y_offset = at.y_phase / 4.0f,
        .glyph = static_cast<uint16_t>(glyph),
        .oblique = font.skew,
        .face_key = {font.font_id, font.face_index, font.instance_key},
        .hint_reference = face_hint_reference(cx.collection, font),
    };
    mask = rasterize_outline_mask(config, cx.caches.vertical_metrics, cx.atlas, request);
  }
  return finish(cx, key, mask, at, text_offset, color_index, quads);
}

std::optional<std::chrono::steady_clock::time_point> pump_mask_cache(GlyphCaches& caches, bool) {
  // A table already held is kept even if the host publishes another. While none is published the
  // pointer stays null and the next pump asks again.
  if (!caches.prebuilt_masks) caches.prebuilt_masks = published_prebuilt_mask_table();
  return std::nullopt;
}

PlacedMask rasterize_outline_mask(const GlyphRasterConfig& config, VerticalMetricsCache& metrics,
                                  GlyphAtlas& atlas, const GlyphRasterRequest& request) {
  const std::optional<GlyphMask> mask = outline_glyph_mask(config, metrics, request);
  // Larger than any slot: the atlas cannot hold it.
  if (!mask) return {.format = MaskFormat::NoRoom};
  // Coverage that is all zero takes no slot; an empty coverage buffer passes this test too.
  if (mask->width == 0 || mask->height == 0 ||
      std::all_of(mask->coverage.begin(), mask->coverage.end(), [](uint8_t b) { return b == 0; }))
    return {.format = MaskFormat::Empty};
  PlacedMask placed =
      atlas.place_mask(mask->width, mask->height, mask->coverage, mask->left, mask->top);
  if (placed.format != MaskFormat::Alpha) placed.format = MaskFormat::NoRoom;
  return placed;
}

}  // namespace tarn
