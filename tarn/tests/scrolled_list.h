// A scrolling viewport over a virtual list, as several commit and frame
// tests build it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"

namespace tarn::test {

// A column viewport `height` points high, keyed `key`, scrolling the
// virtual list "list" of `count` rows keyed "row-N" that `row` builds.
inline El scrolled_list(std::uint64_t count, std::function<El(std::uint64_t)> row,
                        std::string key = "scroll", float height = 400.0f) {
  El scroll = El{}.key(std::move(key)).height(Dimension::points(height));
  const auto hidden = static_cast<std::uint8_t>(flexgrid::Overflow::Hidden);
  const auto scrolls = static_cast<std::uint8_t>(flexgrid::Overflow::Scroll);
  scroll.style.flex_bits = static_cast<std::uint8_t>(1u | (hidden << 4) | (scrolls << 6));
  El list = El{}.key("list").virtualize().growth(GrowthSpec{});
  list.style.flex_bits = 1;  // column
  list = std::move(list).virtual_rows(
      count, std::move(row), [](std::uint64_t i) { return "row-" + std::to_string(i); }, true);
  return std::move(scroll).child(std::move(list));
}

}  // namespace tarn::test
