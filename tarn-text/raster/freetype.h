#pragma once

// Owners of the FreeType handles the glyph and icon rasterisers open.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <memory>
#include <optional>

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

}  // namespace tarn::freetype
