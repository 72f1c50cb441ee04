/*
 * Turns encoded pictures into window-system cursors and remembers each outcome, good or bad.
 * build_image_cursor looks in the cache, and on a miss has cursor_pixels decode, check and
 * resample the picture, passes the pixels to the sink and stores an entry. Entries are kept in
 * order of use, oldest first, and evict trims them by count and bytes, so `cache.bytes` has to
 * equal the sum over the entries.
 */
#include "tarn/runtime/input/cursor_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include <fmt/format.h>

#include "tarn-image/decode/still.h"
#include "tarn-image/resample.h"

namespace tarn {
namespace {

// A side of this many pixels or more is never a cursor.
constexpr std::uint64_t kCursorSideLimit = 65536;

// A white plus with a black outline in the top-left quarter of 64 × 64.
constexpr std::uint8_t kPlusPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x08, 0x06, 0x00, 0x00, 0x00, 0xaa, 0x69, 0x71,
    0xde, 0x00, 0x00, 0x00, 0x5f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xed, 0xd9, 0x31, 0x0a, 0x00,
    0x20, 0x08, 0x40, 0x51, 0xef, 0x7f, 0x69, 0xdb, 0x1b, 0xca, 0xa1, 0xc5, 0x7c, 0x0f, 0xbc, 0xc0,
    0x47, 0x42, 0x28, 0x82, 0xb2, 0xbc, 0x8c, 0x00, 0x23, 0x02, 0xec, 0x04, 0x10, 0x40, 0x00, 0x01,
    0x04, 0x10, 0xa0, 0x7f, 0x80, 0xac, 0xce, 0x21, 0x40, 0x65, 0x04, 0x68, 0xb5, 0xde, 0xaf, 0x08,
    0x20, 0x80, 0x00, 0x1e, 0x41, 0x01, 0x7e, 0xb9, 0x15, 0x5c, 0x82, 0x02, 0x08, 0x20, 0x80, 0x00,
    0x02, 0x0c, 0x0e, 0x10, 0xfe, 0x05, 0xe6, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x68, 0x67, 0x01, 0x28, 0x7f, 0x3c, 0xee, 0xc6, 0x15, 0xb6, 0x68, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

std::span<const std::uint8_t> bytes_of(const CursorImage& image) {
  return {reinterpret_cast<const std::uint8_t*>(image.bytes->data()), image.bytes->size()};
}

// Scales match exactly; cursor_scale never yields NaN, which would equal nothing and miss every
// time.
bool same_key(const CursorCacheEntry& entry, const CursorImage& image, float scale) {
  return entry.scale == scale && same_cursor_image(entry.image, image);
}

// Pictures are authored at twice their size in points.
std::uint64_t device_side(std::uint32_t side, float scale) {
  // A 64 px side at scale 1.5 gives 48. The cap keeps a huge or infinite product within the
  // integer's range, and a side that rounds to 0 becomes 1.
  const double d = std::min(std::round(side * 0.5 * double{scale}), 1e15);
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(d));
}

std::uint32_t hot_pixel(float at, float scale, std::uint32_t side) {
  // The hot spot is in points: 7 at scale 1.5 is 10.5, so pixel 10. The negated test below also
  // sends NaN to 0, and `side` is at least 1, so side - 1 cannot wrap.
  const float p = std::floor(at * scale);
  if (!(p > 0.0f)) return 0;
  return std::min(static_cast<std::uint32_t>(std::min(p, 65535.0f)), side - 1);
}

RgbaImage scaled(RgbaImage image, std::uint32_t width, std::uint32_t height, bool pixelated) {
  if (image.width == width && image.height == height) return image;
  return pixelated ? resample_nearest(image, width, height)
                   : resample_triangle(image, width, height);
}

void evict(CursorCache& cache) {
  // The newest entry is last and survives even alone over the byte limit. Failed entries weigh 0
  // bytes but count towards the 32.
  while (cache.entries.size() > 1 &&
         (cache.entries.size() > kCursorCacheEntries || cache.bytes > kCursorCacheBytes)) {
    cache.bytes -= cache.entries.front().bytes;
    cache.entries.erase(cache.entries.begin());
  }
}

}  // namespace

float cursor_scale(float window_scale) {
  return std::isfinite(window_scale) && window_scale > 0.0f ? window_scale : 2.0f;
}

CursorLookup cursor_cache_lookup(CursorCache& cache, const CursorImage& image, float scale) {
  const auto hit = std::ranges::find_if(
      cache.entries, [&](const CursorCacheEntry& e) { return same_key(e, image, scale); });
  if (hit == cache.entries.end()) return CursorNotCached{};
  // Hitting A in A, B, C leaves B, C, A; `hit` then points at B, so the entry is read from the
  // back.
  std::rotate(hit, hit + 1, cache.entries.end());
  const CursorCacheEntry& entry = cache.entries.back();
  if (!entry.cursor) return CursorFailed{};
  return *entry.cursor;
}

base::Result<CursorPixels> cursor_pixels(const CursorImage& image, float scale) {
  base::Result<RgbaImage> decoded = decode_still(bytes_of(image));
  if (!decoded) return std::unexpected(decoded.error());
  const std::uint32_t w = decoded->width;
  const std::uint32_t h = decoded->height;
  if (w > kCursorImageLimit || h > kCursorImageLimit)
    return std::unexpected(
        fmt::format("{}×{} px is over the {} px limit", w, h, kCursorImageLimit));
  // At scale 16 a 256 px side becomes 2048, and 2048 × 2048 × 4 bytes is 16 MiB, over the 8 MiB
  // limit. The side tests come first so that the product cannot overflow.
  const std::uint64_t tw = device_side(w, scale);
  const std::uint64_t th = device_side(h, scale);
  // Checked before resampling, so a huge scale never allocates.
  if (tw >= kCursorSideLimit || th >= kCursorSideLimit || tw * th * 4 > kCursorCacheBytes)
    return std::unexpected(fmt::format("{}×{} px is too big", tw, th));
  RgbaImage pixels = scaled(*std::move(decoded), static_cast<std::uint32_t>(tw),
                            static_cast<std::uint32_t>(th), image.pixelated != 0);
  CursorPixels out;
  out.width = pixels.width;
  out.height = pixels.height;
  out.hot_x = hot_pixel(image.hot_x, scale, out.width);
  out.hot_y = hot_pixel(image.hot_y, scale, out.height);
  out.rgba = std::move(pixels.pixels);
  return out;
}

std::optional<SharedCursor> build_image_cursor(CursorCache& cache, const CursorImage& image,
                                               float scale, CursorSink& sink) {
  // Looked up again, as the picture may have been built since it was put off.
  const CursorLookup found = cursor_cache_lookup(cache, image, scale);
  if (const auto* cursor = std::get_if<SharedCursor>(&found)) return *cursor;
  if (std::holds_alternative<CursorFailed>(found)) return std::nullopt;
  // Starts as a failure of 0 bytes; only a built cursor changes that.
  CursorCacheEntry entry{std::nullopt, image, scale, 0};
  base::Result<CursorPixels> pixels = cursor_pixels(image, scale);
  base::Result<SharedCursor> built = pixels ? sink.build(*pixels) : std::unexpected(pixels.error());
  if (built) {
    entry.cursor = *built;
    entry.bytes = pixels->rgba.size();
  } else {
    std::fprintf(stderr, "tarn: cursor image (%zu bytes) shows the arrow instead: %s\n",
                 image.bytes->size(), built.error().c_str());
  }
  cache.bytes += entry.bytes;
  cache.entries.push_back(std::move(entry));
  evict(cache);
  // `entry` has been moved from, so the answer comes from `built`.
  return built ? std::optional<SharedCursor>(*built) : std::nullopt;
}

const CursorImage& plus_cursor_image() {
  // Made on the first call and kept; its hot spot lands on pixel 14, 14 at scale 2.
  static const CursorImage plus{
      base::Rc<std::string>::make(reinterpret_cast<const char*>(kPlusPng), sizeof kPlusPng), 7.0f,
      7.0f, 0};
  return plus;
}

}  // namespace tarn
