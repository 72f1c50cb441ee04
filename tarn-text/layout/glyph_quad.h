#pragma once

// The records every glyph-drawing path shares: the quad paint receives for
// each visible glyph, the font of a run as the glyph code sees it, where a
// mask lies in the glyph atlas, and the rule that turns a pen position into
// a whole device pixel plus a subpixel phase.

#include <cstdint>

#include "platform/textlayout/font_data.h"

namespace tarn {

enum class MaskFormat : uint8_t {
  Alpha = 0,         // one coverage byte per pixel
  Subpixel = 1,      // three coverage bytes per pixel
  Empty = 2,         // no visible pixels
  NoRoom = 4,        // the atlas had no room
  RasterFailed = 5,  // the system rasteriser failed; fall back to ours
};

enum class GlyphQuadKind : uint32_t { Mask = 0, Outline = 1 };

namespace atlas {

// The outline fields of an outline glyph, drawn straight from its outline
// record.
struct GlyphOutline {
  float pen_x = 0, pen_y = 0;  // glyph origin in device pixels, fractions included
  float scale = 0;             // device pixels per font unit
  float zoom = 1;
  uint32_t record = 0;  // outline record in the outline store
  uint32_t hint = 0;    // hint record, 0 for none
  float radius = 0;     // dilation in device pixels
  uint32_t coverage_mode = 0;
};

}  // namespace atlas

struct GlyphQuad {
  GlyphQuadKind kind = GlyphQuadKind::Mask;
  atlas::GlyphOutline outline;                // Outline only
  float x = 0, y = 0, width = 0, height = 0;  // device pixels
  // Texel column of the mask's left edge, and page × 2048 + the texel row
  // of its top edge; 0, 0 for images and outline glyphs.
  float atlas_x = 0, atlas_y = 0;
  uint32_t text_offset = 0;  // the cluster's byte offset when asked for
  uint32_t image = 0;        // 0 a glyph; n ≥ 1 entry n − 1 of the inline-image table
  uint16_t color_index = 0;  // the paint colour span covering the glyph
  MaskFormat format = MaskFormat::Alpha;
};

// Where a mask lies in the glyph atlas.
struct PlacedMask {
  uint32_t x = 0, y = 0;           // texels inside the page
  uint32_t width = 0, height = 0;  // texels
  int32_t left = 0, top = 0;       // pixels from the glyph origin to the left and up to the top
  uint16_t page = 0;
  MaskFormat format = MaskFormat::Alpha;
};

inline constexpr uint32_t kAtlasPageSize = 2048;
// The largest side of a slot in an atlas page.
inline constexpr uint32_t kMaxSlotSide = 2046;

// The font of one shaped run.
struct GlyphRunFont {
  textlayout::FontDataRef data;
  uint64_t font_id = 0;
  uint32_t face_index = 0;
  uint64_t instance_key = 0;  // 0 for a static face
  float size = 0;             // device pixels
  float baseline = 0;         // layout coordinates
  uint8_t skew = 0;           // 12 for synthetic oblique, else 0 (degrees)
  uint8_t embolden = 0;       // 1 for synthetic bold
  uint32_t coords_start = 0, coords_end = 0;
};

// h = h × 31 + c over the coordinates read as u16, wrapping.
[[nodiscard]] uint64_t glyph_instance_key(const int16_t* coords, size_t count);

// A pen position as a whole pixel and phases: x in sixtieths, y in quarters.
struct DevicePosition {
  int32_t x = 0, y = 0;
  uint8_t x_phase = 0;  // 0..59
  uint8_t y_phase = 0;  // 0..3
  friend bool operator==(const DevicePosition&, const DevicePosition&) = default;
};

// `quarter_grid`: render modes 3 to 8, or 2 and 9 with the system
// rasteriser; otherwise the phase grid depends on the size (px).
// (offset_x, offset_y) is the context's glyph offset.
[[nodiscard]] DevicePosition glyph_device_position(float x, float y, float size, bool quarter_grid,
                                                   float offset_x, float offset_y);

// The part of a device position that hangs on the size, the grid and the
// glyph offset alone: the same for every glyph of a run, so a draw works
// it out once a run rather than once a glyph.
struct GlyphGrid {
  bool quarter = false;
  float phases = 5;   // on the size grid, a pixel's phases
  float x_shift = 0;  // the glyph offset in sixtieths, whole quarters of a pixel
  float y_shift = 0;  // the glyph offset in quarters
};
[[nodiscard]] GlyphGrid glyph_grid(float size, bool quarter_grid, float offset_x, float offset_y);
// The same as the position from the size and offsets the grid was made of.
[[nodiscard]] DevicePosition glyph_device_position(const GlyphGrid& grid, float x, float y);

// The half of a device position that hangs on y and the grid alone: the
// glyphs of a run on its baseline with one y offset share it, so a draw
// works it out once for them.
struct DeviceRow {
  int32_t y = 0;
  uint8_t y_phase = 0;
};
[[nodiscard]] DeviceRow glyph_device_row(const GlyphGrid& grid, float y);
// The same as glyph_device_position(grid, x, y) for the row made of y.
[[nodiscard]] DevicePosition glyph_device_position(const GlyphGrid& grid, float x,
                                                   const DeviceRow& row);

// The quad of a placed mask drawn at a whole pixel.
[[nodiscard]] GlyphQuad mask_quad(const PlacedMask& mask, int32_t x, int32_t y);

}  // namespace tarn
