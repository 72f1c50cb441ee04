#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// The bands of a banded glyph outline that one pixel row of its mask
// reaches, first and last.
struct BandRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  friend bool operator==(const BandRange&, const BandRange&) = default;
};

// How mask rows map onto an outline's bands: rows run down from `origin`
// (y up, pixels), a row's coverage reaches `extent` either side of its
// centre plus `bleed`, and the lower side also twice `padding`; pixels over
// `scale` are font units, which minus `offset` times `bands_per_unit` give
// the band.
struct MaskBandParams {
  float origin = 0.0f;
  float row_offset = 0.0f;
  float extent = 0.0f;
  float padding = 0.0f;
  float bleed = 0.0f;
  float scale = 1.0f;
  float offset = 0.0f;
  float bands_per_unit = 0.0f;
};

// For mask rows [first, end) of an outline with `bands` bands.
[[nodiscard]] std::vector<BandRange> mask_row_bands(std::uint32_t first, std::uint32_t end,
                                                    std::uint32_t bands,
                                                    const MaskBandParams& params);

}  // namespace tarn
