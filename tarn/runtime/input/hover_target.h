#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarn {

struct HitCx;

// The hover target so far: the longest element path, the later node among
// equals.
struct HoverBest {
  std::size_t path_length = 0;
  std::optional<std::uint32_t> index;

  friend bool operator==(const HoverBest&, const HoverBest&) = default;
};

// Goes on with the hover search over the nodes [from, to) after the first
// candidate: every hover-tracking node under the pointer that takes hover.
[[nodiscard]] HoverBest hover_target_rest(const HitCx& hit, std::uint32_t from, std::uint32_t to,
                                          float x, float y, HoverBest best);

}  // namespace tarn
