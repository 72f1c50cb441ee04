/*
 * Turns each mask row into a vertical interval around its centre and maps both ends of it to band
 * indices.
 */
#include "tarn/runtime/paint/mask_bands.h"

#include <cmath>

#include "tarn-text/outline/coverage.h"

namespace tarn {
namespace {

std::uint32_t band_of(float y, std::uint32_t bands, const MaskBandParams& p) {
  // `bands - 1` would wrap round at zero bands; the caller handles fewer than two before it gets
  // here.
  return outline::clamp_index(std::floor((y / p.scale - p.offset) * p.bands_per_unit), bands - 1);
}

}  // namespace

std::vector<BandRange> mask_row_bands(std::uint32_t first, std::uint32_t end, std::uint32_t bands,
                                      const MaskBandParams& params) {
  std::vector<BandRange> rows;
  for (std::uint32_t i = first; i < end; ++i) {
    if (bands < 2) {
      rows.push_back({});
      continue;
    }
    const float y = params.origin - (static_cast<float>(i) + params.row_offset + 0.5f);
    // y points up, so the lower edge gives the first band.
    const float low = y - params.extent - 2 * params.padding - params.bleed;
    const float high = y + params.extent + params.bleed;
    rows.push_back({band_of(low, bands, params), band_of(high, bands, params)});
  }
  return rows;
}

}  // namespace tarn
