#pragma once

// Owners of the FreeType handles the glyph and icon rasterisers open.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/textlayout/font_data.h"
#include "tarn-text/outline/glyph_mask.h"

namespace tarn::freetype {

// The calling thread's library, made on first use and released when the
// thread ends; null when FreeType cannot start.
FT_Library thread_library();

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

struct StrokerDeleter {
  void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};
using Stroker = std::unique_ptr<FT_StrokerRec_, StrokerDeleter>;

// A new stroker of the library; null when FreeType refuses one.
Stroker new_stroker(FT_Library library);

// An outline whose point and contour arrays FreeType allocated.
class Outline {
 public:
  // Room for `points` and `contours`; none when FreeType refuses.
  static std::optional<Outline> make(FT_Library library, FT_UInt points, FT_UInt contours);
  Outline(Outline&& other) noexcept;
  Outline& operator=(Outline&&) = delete;
  ~Outline();

  FT_Outline& get() { return outline_; }

 private:
  explicit Outline(FT_Library library) : library_(library) {}
  FT_Library library_;
  FT_Outline outline_{};
  bool owned_ = false;
};

// A face of the font bytes with normalised variation coordinates (2.14
// bit patterns) at a pixel size; null when FreeType refuses any of it.
Face open_face(FT_Library library, std::span<const uint8_t> bytes, uint32_t face_index,
               std::span<const uint16_t> coords, float size);

// The calling thread's face of a font file at a face index, normalised
// coordinates and pixel size: kept open, with the file, for the next glyph
// of the same font, so that a run of glyphs parses the font once. Borrowed
// until the thread's next call; null when FreeType refuses the face.
FT_Face thread_face(const textlayout::FontDataRef& font, uint32_t face_index,
                    std::span<const uint16_t> coords, float size);

// Fills the outline (26.6, y up) with the non-zero rule over the whole
// pixels of its control box; none when the mask would be absurdly large or
// FreeType fails.
std::optional<GlyphMask> fill_outline(FT_Library library, FT_Outline& outline);

}  // namespace tarn::freetype
