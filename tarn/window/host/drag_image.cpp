/*
 * Takes an element's pixels out of a window frame and turns them into the picture that follows the
 * pointer. `export_drag_image` crops the frame with `drag_pixel_rect`, undoes the
 * premultiplication with `straight_rgba` and encodes a PNG; `drag_picture_of` later decodes a PNG,
 * places it and premultiplies it again. `flatten_drag_image` can run between the two, since both
 * sides of it speak straight-alpha PNG. The functions keep no state, and failure comes back as an
 * empty optional or, when flattening, as the PNG unchanged.
 */
#include "tarn/window/host/drag_image.h"

#include <algorithm>
#include <cmath>

#include "tarn-image/png/png.h"

namespace tarn {
namespace {

std::uint8_t to_byte(float unit) {
  return static_cast<std::uint8_t>(std::clamp(std::round(unit * 255.0f), 0.0f, 255.0f));
}

// One colour channel of a premultiplied pixel with alpha 1 to 254, straight.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a, FrameTransfer transfer) {
  // The stored byte is the encoded form of colour times alpha in linear light, so it must be
  // decoded before the division and encoded again after it. Dividing the encoded byte would shift
  // the colour of soft edges.
  if (transfer == FrameTransfer::Srgb) {
    const float straight = srgb_byte_to_linear(c) / (static_cast<float>(a) / 255.0f);
    return to_byte(linear_to_srgb(std::clamp(straight, 0.0f, 1.0f)));
  }
  // Adding a / 2 rounds to nearest: c = 64 with a = 128 gives (64 + 16320) / 128 = 128. The cap at
  // 255 catches a colour larger than its alpha, which would otherwise wrap in the byte.
  return static_cast<std::uint8_t>(std::min(255u, (a / 2u + c * 255u) / a));
}

// The image's rectangle in window points, by its placement.
struct PlacedRect {
  Point top_left;
  Point size;
};

PlacedRect place_drag_image(const DragImage& image, std::uint32_t width, std::uint32_t height,
                            float scale) {
  // Without a display size the pixels decide: 200 pixels at scale 2 stand for 100 points. The
  // division relies on `drag_picture_of` having refused a scale that is not positive.
  const Point natural = image.display_size.value_or(
      Point{static_cast<float>(width) / scale, static_cast<float>(height) / scale});
  return std::visit(
      [&](const auto& p) -> PlacedRect {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, drag_placement::Centered>) {
          return {{image.pointer.x - natural.x * 0.5f, image.pointer.y - natural.y * 0.5f},
                  natural};
        } else if constexpr (std::is_same_v<P, drag_placement::AtElement>) {
          // NaN fails the comparison and counts as 1.
          const auto side = [](float v) { return v >= 1.0f ? v : 1.0f; };
          // Here the element's box, not the pixel count, stands in for a missing display size, so
          // the picture covers the element whatever the PNG's resolution.
          const Point size = image.display_size.value_or(
              Point{side(image.element.width), side(image.element.height)});
          return {{image.element.x, image.element.y}, size};
        } else {
          return {p.top_left, natural};
        }
      },
      image.placement);
}

std::int32_t hot_spot(float pointer, float top_left, float size, std::uint32_t pixels) {
  // The pointer's offset is taken as a share of the placed size and applied to the pixel count:
  // pointer 30, left edge 10, size 100 and 200 pixels give 40. A pointer outside the image is held
  // to its nearest edge.
  const float at = (pointer - top_left) / std::max(size, 1.0f) * static_cast<float>(pixels);
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (std::isnan(at)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::round(at), 0.0f, static_cast<float>(pixels)));
}

}  // namespace

std::optional<PixelRect> drag_pixel_rect(Rect box, float scale, std::uint32_t width,
                                         std::uint32_t height) {
  const auto edge = [](float v, std::uint32_t limit) {
    // Written as a negation so that NaN lands on 0 together with negative values; the limit below
    // is applied before the cast, which keeps the conversion in range.
    if (!(v > 0.0f)) return 0u;
    return static_cast<std::uint32_t>(std::min(v, static_cast<float>(limit)));
  };
  // Rounding outwards keeps partly covered pixels: x = 10 and width = 5 at scale 1.5 run from 15
  // to 22.5, which becomes 15 to 23.
  const PixelRect r{edge(std::floor(box.x * scale), width), edge(std::floor(box.y * scale), height),
                    edge(std::ceil((box.x + box.width) * scale), width),
                    edge(std::ceil((box.y + box.height) * scale), height)};
  // A box wholly outside has both edges clamped to the same limit, so it ends up here like an
  // empty one. Callers may therefore count on at least one pixel each way.
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return std::nullopt;
  return r;
}

std::vector<std::uint8_t> straight_rgba(std::span<const std::uint8_t> rows, std::size_t pitch,
                                        std::uint32_t width, std::uint32_t height,
                                        FrameFormat format) {
  // The output is packed without padding. The input's length is not checked here: the caller must
  // supply height - 1 pitches plus one row of pixels.
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = rows.data() + y * pitch;
    std::uint8_t* px = out.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, in += 4, px += 4) {
      const bool bgra = format.channels == FrameChannels::Bgra;
      const std::uint8_t alpha = format.alpha == FrameAlpha::Opaque ? 255 : in[3];
      const std::uint8_t rgba[4] = {in[bgra ? 2 : 0], in[1], in[bgra ? 0 : 2], alpha};
      const std::uint8_t a = rgba[3];
      for (int c = 0; c < 3; ++c) {
        // Alpha 0 carries no colour and would divide by zero; alpha 255 needs no division, so
        // opaque pixels keep their exact bytes.
        if (a == 0)
          px[c] = 0;
        else if (a == 255)
          px[c] = rgba[c];
        else
          px[c] = unpremultiply(rgba[c], a, format.transfer);
      }
      px[3] = a;
    }
  }
  return out;
}

std::optional<ExportedDragImage> export_drag_image(std::span<const std::uint8_t> frame,
                                                   std::size_t pitch, std::uint32_t width,
                                                   std::uint32_t height, Rect box, float scale,
                                                   FrameFormat format) {
  if (!(scale > 0.0f)) return std::nullopt;
  const std::optional<PixelRect> r = drag_pixel_rect(box, scale, width, height);
  if (!r) return std::nullopt;
  const std::uint32_t w = r->x1 - r->x0;
  const std::uint32_t h = r->y1 - r->y0;
  const std::size_t start = std::size_t{r->y0} * pitch + std::size_t{r->x0} * 4;
  // The last row needs only its w * 4 bytes, not a full pitch, so a crop touching the right or
  // bottom edge still fits. h - 1 cannot wrap because the rectangle is never empty.
  if (frame.size() < start + std::size_t{h - 1} * pitch + std::size_t{w} * 4) return std::nullopt;
  const std::vector<std::uint8_t> rgba = straight_rgba(frame.subspan(start), pitch, w, h, format);
  std::optional<std::vector<std::uint8_t>> png = encode_rgba_png(w, h, rgba);
  if (!png) return std::nullopt;
  // Size and origin describe the rounded pixels, not the box asked for: pixels 15 to 23 at scale
  // 1.5 report origin 10 and size 5.33.
  return ExportedDragImage{std::move(*png),
                           {static_cast<float>(w) / scale, static_cast<float>(h) / scale},
                           {static_cast<float>(r->x0) / scale, static_cast<float>(r->y0) / scale}};
}

std::vector<std::uint8_t> flatten_drag_image(std::vector<std::uint8_t> png, Color background) {
  base::Result<RgbaImage> decoded = decode_png_bytes(png);
  if (!decoded) return png;
  RgbaImage& image = *decoded;
  const float bg[3] = {background.r, background.g, background.b};
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const float a = static_cast<float>(image.pixels[i + 3]) / 255.0f;
    for (std::size_t c = 0; c < 3; ++c) {
      // The background is taken as linear already; only the image's bytes are decoded. White at
      // alpha 128 over black mixes to about 0.50, which encodes to about 188, not 128.
      const float mixed = bg[c] * (1.0f - a) + srgb_byte_to_linear(image.pixels[i + c]) * a;
      image.pixels[i + c] = to_byte(linear_to_srgb(std::clamp(mixed, 0.0f, 1.0f)));
    }
    image.pixels[i + 3] = 255;
  }
  std::optional<std::vector<std::uint8_t>> flat =
      encode_rgba_png(image.width, image.height, image.pixels);
  return flat ? std::move(*flat) : std::move(png);
}

std::optional<wsys::DragPicture> drag_picture_of(const DragImage& image, float scale) {
  if (!image.png || !(scale > 0.0f)) return std::nullopt;
  base::Result<RgbaImage> decoded = decode_png_bytes(*image.png);
  if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
  const RgbaImage& rgba = *decoded;
  const PlacedRect placed = place_drag_image(image, rgba.width, rgba.height, scale);
  wsys::DragPicture picture;
  picture.width = rgba.width;
  picture.height = rgba.height;
  picture.hot_x = hot_spot(image.pointer.x, placed.top_left.x, placed.size.x, rgba.width);
  picture.hot_y = hot_spot(image.pointer.y, placed.top_left.y, placed.size.y, rgba.height);
  picture.bgra.resize(rgba.pixels.size());
  for (std::size_t i = 0; i + 3 < rgba.pixels.size(); i += 4) {
    const unsigned a = rgba.pixels[i + 3];
    // This scales the encoded bytes directly, without the trip through linear light that
    // `unpremultiply` can take. Adding 127 rounds, and the result never exceeds alpha: c = 255
    // gives exactly a.
    const auto pre = [a](unsigned c) { return static_cast<std::uint8_t>((c * a + 127u) / 255u); };
    picture.bgra[i] = pre(rgba.pixels[i + 2]);
    picture.bgra[i + 1] = pre(rgba.pixels[i + 1]);
    picture.bgra[i + 2] = pre(rgba.pixels[i]);
    picture.bgra[i + 3] = static_cast<std::uint8_t>(a);
  }
  return picture;
}

}  // namespace tarn
