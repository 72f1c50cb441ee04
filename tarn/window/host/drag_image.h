#pragma once

// The picture a drag out of a window shows: the element's pixels taken
// from the window's frame as a PNG, laid out against the pointer, and
// turned into the premultiplied BGRA the drag's picture window shows.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/wsys/drag_out.h"
#include "tarn-core/color.h"
#include "tarn-core/rect.h"
#include "tarn-core/shape.h"
#include "tarn/render/cpu_boot/bin.h"

namespace tarn {

namespace drag_placement {
// The image's centre under the pointer.
struct Centered {};
// The image over the dragged element.
struct AtElement {};
// The image's top-left corner at this window point.
struct At {
  Point top_left;
};
}  // namespace drag_placement

using DragPlacement =
    std::variant<drag_placement::Centered, drag_placement::AtElement, drag_placement::At>;

// Everything in window points.
struct DragImage {
  std::optional<std::vector<std::uint8_t>> png;
  Point pointer;
  Rect element;
  std::optional<Point> display_size;  // width and height the image stands for
  DragPlacement placement = drag_placement::AtElement{};
};

// How a frame's bytes hold a pixel: the channel order, and whether its
// colours are premultiplied in linear light and stored sRGB-encoded.
// A frame of an opaque window keeps no alpha the screen shows: its pixels
// read back opaque.
enum class FrameChannels : std::uint8_t { Rgba, Bgra };
enum class FrameTransfer : std::uint8_t { Plain, Srgb };
enum class FrameAlpha : std::uint8_t { Premultiplied, Opaque };

struct FrameFormat {
  FrameChannels channels = FrameChannels::Bgra;
  FrameTransfer transfer = FrameTransfer::Srgb;
  FrameAlpha alpha = FrameAlpha::Opaque;
};

// An element's pixels read back from a frame, as a PNG with where it lies.
struct ExportedDragImage {
  std::vector<std::uint8_t> png;
  Point size;    // points
  Point origin;  // window points
};

// The element's box in pixels of a frame `width` × `height` at `scale`:
// its visible part, or none when nothing of it is inside.
[[nodiscard]] std::optional<PixelRect> drag_pixel_rect(Rect box, float scale, std::uint32_t width,
                                                       std::uint32_t height);

// Premultiplied frame pixels to straight RGBA, rows of `pitch` bytes.
[[nodiscard]] std::vector<std::uint8_t> straight_rgba(std::span<const std::uint8_t> rows,
                                                      std::size_t pitch, std::uint32_t width,
                                                      std::uint32_t height, FrameFormat format);

// The rectangle of a frame `width` × `height` that `pixels` begins at,
// as the drag's PNG; none when the box misses the frame or encoding fails.
[[nodiscard]] std::optional<ExportedDragImage> export_drag_image(
    std::span<const std::uint8_t> frame, std::size_t pitch, std::uint32_t width,
    std::uint32_t height, Rect box, float scale, FrameFormat format);

// The PNG laid over an opaque background (linear light); the PNG as it
// was when it does not decode or encode.
[[nodiscard]] std::vector<std::uint8_t> flatten_drag_image(std::vector<std::uint8_t> png,
                                                           Color background);

// What the drag's picture window shows at `scale`: the decoded image,
// premultiplied BGRA, with the pixel under the pointer; none without an
// image that decodes.
[[nodiscard]] std::optional<wsys::DragPicture> drag_picture_of(const DragImage& image, float scale);

}  // namespace tarn
