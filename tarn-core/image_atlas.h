#pragma once

// The pages a window draws pictures from. Paint places each picture it
// draws at the mip level that suits the drawn size, on shelves of shared
// 1024-wide pages (or a page of its own when larger), copies pixels only
// when the picture or its shown frame changed, and tells the renderer which
// rows to upload. Used on the painting thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarn {

class LiveImage;
struct LiveImageState;

// The glyph atlas has pages and slots of its own: these are the image
// atlas's.
namespace image {

struct AtlasPage {
  static constexpr uint32_t kSharedSide = 1024;

  std::vector<uint8_t> pixels;  // width × height × 4; empty once released
  // Rows changed since the renderer last uploaded the page: first, end.
  std::optional<std::pair<uint32_t, uint32_t>> dirty;
  uint32_t width = 0, height = 0;
  uint32_t cursor_x = 0;
  uint32_t shelf_y = 0;
  uint32_t shelf_height = 0;
  bool used_last_frame = false;
  bool used_this_frame = false;

  [[nodiscard]] bool shared() const { return width <= kSharedSide && height <= kSharedSide; }
};

struct AtlasSlot {
  uint64_t page = 0;
  uint64_t generation = 0;  // of the pixels in the slot; 0 before the first copy
  uint64_t frame = 0;
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

}  // namespace image

// Where a placed picture lies, in texels of its page.
struct ImagePlacement {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  uint64_t page = 0;
  bool premultiplied = false;
  bool running = false;      // an animation still plays
  double next_change = 0.0;  // on the paint clock, when the shown frame changes
};

struct ImageAtlas {
  struct SlotKeyHash {
    std::size_t operator()(const std::pair<uint64_t, uint64_t>& key) const {
      return std::hash<uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
  };

  std::vector<image::AtlasPage> pages;
  // (image id, level index) → slot.
  std::unordered_map<std::pair<uint64_t, uint64_t>, image::AtlasSlot, SlotKeyHash> placements;
  // Image id → the paint clock at which its animation was first placed.
  std::unordered_map<uint64_t, double> animation_starts;
  // Image id → the picture as this frame first read it. Pictures decode
  // and change on their own threads; every pass over one frame (keep's
  // check pass among them) draws each as it stood at its first read.
  std::unordered_map<uint64_t, std::shared_ptr<const LiveImageState>> frame_pictures;

  // Before a frame's first paint pass: pictures are read anew.
  void begin_frame() { frame_pictures.clear(); }

  // After each painted frame: forgets what the frame did not draw, sparing
  // a shared page 0.
  void end_frame();
  // When the window trims its GPU memory: releases what the last frame did
  // not draw.
  void trim();
};

// The picture as the atlas's frame reads it: its state at the frame's
// first read.
[[nodiscard]] const LiveImageState& frame_picture(ImageAtlas& atlas, const LiveImage& image);

// Places the picture drawn at `width` × `height` device pixels, as the
// frame reads it; `animate` plays an animation against the paint clock
// `now`, else its first frame shows. None while the picture has no pixels
// or is too large.
[[nodiscard]] std::optional<ImagePlacement> place_image_in_atlas(ImageAtlas& atlas,
                                                                 const LiveImage& image,
                                                                 float width, float height,
                                                                 bool animate, double now);

}  // namespace tarn
