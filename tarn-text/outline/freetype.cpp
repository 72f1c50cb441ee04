/*
 * Wraps FreeType handles in owners, keeps a small per-thread cache of open faces, and renders
 * outlines into 8-bit coverage masks. The library and the face cache are thread-local, so a face
 * from thread_face belongs to the thread that asked for it. A cache miss goes through open_face,
 * which sets variation coordinates and size before the face is stored. Failures come back as null
 * or an empty optional.
 */
#include "tarn-text/outline/freetype.h"

#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace tarn::freetype {
namespace {

// Masks beyond these bounds come only from absurd sizes or slants; they are
// refused rather than allocated.
constexpr int64_t kMaxMaskSide = 16384;
// This is 67,108,864 bytes, tighter than two full sides: 16384 by 4096 just fits, while 16384 by
// 16384 is refused.
constexpr int64_t kMaxMaskArea = int64_t{1} << 26;

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

// Enough for the fonts and sizes of one frame's new glyphs; the least
// recently used face goes first.
constexpr size_t kThreadFaces = 8;

// Members are destroyed in reverse order, so the face closes before the reference to its bytes is
// dropped. Keep `face` after `font`.
struct OpenFace {
  textlayout::FontDataRef font;  // keeps the bytes the face reads alive
  uint32_t face_index = 0;
  uint32_t size_bits = 0;
  std::vector<uint16_t> coords;
  Face face;

  // Fonts match by object identity, not by content, and sizes by bit pattern.
  bool matches(const textlayout::FontData& f, uint32_t index, std::span<const uint16_t> c,
               uint32_t bits) const {
    return font.get() == &f && face_index == index && size_bits == bits &&
           std::equal(coords.begin(), coords.end(), c.begin(), c.end());
  }
};

}  // namespace

FT_Library thread_library() {
  thread_local std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library = [] {
    FT_Library made = nullptr;
    // The initialiser runs once per thread, so a failed start is remembered as null and not tried
    // again.
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return std::unique_ptr<FT_LibraryRec_, LibraryDeleter>(made);
  }();
  return library.get();
}

Stroker new_stroker(FT_Library library) {
  FT_Stroker made = nullptr;
  if (FT_Stroker_New(library, &made) != 0) return nullptr;
  return Stroker(made);
}

std::optional<Outline> Outline::make(FT_Library library, FT_UInt points, FT_UInt contours) {
  Outline outline(library);
  if (FT_Outline_New(library, points, static_cast<FT_Int>(contours), &outline.outline_) != 0)
    return std::nullopt;
  // Set only after FreeType has allocated the arrays, so the destructor on the failure path
  // releases nothing.
  outline.owned_ = true;
  return outline;
}

// Both objects briefly hold the same array pointers; clearing the source's owned_ leaves one of
// them to free the arrays.
Outline::Outline(Outline&& other) noexcept
    : library_(other.library_),
      outline_(other.outline_),
      owned_(std::exchange(other.owned_, false)) {}

Outline::~Outline() {
  if (owned_) FT_Outline_Done(library_, &outline_);
}

Face open_face(FT_Library lib, std::span<const uint8_t> bytes, uint32_t face_index,
               std::span<const uint16_t> coords, float size) {
  // FreeType reads a memory face from the caller's buffer without copying it, so the bytes must
  // outlive the returned face.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<FT_Long>::max())) return nullptr;
  FT_Face raw = nullptr;
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(face_index), &raw) != 0)
    return nullptr;
  Face face(raw);
  if (!coords.empty() && FT_HAS_MULTIPLE_MASTERS(raw)) {
    // 2.14 coordinates widen to FreeType's 16.16.
    std::vector<FT_Fixed> fixed;
    // The cast to int16_t restores the sign before widening: 0x4000 is 16384 and becomes 65536, or
    // 1.0, while 0xC000 becomes -65536, or -1.0.
    for (const uint16_t c : coords)
      fixed.push_back(static_cast<FT_Fixed>(static_cast<int16_t>(c)) * 4);
    FT_Set_Var_Blend_Coordinates(raw, static_cast<FT_UInt>(fixed.size()), fixed.data());
  }
  // At 72 dpi a 26.6 point size is a 26.6 pixel size.
  if (FT_Set_Char_Size(raw, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) != 0)
    return nullptr;
  return face;
}

FT_Face thread_face(const textlayout::FontDataRef& font, uint32_t face_index,
                    std::span<const uint16_t> coords, float size) {
  // Declared after the library so that the faces close before it.
  FT_Library lib = thread_library();
  thread_local std::vector<OpenFace> faces;
  if (lib == nullptr || font == nullptr) return nullptr;
  const uint32_t bits = std::bit_cast<uint32_t>(size);
  auto hit = std::find_if(faces.begin(), faces.end(), [&](const OpenFace& f) {
    return f.matches(*font, face_index, coords, bits);
  });
  if (hit != faces.end()) {
    // Moves the hit to the front and shifts the faces before it back by one, which keeps the list
    // ordered by last use.
    std::rotate(faces.begin(), hit, hit + 1);
    return faces.front().face.get();
  }
  // The new face is opened before anything is evicted, so a refused font leaves the cache as it
  // was.
  Face face = open_face(lib, font->bytes(), face_index, coords, size);
  if (face == nullptr) return nullptr;
  if (faces.size() == kThreadFaces) faces.pop_back();
  faces.insert(faces.begin(),
               OpenFace{font, face_index, bits, {coords.begin(), coords.end()}, std::move(face)});
  return faces.front().face.get();
}

std::optional<GlyphMask> fill_outline(FT_Library lib, FT_Outline& outline) {
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  // The shifts round the low edges down and the high edges up to whole pixels. With xMin = -10 and
  // xMax = 70, left is -1, right is 133 >> 6 = 2, and the width is 3.
  const int64_t left = box.xMin >> 6, bottom = box.yMin >> 6;
  const int64_t right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
  const int64_t width = right - left, height = top - bottom;
  if (width > kMaxMaskSide || height > kMaxMaskSide || width * height > kMaxMaskArea)
    return std::nullopt;
  GlyphMask mask;
  mask.width = static_cast<uint32_t>(width);
  mask.height = static_cast<uint32_t>(height);
  mask.left = static_cast<int32_t>(left);
  mask.top = static_cast<int32_t>(top);
  mask.coverage.assign(static_cast<size_t>(width * height), 0);
  // An outline without area, such as a space, is a success with an empty mask, and FreeType is not
  // asked to render it.
  if (width == 0 || height == 0) return mask;
  FT_Bitmap bitmap{};
  bitmap.rows = mask.height;
  bitmap.width = mask.width;
  bitmap.pitch = static_cast<int>(mask.width);  // positive pitch: first row on top
  bitmap.buffer = mask.coverage.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  // This flag stays cleared in the caller's outline after the call, unlike the translation, which
  // is undone.
  outline.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;
  // The bitmap covers coordinates from (0, 0) upwards, so the box's lower left corner is moved
  // there. The move back comes before the error check, so the caller's points are restored on
  // failure too.
  FT_Outline_Translate(&outline, -left * 64, -bottom * 64);
  const FT_Error error = FT_Outline_Get_Bitmap(lib, &outline, &bitmap);
  FT_Outline_Translate(&outline, left * 64, bottom * 64);
  if (error != 0) return std::nullopt;
  return mask;
}

}  // namespace tarn::freetype
