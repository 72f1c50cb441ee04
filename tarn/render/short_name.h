#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace tarn {

// A name of at most N bytes kept in place, such as a shader variant's in
// the renderer's diagnostics.
template <std::size_t N>
struct ShortName {
  std::uint8_t length = 0;
  std::array<char, N> bytes{};

  [[nodiscard]] std::string_view view() const {
    return {bytes.data(), std::min<std::size_t>(length, N)};
  }
};

}  // namespace tarn

// A short name formats as its text, so width and alignment apply.
template <std::size_t N>
struct fmt::formatter<tarn::ShortName<N>> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const tarn::ShortName<N>& name, Context& cx) const {
    return fmt::formatter<std::string_view>::format(name.view(), cx);
  }
};
