#pragma once

// The window system's cursors: named ones it draws itself, and pictures
// it builds from pixels. A window shows one of either.

#include <cstdint>
#include <memory>
#include <vector>

namespace wsys {

enum class SystemCursor : std::uint8_t {
  Arrow,
  Hand,
  IBeam,
  Grab,
  Grabbing,
  NotAllowed,
  Move,
  ColumnResize,
  RowResize,
  Crosshair,
  ZoomIn,
  ZoomOut,
};

// Straight 8-bit RGBA rows, top to bottom, with the hot spot in pixels.
struct CursorPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hot_x = 0;
  std::uint32_t hot_y = 0;
  std::vector<std::uint8_t> rgba;
};

// A picture cursor the window system built; the back end knows what lies
// behind it, and lets it go with the last holder.
struct CustomCursor {
  virtual ~CustomCursor() = default;
};
using CustomCursorHandle = std::shared_ptr<const CustomCursor>;

}  // namespace wsys
