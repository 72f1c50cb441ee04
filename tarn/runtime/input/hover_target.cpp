/*
 * Carries a hover search on over a range of nodes, starting from the best candidate so far and
 * returning the better one.
 */
#include "tarn/runtime/input/hover_target.h"

#include <algorithm>

#include "tarn/runtime/input/hover_tests.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

HoverBest hover_target_rest(const HitCx& hit, std::uint32_t from, std::uint32_t to, float x,
                            float y, HoverBest best) {
  for (std::uint32_t i = from; i < to && i < hit.tree.nodes.size(); ++i) {
    if (!hover_tracked_hit(hit, i, x, y)) continue;
    const std::size_t length = hit.tree.nodes[i].path.size();
    // With a best length of 5, another path of length 5 takes the index and one of length 4
    // changes nothing.
    if (length >= best.path_length) best.index = i;
    best.path_length = std::max(best.path_length, length);
  }
  return best;
}

}  // namespace tarn
