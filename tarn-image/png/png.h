#pragma once

// PNG files as RGBA pictures, over libpng. Reading takes bytes from outside
// (user files, pasted images), so every failure is a result, never a stop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "tarn-core/image.h"

namespace tarn {

// The most RGBA bytes a PNG may decode to, whatever its sides: bigger ones
// are refused from the header, before any pixel memory is taken.
inline constexpr uint64_t kMaxPngBytes = uint64_t{1} << 29;

// Decodes any PNG colour type and depth to straight 8-bit RGBA, without
// orientation or mip chain, for framework code outside the image cache.
base::Result<RgbaImage> decode_png_bytes(std::span<const uint8_t> bytes);
base::Result<RgbaImage> read_png_file(const std::filesystem::path& path);

// Encodes straight 8-bit RGBA; a premultiplied picture is refused, since PNG
// stores straight alpha.
base::Result<std::vector<uint8_t>> write_png(const RgbaImage& image);
// Straight 8-bit RGBA rows to PNG bytes; none for an empty picture, a byte
// count other than width × height × 4, or an encoder failure.
[[nodiscard]] std::optional<std::vector<uint8_t>> encode_rgba_png(uint32_t width, uint32_t height,
                                                                  std::span<const uint8_t> rgba);
base::Result<void> write_png_file(const RgbaImage& image, const std::filesystem::path& path);

}  // namespace tarn
