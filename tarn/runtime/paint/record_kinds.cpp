#include "tarn/runtime/paint/record_kinds.h"

#include <cmath>

#include "tarn-core/instance.h"

namespace tarn {

std::vector<std::uint8_t> classify_record_values(std::span<const Instance> records) {
  std::vector<std::uint8_t> out;
  out.reserve(records.size());
  for (const Instance& record : records) {
    const float v = record.params.y;
    std::uint8_t kind = 14;
    if (v == 0.0f) {
      kind = 0;
    } else if (v >= 1.0f && v <= 13.0f && v == std::trunc(v)) {
      kind = static_cast<std::uint8_t>(v);
    }
    out.push_back(kind);
  }
  return out;
}

}  // namespace tarn
