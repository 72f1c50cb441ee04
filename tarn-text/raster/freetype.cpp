/*
 * Opens FreeType libraries, strokers and outlines and ties their release to C++ lifetimes. What is
 * made from a thread's library must be released before that thread ends.
 */
#include "tarn-text/raster/freetype.h"

#include <utility>

namespace tarn::freetype {
namespace {

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

}  // namespace

FT_Library thread_library() {
  thread_local std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library = [] {
    FT_Library made = nullptr;
    // A failed start is kept as null, so the thread does not try again.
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
  // Set after success alone, so a failed make releases nothing. Returning the outline moves this
  // flag along, which leaves a single owner to free the arrays.
  outline.owned_ = true;
  return outline;
}

Outline::Outline(Outline&& other) noexcept
    : library_(other.library_),
      outline_(other.outline_),
      owned_(std::exchange(other.owned_, false)) {}

Outline::~Outline() {
  if (owned_) FT_Outline_Done(library_, &outline_);
}

}  // namespace tarn::freetype
