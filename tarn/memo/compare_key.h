#pragma once

#include <array>
#include <cstdint>

namespace tarn {

// The key under which the commit's memo reuse compares an element's inputs.
struct MemoCompareKey {
  float lead = 0.0f;
  std::array<std::uint8_t, 16> bytes{};
  std::uint8_t tail = 0;
};

// Equal when the leading floats compare equal (a NaN never does) and the
// bytes after them are the same.
[[nodiscard]] bool memo_key_equal(const MemoCompareKey& a, const MemoCompareKey& b);

}  // namespace tarn
