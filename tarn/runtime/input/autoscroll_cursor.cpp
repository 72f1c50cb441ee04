/*
 * Draws the autoscroll cursors from small vector shapes and picks one for the current state. Each
 * shape is rendered to a coverage mask, the masks are combined into RGBA pixels, and the result is
 * encoded as PNG. The whole set is built on the first request and indexed by the `Picture` value,
 * so the enum order and the table must agree. The choice follows the axis speeds, and at rest the
 * containers.
 */
#include "tarn/runtime/input/autoscroll_cursor.h"

#include <string>
#include <vector>

#include "tarn-image/png/png.h"
#include "tarn-text/icon/render.h"

namespace tarn {
namespace {

// Pictures are 64 pixels square, authored for 32 points.
constexpr std::uint32_t kSide = 64;
// Side of the square the shapes are drawn in; at 64 pixels one unit covers two. The hot spot of 16
// is its centre, on the dot.
constexpr float kDesign = 32.0f;
constexpr float kHot = 16.0f;

constexpr std::string_view kDisc = R"(<circle cx="16" cy="16" r="10"/>)";
constexpr std::string_view kDot = R"(<circle cx="16" cy="16" r="2"/>)";
// The y axis points down, so the up arrow has the smaller y. Its tip at 7 stays inside the disc,
// whose top edge is at 16 - 10 = 6.
constexpr std::string_view kUp = R"(<path d="M16 7 L19.5 11.5 L12.5 11.5 Z"/>)";
constexpr std::string_view kDown = R"(<path d="M16 25 L19.5 20.5 L12.5 20.5 Z"/>)";
constexpr std::string_view kLeft = R"(<path d="M7 16 L11.5 12.5 L11.5 19.5 Z"/>)";
constexpr std::string_view kRight = R"(<path d="M25 16 L20.5 12.5 L20.5 19.5 Z"/>)";
// Diagonal arrows point from the centre towards a corner.
constexpr std::string_view kUpRight = R"(<path d="M24 8 L23 14 L18 9 Z"/>)";
// The tip is about 11.3 from the centre, beyond the disc's radius of 10 but within the rim's 11.5,
// so it runs into the dark rim.
constexpr std::string_view kUpLeft = R"(<path d="M8 8 L14 9 L9 14 Z"/>)";
constexpr std::string_view kDownRight = R"(<path d="M24 24 L18 23 L23 18 Z"/>)";
constexpr std::string_view kDownLeft = R"(<path d="M8 24 L9 18 L14 23 Z"/>)";

// The values index the picture table, so they must stay contiguous from 0.
enum class Picture : std::uint8_t {
  NeutralBoth,
  NeutralAcross,
  NeutralAlong,
  Right,
  Left,
  Up,
  Down,
  UpRight,
  UpLeft,
  DownRight,
  DownLeft,
};
// Must equal the number of enumerators: a smaller count would let `autoscroll_cursor` index past
// the table.
constexpr std::size_t kPictures = 11;

// The centre dot is part of each picture; arrows are added for the directions shown.
std::string shapes_of(Picture p) {
  switch (p) {
    case Picture::NeutralBoth:
      return std::string(kDot) + std::string(kUp) + std::string(kDown) + std::string(kLeft) +
             std::string(kRight);
    case Picture::NeutralAcross:
      return std::string(kDot) + std::string(kLeft) + std::string(kRight);
    case Picture::NeutralAlong:
      return std::string(kDot) + std::string(kUp) + std::string(kDown);
    case Picture::Right:
      return std::string(kDot) + std::string(kRight);
    case Picture::Left:
      return std::string(kDot) + std::string(kLeft);
    case Picture::Up:
      return std::string(kDot) + std::string(kUp);
    case Picture::Down:
      return std::string(kDot) + std::string(kDown);
    case Picture::UpRight:
      return std::string(kDot) + std::string(kUpRight);
    case Picture::UpLeft:
      return std::string(kDot) + std::string(kUpLeft);
    case Picture::DownRight:
      return std::string(kDot) + std::string(kDownRight);
    case Picture::DownLeft:
      return std::string(kDot) + std::string(kDownLeft);
  }
  return {};
}

std::vector<std::uint8_t> mask_of(const std::string& svg) {
  const icon::IconSource source{"autoscroll", svg, kDesign};
  return icon::render_icon_mask(source, kSide, static_cast<float>(kSide), 0.0f, 0.0f);
}

// A white disc with a dark rim, its marks dark on it.
CursorImage draw_picture(Picture p) {
  // The rim's larger circle supplies the alpha, the disc inside it the white. Between radius 10
  // and 11.5 the disc is empty but alpha is set, which leaves the dark ring.
  const std::vector<std::uint8_t> rim = mask_of(R"(<circle cx="16" cy="16" r="11.5"/>)");
  const std::vector<std::uint8_t> disc = mask_of(std::string(kDisc));
  const std::vector<std::uint8_t> marks = mask_of(shapes_of(p));
  RgbaImage image{kSide, kSide, false, std::vector<std::uint8_t>(kSide * kSide * 4)};
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSide) * kSide; ++i) {
    // A mark takes away white in proportion to its coverage: with the disc at 255, a mark of 0
    // gives 255, 128 gives 127 and 255 gives 0. Adding 0.5 rounds to nearest.
    const float white = disc[i] / 255.0f * (1.0f - marks[i] / 255.0f);
    const auto level = static_cast<std::uint8_t>(white * 255.0f + 0.5f);
    image.pixels[i * 4 + 0] = level;
    image.pixels[i * 4 + 1] = level;
    image.pixels[i * 4 + 2] = level;
    image.pixels[i * 4 + 3] = rim[i];
  }
  const base::Result<std::vector<std::uint8_t>> png = write_png(image);
  // If encoding fails the image has empty bytes, but an entry is still made, so the later pictures
  // keep their indices.
  std::string bytes = png ? std::string(png->begin(), png->end()) : std::string();
  return CursorImage{base::Rc<std::string>::make(std::move(bytes)), kHot, kHot, 0};
}

// A pointer 40 right of the anchor and 10 below it, with containers on both axes, has direction
// (1, 0) and gets the right arrow, as 10 is within the dead zone.
Picture picture_for(const anchor_autoscroll::Active& active) {
  const AutoscrollDirection d = autoscroll_direction(active);
  if (d.x == 0 && d.y == 0) {
    if (active.horizontal && active.vertical) return Picture::NeutralBoth;
    // With no horizontal container the vertical picture is the fallback.
    return active.horizontal ? Picture::NeutralAcross : Picture::NeutralAlong;
  }
  // From here at least one axis is nonzero, so once the other is ruled out a plain sign test is
  // enough.
  if (d.y == 0) return d.x > 0 ? Picture::Right : Picture::Left;
  if (d.x == 0) return d.y < 0 ? Picture::Up : Picture::Down;
  if (d.y < 0) return d.x > 0 ? Picture::UpRight : Picture::UpLeft;
  return d.x > 0 ? Picture::DownRight : Picture::DownLeft;
}

}  // namespace

CursorRequest autoscroll_cursor(const anchor_autoscroll::Active& active) {
  // A function-local static is initialised once, even with several threads; the first call pays
  // for rendering and encoding the whole set.
  static const std::vector<CursorImage> pictures = [] {
    std::vector<CursorImage> all;
    all.reserve(kPictures);
    for (std::size_t i = 0; i < kPictures; ++i)
      all.push_back(draw_picture(static_cast<Picture>(i)));
    return all;
  }();
  return pictures[static_cast<std::size_t>(picture_for(active))];
}

}  // namespace tarn
