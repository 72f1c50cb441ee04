#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

// An fvar axis record: OpenType tag (big-endian reading) and user range in
// 16.16 fixed point.
struct FvarAxis {
  uint32_t tag = 0;
  int32_t minimum = 0;
  int32_t default_value = 0;
  int32_t maximum = 0;
};

// One pair of an avar segment map, both in 2.14 fixed point.
struct AvarSegment {
  int16_t from = 0;
  int16_t to = 0;
};
using AvarSegmentMap = std::vector<AvarSegment>;

// An axis value as DirectWrite's font axis value records hold it: the tag's
// four characters in memory in reading order, the value in user units.
struct AxisValue {
  uint32_t tag = 0;
  float value = 0;
};

// The user-space value of every fvar axis that normalises to the instance's
// 2.14 coordinate: the middle of the range of such values, found by
// bisection. Missing or zero coordinates give the axis default. `avar`, when
// given, holds one segment map per axis in fvar order.
[[nodiscard]] std::vector<AxisValue> dwrite_axis_values(std::span<const FvarAxis> axes,
                                                        std::span<const int16_t> coords,
                                                        const std::vector<AvarSegmentMap>* avar);

}  // namespace tarn
