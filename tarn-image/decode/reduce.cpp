/*
 * Shrinks a picture by averaging boxes of source pixels one row at a time, so a caller needs only
 * the current source row and the small result in memory. The constructor fixes the target column
 * of each source column, add_row sums pixels for the current target row, and emit_row turns the
 * sums into bytes once a source row belongs to the next target row. finish must come last, because
 * it writes the row still being summed and gives the picture away.
 */
#include "tarn-image/decode/reduce.h"

#include <algorithm>
#include <cmath>

#include "tarn-image/mip.h"

namespace tarn {

PixelSize reduced_size(uint32_t width, uint32_t height, uint32_t box) {
  const uint32_t longest = std::max(width, height);
  if (box == 0 || longest <= box) return {width, height};
  const auto side = [&](uint32_t v) {
    // Rounds to the nearest pixel in 64 bits: 4000 × 3000 in a box of 256 gives (3000 · 256 +
    // 2000) / 4000 = 192 for the height. The max keeps a very thin picture from losing a side.
    const uint64_t scaled = (uint64_t{v} * box + longest / 2) / longest;
    return static_cast<uint32_t>(std::max<uint64_t>(1, scaled));
  };
  return {side(width), side(height)};
}

RowReducer::RowReducer(uint32_t source_width, uint32_t source_height, PixelSize target)
    : source_width_(source_width),
      source_height_(source_height),
      target_(target),
      column_(source_width),
      sums_(std::size_t{target.width} * 4),
      counts_(target.width) {
  // Five source columns over two target columns map to 0, 0, 0, 1, 1; boxes can differ in size,
  // which is why counts_ is kept.
  for (uint32_t x = 0; x < source_width; ++x)
    column_[x] = static_cast<uint32_t>(uint64_t{x} * target.width / source_width);
  out_.width = target.width;
  out_.height = target.height;
  out_.pixels.assign(std::size_t{target.width} * target.height * 4, 0);
}

void RowReducer::add_row(std::span<const uint8_t> rgba) {
  // Surplus and short rows are ignored, and a short one does not advance source_row_.
  if (source_row_ >= source_height_ || rgba.size() < std::size_t{source_width_} * 4) return;
  const auto row = static_cast<uint32_t>(uint64_t{source_row_} * target_.height / source_height_);
  if (row != target_row_) {
    emit_row();
    target_row_ = row;
  }
  const SrgbTables& srgb = SrgbTables::get();
  for (uint32_t x = 0; x < source_width_; ++x) {
    const uint8_t* p = rgba.data() + std::size_t{x} * 4;
    const float a = srgb.alpha[p[3]];
    float* sum = sums_.data() + std::size_t{column_[x]} * 4;
    sum[0] += srgb.decode[p[0]] * a;
    sum[1] += srgb.decode[p[1]] * a;
    sum[2] += srgb.decode[p[2]] * a;
    sum[3] += a;
    ++counts_[column_[x]];
  }
  ++source_row_;
}

void RowReducer::emit_row() {
  const SrgbTables& srgb = SrgbTables::get();
  uint8_t* out = out_.pixels.data() + std::size_t{target_row_} * target_.width * 4;
  for (uint32_t x = 0; x < target_.width; ++x, out += 4) {
    const float* sum = sums_.data() + std::size_t{x} * 4;
    // A clear pixel keeps the zeros set by the constructor, and the division below never sees a
    // zero alpha sum.
    if (counts_[x] == 0 || sum[3] <= 0.0f) continue;
    for (int c = 0; c < 3; ++c)
      out[c] = srgb.encode(std::clamp(sum[c] / sum[3], 0.0f, 1.0f));
    // Colour is divided by the alpha sum but alpha by the sample count: a sum of 1 over 4 samples
    // gives 63.75, stored as 64.
    out[3] = static_cast<uint8_t>(std::lround(std::min(1.0f, sum[3] / counts_[x]) * 255.0f));
  }
  std::fill(sums_.begin(), sums_.end(), 0.0f);
  std::fill(counts_.begin(), counts_.end(), 0u);
}

RgbaImage RowReducer::finish() {
  if (source_row_ > 0) emit_row();
  // Makes a later add_row return early, since out_ is moved from here.
  source_row_ = source_height_;
  return std::move(out_);
}

RgbaImage reduce_picture(RgbaImage source, PixelSize target) {
  if (target == PixelSize{source.width, source.height}) return source;
  RowReducer reducer(source.width, source.height, target);
  const std::size_t stride = std::size_t{source.width} * 4;
  for (uint32_t y = 0; y < source.height; ++y)
    reducer.add_row(std::span(source.pixels).subspan(y * stride, stride));
  return reducer.finish();
}

}  // namespace tarn
