/*
 * Converts between PNG data and straight RGBA pictures through libpng's simplified interface. The
 * file functions only move bytes and leave the conversion to the in-memory ones, so the size limit
 * and the error texts are the same on both routes. Decoding reads the header, checks the size and
 * only then allocates pixels; encoding checks the picture before libpng sees it.
 */
#include "tarn-image/png/png.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace tarn {
namespace {

// libpng's simplified interface reports through its message buffer.
std::string png_message(const png_image& image, std::string_view step) {
  return std::string(step) + ": " + image.message;
}

base::Result<void> check_picture(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return base::err("png: empty picture");
  // The limit is inclusive: 16384 × 8192 pixels make exactly 2^29 bytes and pass.
  if (uint64_t{image.width} * image.height * 4 > kMaxPngBytes)
    return base::err("png: picture too large");
  if (image.pixels.size() != uint64_t{image.width} * image.height * 4)
    return base::err("png: pixel buffer does not match the size");
  if (image.premultiplied) return base::err("png: premultiplied pixels cannot be stored");
  return {};
}

}  // namespace

base::Result<RgbaImage> decode_png_bytes(std::span<const uint8_t> bytes) {
  png_image image;
  // libpng expects a zeroed structure with the version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return base::err(png_message(image, "png header"));
  if (uint64_t{image.width} * image.height * 4 > kMaxPngBytes || image.width == 0 ||
      image.height == 0) {
    // Between the two read calls libpng holds memory for the image, so leaving early must free it.
    // When a read call itself fails, libpng has already done so.
    png_image_free(&image);
    return base::err("png header: picture too large or empty");
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
    return base::err(png_message(image, "png pixels"));
  return out;
}

base::Result<RgbaImage> read_png_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::err("read: cannot open " + path.string());
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  return decode_png_bytes(bytes);
}

base::Result<std::vector<uint8_t>> write_png(const RgbaImage& picture) {
  TRY(check_picture(picture));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Asks for the encoded size without storing anything; the second call then writes into a buffer
  // of that size. The row stride of 0 means tightly packed rows.
  if (!png_image_write_get_memory_size(image, size, 0, picture.pixels.data(), 0, nullptr))
    return base::err(png_message(image, "png write"));
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0, nullptr))
    return base::err(png_message(image, "png write"));
  // The write call sets size to the bytes it really wrote.
  bytes.resize(size);
  return bytes;
}

std::optional<std::vector<uint8_t>> encode_rgba_png(uint32_t width, uint32_t height,
                                                    std::span<const uint8_t> rgba) {
  // Tested before the pixels are copied into a picture; other refusals by write_png also end as no
  // value.
  if (width == 0 || height == 0 || rgba.size() != uint64_t{width} * height * 4) return std::nullopt;
  RgbaImage picture{width, height, false, {rgba.begin(), rgba.end()}};
  base::Result<std::vector<uint8_t>> bytes = write_png(picture);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

base::Result<void> write_png_file(const RgbaImage& image, const std::filesystem::path& path) {
  // Encoding comes before opening, because opening truncates: a refused picture leaves an existing
  // file as it was. If the open fails, the write does nothing and the check after it reports the
  // error.
  const std::vector<uint8_t> bytes = TRY(write_png(image));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) return base::err("write: " + path.string());
  return {};
}

}  // namespace tarn
