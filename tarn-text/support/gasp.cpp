/*
 * Decodes big-endian pairs of 16-bit values that follow a 4-byte header, for a count the caller
 * supplies.
 */
#include "tarn-text/support/gasp.h"

namespace tarn {
namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kRangeSize = 4;

uint16_t read_u16_be(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

std::optional<std::vector<GaspRange>> read_gasp_ranges(std::span<const uint8_t> table,
                                                       uint16_t count) {
  // Two ranges need 4 + 2 * 4 = 12 bytes; this check keeps the reads below in bounds. A zero count
  // skips it.
  if (count > 0 && table.size() < kHeaderSize + size_t{count} * kRangeSize) return std::nullopt;
  std::vector<GaspRange> ranges;
  ranges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeaderSize + i * kRangeSize;
    ranges.push_back({read_u16_be(table, at), read_u16_be(table, at + 2)});
  }
  return ranges;
}

}  // namespace tarn
