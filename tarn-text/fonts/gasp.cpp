#include "tarn-text/fonts/gasp.h"

#include <algorithm>
#include <cmath>

#include "base/int_math.h"
#include "tarn-text/fonts/font_tables.h"

namespace tarn {
namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kRangeSize = 4;
// GASP_GRIDFIT and GASP_SYMMETRIC_GRIDFIT.
constexpr uint16_t kGridFitBits = 0x0005;

// The size rounded to whole pixels per em, saturating at both ends.
uint32_t ppem_of(float size) {
  return base::saturating_cast<uint32_t>(std::round(size));
}

}  // namespace

std::optional<std::vector<GaspRange>> read_gasp_ranges(std::span<const uint8_t> table,
                                                       uint16_t count) {
  if (count > 0 && table.size() < kHeaderSize + size_t{count} * kRangeSize) return std::nullopt;
  std::vector<GaspRange> ranges;
  ranges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeaderSize + i * kRangeSize;
    ranges.push_back({*read_u16(table, at), *read_u16(table, at + 2)});
  }
  return ranges;
}

bool gasp_wants_hinting(std::span<const uint8_t> data, uint32_t face_index, float size) {
  std::optional<uint32_t> offset = face_offset(data, face_index);
  if (!offset) return true;
  auto gasp = find_table(data, *offset, tag_of("gasp"));
  if (!gasp || gasp->size() < kHeaderSize) return true;
  // Ranges that do not fit in the table are skipped, so read only those that do.
  const size_t fitting = (gasp->size() - kHeaderSize) / kRangeSize;
  const auto count = static_cast<uint16_t>(std::min<size_t>(*read_u16(*gasp, 2), fitting));
  const uint32_t ppem = ppem_of(size);
  const std::vector<GaspRange> ranges = *read_gasp_ranges(*gasp, count);
  for (const GaspRange& range : ranges) {
    if (range.max_ppem >= ppem) return (range.behaviour & kGridFitBits) != 0;
  }
  return true;
}

}  // namespace tarn
