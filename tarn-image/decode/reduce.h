#pragma once

// Pictures reduced to the size they are drawn at while they decode: a
// thumbnail of a huge file never holds the file's full picture in memory.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/image.h"

namespace tarn {

struct PixelSize {
  uint32_t width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The size that fits `width` × `height` inside a square of `box` pixels a
// side with the same shape, never larger than the stored size; a box of 0
// keeps the stored size.
[[nodiscard]] PixelSize reduced_size(uint32_t width, uint32_t height, uint32_t box);

// Box-filters straight RGBA rows, given top to bottom, into a smaller
// picture. Colour is summed in linear light weighted by coverage, so clear
// pixels lend no colour and a fine pattern keeps its brightness.
class RowReducer {
 public:
  RowReducer(uint32_t source_width, uint32_t source_height, PixelSize target);

  // One source row of source_width × 4 bytes.
  void add_row(std::span<const uint8_t> rgba);
  // The reduced picture, straight alpha; rows never given stay clear.
  [[nodiscard]] RgbaImage finish();
  [[nodiscard]] std::size_t source_row_bytes() const { return std::size_t{source_width_} * 4; }

 private:
  void emit_row();

  uint32_t source_width_, source_height_;
  PixelSize target_;
  std::vector<uint32_t> column_;  // source column → target column
  std::vector<float> sums_;       // a target row: linear r·a, g·a, b·a, a
  std::vector<uint32_t> counts_;  // samples in each target pixel
  uint32_t source_row_ = 0, target_row_ = 0;
  RgbaImage out_;
};

// A whole decoded picture reduced the same way; one of that size already
// is returned as it is.
[[nodiscard]] RgbaImage reduce_picture(RgbaImage source, PixelSize target);

}  // namespace tarn
