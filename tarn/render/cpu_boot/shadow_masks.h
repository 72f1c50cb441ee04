#pragma once

// Blurred shadow masks kept across frames: a kind 1 record's coverage at
// every pixel of its reach, and the source bytes of its colour there,
// computed once while its box (size, corners, blur, hole, colour and the
// fraction of its position) stays the same. Where its geometry lies on a
// 1/256 pixel grid, every coordinate the shader subtracts is exact, so the
// same box at another whole-pixel position has the same coverage and one
// mask serves all of them.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

struct ShadowMask {
  // The pixel of mask texel (0, 0), relative to the whole-pixel part of
  // the record's position.
  int32_t x0 = 0, y0 = 0;
  uint32_t width = 0, height = 0;
  std::vector<float> coverage;  // row by row
  std::vector<uint32_t> bytes;  // BGRA source bytes of colour × coverage
  // Per row, the texel columns [first, end) of its longest run of one
  // source word, which is blended as one colour.
  std::vector<std::pair<uint32_t, uint32_t>> flat;
};

class ShadowMasks {
 public:
  // Per record of the frame, its mask (null where none applies). A mask is
  // made for a box that this frame paints (`painted` not 0) and that the
  // frame before had too, so that a box that changes every frame, as in an
  // animation, is shaded as it is drawn; masks no record of this frame has
  // are dropped.
  [[nodiscard]] std::vector<const ShadowMask*> prepare(std::span<const Instance> instances,
                                                       std::span<const uint8_t> painted);

 private:
  using Key = std::array<float, 15>;
  struct Entry {
    Key key{};
    ShadowMask mask;
    bool used = false;
  };
  std::vector<Entry> entries_;
  std::vector<Key> seen_;  // boxes of the last frame without a mask
};

// The frame pixel of texel (0, 0) of a record's mask.
[[nodiscard]] std::pair<int64_t, int64_t> mask_origin(const ShadowMask& mask,
                                                      const Instance& shadow);

}  // namespace tarn
