/*
 * Derives cache keys by hashing what identifies a picture, then asks the cache to load it under
 * that key. Each kind of key starts with its own tag, so an icon and a file image of one path stay
 * apart. Paths are hashed, not file contents, so a file changed on disk keeps its key.
 */
#include "tarn-image/image_key.h"

#include <bit>
#include <cmath>
#include <string_view>

#include "base/blake3.h"
#include "tarn-image/image_cache.h"

namespace tarn {
namespace {

void add_text(base::Blake3& hasher, std::string_view text) {
  hasher.update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void add_u32(base::Blake3& hasher, uint32_t value) {
  // The byte order is written out so that the hash does not depend on the machine's own.
  const std::array<uint8_t, 4> le = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                     static_cast<uint8_t>(value >> 16),
                                     static_cast<uint8_t>(value >> 24)};
  hasher.update(le);
}

// The path's bytes as the system holds them (UTF-8 on this platform), with
// the terminating zero after them.
void add_path(base::Blake3& hasher, const std::filesystem::path& path) {
  add_text(hasher, path.native());
  add_text(hasher, std::string_view("\0", 1));
}

ImageKey finish(const base::Blake3& hasher) {
  return ImageKey{hasher.finalize()};
}

}  // namespace

uint32_t image_pixel_size(float size, float scale) {
  // Rounds up so that the picture is not smaller than its drawn size: 17 at scale 1.5 is 25.5 and
  // gives 26. NaN and infinity give 1, and finite results are held within 1 to 1024.
  const float product = size * scale;
  if (!std::isfinite(product)) return 1;
  const float up = std::ceil(product);
  if (up < 1.0f) return 1;
  if (up > 1024.0f) return 1024;
  return static_cast<uint32_t>(up);
}

ImageKey app_icon_key(const std::filesystem::path& path, float size, float scale) {
  base::Blake3 hasher;
  // The explicit length takes in the closing zero, which a plain C string would drop; it marks
  // where the tag ends and the path begins.
  add_text(hasher, std::string_view("tarn-app-icon\0", 14));
  add_path(hasher, path);
  // The exact float bits go in, so size 17 at scale 1.5 and size 13 at scale 2 have different keys
  // although both decode at 26 pixels.
  add_u32(hasher, std::bit_cast<uint32_t>(size));
  add_u32(hasher, std::bit_cast<uint32_t>(scale));
  return finish(hasher);
}

ImageKey file_image_key(const std::filesystem::path& path, uint32_t pixel_size) {
  base::Blake3 hasher;
  add_text(hasher, std::string_view("tarn-file\0", 10));
  add_path(hasher, path);
  // Only the final pixel size counts here, so requests of 17 at 1.5 and 13 at 2 share one entry.
  add_u32(hasher, pixel_size);
  return finish(hasher);
}

CachedImage load_app_icon_image(ImageCache& cache, const std::filesystem::path& path, float size,
                                float scale) {
  return cache.load(app_icon_key(path, size, scale),
                    ImageSource{ImageSource::AppIcon{image_pixel_size(size, scale), path}});
}

CachedImage load_file_image(ImageCache& cache, const std::filesystem::path& path, float size,
                            float scale) {
  // Computed once so that the key and the decode request cannot disagree on the size.
  const uint32_t pixels = image_pixel_size(size, scale);
  return cache.load(file_image_key(path, pixels), ImageSource{ImageSource::File{pixels, path}});
}

}  // namespace tarn
