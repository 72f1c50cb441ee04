/*
 * Maps a byte range to its place after a cut became a 3-byte ellipsis, by how the two overlap.
 */
#include "tarn/el/byte_range.h"

namespace tarn {

std::optional<ByteRange> range_through_elision(ByteRange range, ByteRange cut) {
  const auto [s, e] = range;
  const auto [a, b] = cut;
  // For the cut [4, 10), 12 becomes 12 + 3 - 6 = 9.
  const auto shifted = [&](std::uint32_t x) { return x + 3 - (b - a); };
  const auto nonempty = [](std::uint32_t from, std::uint32_t to) -> std::optional<ByteRange> {
    if (from >= to) return std::nullopt;
    return ByteRange{from, to};
  };
  if (a >= e) return nonempty(s, e);
  if (s >= b) return nonempty(shifted(s), shifted(e));
  if (s <= a) {
    if (e > b) return ByteRange{s, shifted(e)};
    if (s < a) return ByteRange{s, a + 3};
    return std::nullopt;
  }
  if (e <= b) return std::nullopt;
  // A range starting inside the cut begins after the ellipsis: [6, 12) becomes [7, 9).
  return ByteRange{a + 3, shifted(e)};
}

}  // namespace tarn
