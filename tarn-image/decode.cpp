/*
 * Routes an image source to the decoder its content calls for and returns the picture with its mip
 * chain, or an error text. File and URL sources become bytes first; encoded bytes are then sniffed
 * in a fixed order: SVG, AVIF, ICNS, then raster, where the animated decoder gets its try before
 * the still one. App icons, SVG documents and raw pixels join further down the same path. The
 * functions keep no state between calls.
 */
#include "tarn-image/decode.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "platform/os/read_file.h"
#include "tarn-image/animated.h"
#include "tarn-image/app_icon.h"
#include "tarn-image/decode/png_chunks.h"
#include "tarn-image/decode/still.h"
#include "tarn-image/mip.h"
#include "tarn-image/svg.h"

namespace tarn {
namespace {

constexpr char kAvifText[] = "AVIF images need tarn's `avif` feature";
constexpr char kIcnsText[] = "invalid ICNS container or no supported PNG representation";
constexpr std::size_t kMaxImageFile = 256 * 1024 * 1024;

// The span borrows the string's memory, so the string has to outlive the decoding.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool is_avif(std::span<const uint8_t> b) {
  return b.size() >= 12 && std::memcmp(b.data() + 4, "ftypavi", 7) == 0 &&
         (b[11] == 'f' || b[11] == 's');
}

// The largest PNG entry of an ICNS container, or none when the container
// breaks its own lengths.
std::optional<std::span<const uint8_t>> icns_png(std::span<const uint8_t> b) {
  // The stored length covers the whole container, header included, and a container of just its
  // 8-byte header is refused as well.
  if (b.size() < 8 || read_be32(b.data() + 4) != b.size() || b.size() < 9) return std::nullopt;
  std::optional<std::span<const uint8_t>> best;
  uint64_t best_area = 0;
  for (std::size_t at = 8; at < b.size();) {
    if (b.size() - at < 8) return std::nullopt;
    const uint32_t length = read_be32(b.data() + at + 4);
    // An entry's length counts its own 8-byte header. A length of 0 would leave the position where
    // it is and loop forever, and one past the end would read outside the bytes.
    if (length < 8 || length > b.size() - at) return std::nullopt;
    const auto data = b.subspan(at + 8, length - 8);
    // An entry of 32 bytes leaves 24 of data, just enough for the PNG width at 16 and height at
    // 20.
    if (length >= 32 && has_png_signature(data)) {
      const uint64_t w = read_be32(data.data() + 16), h = read_be32(data.data() + 20);
      // Entries above 8192 on a side are passed over, not treated as errors. Of equal areas the
      // earlier stays, and an area of 0 is never taken.
      if (w <= 8192 && h <= 8192 && w * h > best_area) best = data, best_area = w * h;
    }
    at += length;
  }
  return best;
}

base::Result<ImageData> mip_of(RgbaImage image) {
  return build_mip_chain(image.width, image.height, std::move(image.pixels));
}

base::Result<ImageData> decode_raster(std::span<const uint8_t> bytes, uint32_t box) {
  AnimatedDecode animated = decode_animated(bytes);
  if (auto* data = std::get_if<ImageData>(&animated)) return std::move(*data);
  // An animation that fails to decode ends here with its text; the still decoder runs just for
  // NotAnimated, and it alone receives the box.
  if (auto* text = std::get_if<std::string>(&animated)) return base::err(std::move(*text));
  return mip_of(TRY(decode_still(bytes, box)));
}

base::Result<ImageData> svg_image(std::span<const uint8_t> bytes, uint32_t pixel_size) {
  return mip_of(TRY(decode_svg(bytes, pixel_size)));
}

// The extension after the name's last ".", unless the name starts with it.
bool has_svg_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  const std::size_t dot = name.rfind('.');
  // Logo.SVG gives svg after lowering, while a file named .svg counts as having no extension and
  // is judged by its content in decode_file.
  if (dot == std::string::npos || dot == 0 || name == "..") return false;
  std::string ext = name.substr(dot + 1);
  if (!base::is_valid_utf8(ext)) return false;
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "svg" || ext == "svgz";
}

base::Result<ImageData> decode_file(const std::filesystem::path& path, uint32_t pixel_size) {
  auto text = os::read_file(path, kMaxImageFile);
  if (!text) return base::err(path.string() + ": " + text.error());
  const auto bytes = bytes_of(*text);
  // This test has to come before decode_encoded_bytes, which draws an SVG with size 0 instead of
  // pixel_size. For other pictures pixel_size serves as the box.
  if (has_svg_extension(path) || looks_like_svg(bytes)) return svg_image(bytes, pixel_size);
  return decode_encoded_bytes(bytes, pixel_size);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool looks_like_svg(std::span<const uint8_t> b) {
  if (b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B) return true;
  std::size_t at = b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
  while (at < b.size() &&
         (b[at] == '\t' || b[at] == '\n' || b[at] == '\f' || b[at] == '\r' || b[at] == ' '))
    ++at;
  return at < b.size() && b[at] == '<';
}

base::Result<ImageData> decode_encoded_bytes(std::span<const uint8_t> bytes, uint32_t box) {
  if (looks_like_svg(bytes)) return svg_image(bytes, 0);
  if (is_avif(bytes)) return base::err(kAvifText);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "icns", 4) == 0) {
    const auto png = icns_png(bytes);
    if (!png) return base::err(kIcnsText);
    return decode_raster(*png, box);
  }
  return decode_raster(bytes, box);
}

base::Result<ImageData> decode_image_source(const ImageSource& source) {
  struct Decode {
    base::Result<ImageData> operator()(const ImageSource::Bytes& s) const {
      return decode_encoded_bytes(*s.bytes);
    }
    base::Result<ImageData> operator()(const ImageSource::Rgba& s) const {
      return build_mip_chain(s.width, s.height, *s.pixels);
    }
    base::Result<ImageData> operator()(const ImageSource::AppIcon& s) const {
      return mip_of(TRY(extract_app_icon(s.path, s.pixel_size)));
    }
    base::Result<ImageData> operator()(const ImageSource::Svg& s) const {
      return svg_image(*s.document, s.pixel_size);
    }
    base::Result<ImageData> operator()(const ImageSource::File& s) const {
      return decode_file(s.path, s.pixel_size);
    }
    base::Result<ImageData> operator()(const ImageSource::Url& s) const {
      return decode_file(TRY(resolve_image_url(s.url)), s.pixel_size);
    }
  };
  // std::visit needs a call operator for each alternative, so a new source kind without a matching
  // one above does not compile.
  return std::visit(Decode{}, source.kind);
}

base::Result<std::filesystem::path> resolve_image_url(std::string_view url) {
  const std::size_t colon = url.find(':');
  // A single letter before the colon is taken as a drive, so C:/a.png stays a path, as does a name
  // like "my pic:1.png", whose space rules out a scheme.
  if (colon == std::string_view::npos || colon < 2 || !is_scheme(url.substr(0, colon)))
    return std::filesystem::path(std::string(url));
  const std::string only_web =
      std::string(url) +
      ": only web fetches URLs; on native fetch the bytes and call ImageCache::load";
  std::string_view rest = url.substr(colon + 1);
  if (!iequals(url.substr(0, colon), "file") || rest.empty()) return base::err(only_web);
  // After the scheme, ///a.png, //localhost/a.png and /a.png all come down to /a.png, while
  // //host/a.png leaves host/a.png, which has no leading slash and is refused.
  if (rest.starts_with("//")) rest.remove_prefix(2);
  if (rest.starts_with("localhost")) rest.remove_prefix(9);
  if (rest.empty() || rest[0] != '/') return base::err(only_web);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits have to lie inside the text: %20 becomes 2 * 16 + 0 = 32, a space, and a % with
    // fewer than two characters after it fails.
    const int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
    const int lo = i + 2 < rest.size() ? hex_value(rest[i + 2]) : -1;
    if (hi < 0 || lo < 0) return base::err(std::string(url) + ": not a valid file URL");
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Checked after decoding, since escapes can spell arbitrary bytes: %FF alone is refused.
  if (!base::is_valid_utf8(path)) return base::err(std::string(url) + ": not a valid file URL");
  // The slash in front of a drive goes: /C:/a.png becomes C:/a.png.
  if (path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
    path.erase(0, 1);
  return std::filesystem::path(path);
}

}  // namespace tarn
