#pragma once

#include <cstdint>
#include <vector>

// Trapezoid coverage of one band of one pixel row, added to the
// accumulation mask of the analytic rasteriser.
namespace tarn::icon::analytic_coverage {

struct CoverageMask {
  std::vector<uint8_t> bytes;  // width × height + 2: a spare byte on each end
  uint64_t stride = 0;
  int32_t left = 0;
  int32_t top = 0;

  uint8_t* at(int32_t x, int32_t row);  // null when outside the bytes
};

namespace blit {
void cover_trapezoid_row(CoverageMask& mask, int32_t row, int32_t ul, int32_t ur, int32_t ll,
                         int32_t lr, int32_t left_inv_slope, int32_t right_inv_slope,
                         uint8_t full_alpha, bool crowded);
void cover_sloped_row(CoverageMask& mask, int32_t row, int32_t ul, int32_t ur, int32_t ll,
                      int32_t lr, int32_t left_inv_slope, int32_t right_inv_slope,
                      uint8_t full_alpha, bool crowded);
}  // namespace blit

}  // namespace tarn::icon::analytic_coverage
