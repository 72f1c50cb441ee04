#pragma once

// What the CPU boot painter reads and writes each frame: the frame buffer
// it paints and the input built from the display list.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/outline/coverage.h"
#include "tarn-text/render_mode.h"
#include "tarn/render/cpu_boot/shade.h"
#include "tarn/render/half_color.h"

namespace tarn {

// The pixels the painter writes: premultiplied BGRA8 rows, top down. They
// keep the previous frame's pixels between frames; the painter relies on
// that for every bin it does not repaint.
struct FrameTarget {
  uint8_t* pixels = nullptr;
  uint64_t length = 0;  // bytes
  uint64_t pitch = 0;   // bytes per row
  uint32_t width = 0, height = 0;
};

struct FrameModes {
  ClipStops clip_stops;
  bool per_channel_text = false;  // subpixel coverage may be written per channel
  bool native_surfaces = false;
  bool effect_hook = false;
  HalfRounding half_rounding = HalfRounding::NearestEven;  // for layer tiles
  std::optional<TextRenderMode> text_render_mode;
  friend bool operator==(const FrameModes&, const FrameModes&) = default;
};

// One frame's input: the display list and what its records refer to.
struct CpuPaintInput {
  std::vector<std::span<const uint8_t>> atlas_pages;  // R8, rows of 2048
  std::span<const ImageRowSpan> images;               // by params.x of kind 7
  std::span<const Instance> instances;                // paint order
  // The glyph outline store, for glyphs drawn from their outlines.
  std::optional<std::span<const OutlineTexel>> outline_records;
  uint32_t width = 0, height = 0;
  Vec4 clear_color;  // premultiplied RGBA
  uint64_t atlas_generation = 0;
  FrameModes modes;
};

}  // namespace tarn
