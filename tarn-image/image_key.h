#pragma once

// The 32-byte names of image requests and the two requests Morvex makes:
// an application's icon and an image file at a size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tarn {

class ImageCache;
struct CachedImage;

struct ImageKey {
  std::array<uint8_t, 32> bytes{};
  friend bool operator==(const ImageKey&, const ImageKey&) = default;
};

// ceil(size × scale) in single precision within 1..=1024; 1 when not finite.
[[nodiscard]] uint32_t image_pixel_size(float size, float scale);

// BLAKE3 of "tarn-app-icon\0", the path, "\0", size and scale as
// little-endian singles: the raw size and scale, not the pixel size.
[[nodiscard]] ImageKey app_icon_key(const std::filesystem::path& path, float size, float scale);
// BLAKE3 of "tarn-file\0", the path, "\0", the pixel size as a little-endian
// u32.
[[nodiscard]] ImageKey file_image_key(const std::filesystem::path& path, uint32_t pixel_size);

[[nodiscard]] CachedImage load_app_icon_image(ImageCache& cache, const std::filesystem::path& path,
                                              float size, float scale);
[[nodiscard]] CachedImage load_file_image(ImageCache& cache, const std::filesystem::path& path,
                                          float size, float scale);

}  // namespace tarn
