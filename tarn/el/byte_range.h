#pragma once

#include <cstdint>
#include <optional>

namespace tarn {

struct ByteRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// A text range after the cut [a, b) was replaced by the 3-byte ellipsis;
// none when nothing of it is left.
[[nodiscard]] std::optional<ByteRange> range_through_elision(ByteRange range, ByteRange cut);

}  // namespace tarn
