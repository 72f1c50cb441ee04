#pragma once

#include <array>
#include <vector>

namespace tarn {

// The parts of `a` outside `b` (left, top, right, bottom): the bands above
// and below b, then the pieces left and right of it, each when not empty;
// `a` alone when they do not overlap.
[[nodiscard]] std::vector<std::array<float, 4>> rect_difference(const std::array<float, 4>& a,
                                                                const std::array<float, 4>& b);

}  // namespace tarn
