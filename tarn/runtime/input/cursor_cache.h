#pragma once

// Picture cursors built once per (picture, scale): decoded, checked and
// resampled to the window's scale, then handed to the window system. A
// picture that cannot be shown leaves a failed entry, so its one line on
// the standard error stream is not repeated every frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn/runtime/input/cursor_sink.h"

namespace tarn {

inline constexpr std::size_t kCursorCacheEntries = 32;
inline constexpr std::size_t kCursorCacheBytes = std::size_t{8} << 20;
// The largest side a cursor picture may have before scaling.
inline constexpr std::uint32_t kCursorImageLimit = 256;

struct CursorCacheEntry {
  // None: the picture failed, the arrow shows instead.
  std::optional<SharedCursor> cursor;
  CursorImage image;
  float scale = 0.0f;
  std::size_t bytes = 0;
};

// One per event-loop thread; the least recently used entry comes first.
struct CursorCache {
  std::vector<CursorCacheEntry> entries;
  std::size_t bytes = 0;
  // The invisible cursor, made once.
  std::optional<SharedCursor> hidden;
};

struct CursorNotCached {};
struct CursorFailed {};
using CursorLookup = std::variant<CursorNotCached, CursorFailed, SharedCursor>;

// A finite positive window scale, else 2.
[[nodiscard]] float cursor_scale(float window_scale);

// A hit moves its entry to the end.
[[nodiscard]] CursorLookup cursor_cache_lookup(CursorCache& cache, const CursorImage& image,
                                               float scale);

// The picture as pixels at the scale, or why it cannot be shown. Sizes are
// checked before anything is resampled.
[[nodiscard]] base::Result<CursorPixels> cursor_pixels(const CursorImage& image, float scale);

// The cached cursor, else builds it through the sink and keeps the
// outcome; none means the arrow shows.
std::optional<SharedCursor> build_image_cursor(CursorCache& cache, const CursorImage& image,
                                               float scale, CursorSink& sink);

// The built-in plus picture (an image request of the plus kind).
[[nodiscard]] const CursorImage& plus_cursor_image();

}  // namespace tarn
