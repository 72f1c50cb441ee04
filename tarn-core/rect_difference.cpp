/*
 * Cuts one rectangle by another into at most four pieces that don't overlap, dropping the empty
 * ones.
 */
#include "tarn-core/rect_difference.h"

#include <algorithm>

namespace tarn {

std::vector<std::array<float, 4>> rect_difference(const std::array<float, 4>& a,
                                                  const std::array<float, 4>& b) {
  const auto [al, at, ar, ab] = a;
  const auto [bl, bt, br, bb] = b;
  const bool overlap = al < br && bl < ar && at < bb && bt < ab;
  if (!overlap) return {a};
  const float top = std::max(at, bt);
  const float bottom = std::min(ab, bb);
  const std::array<std::array<float, 4>, 4> pieces = {{
      {al, at, ar, top},
      {al, bottom, ar, ab},
      {al, top, std::max(al, bl), bottom},
      {std::min(ar, br), top, ar, bottom},
  }};
  std::vector<std::array<float, 4>> out;
  // For 0,0,10,10 minus 2,2,8,20 the bottom is 10, so the lower band is empty and three pieces
  // remain.
  for (const auto& p : pieces)
    if (p[0] < p[2] && p[1] < p[3]) out.push_back(p);
  return out;
}

}  // namespace tarn
