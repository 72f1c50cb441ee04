#pragma once

// A list's hand-off to a row inserted into it: while the row grows, the
// elements around the list that were still moving are drawn at the share of
// their old displacement the row has yet to grow, and rows growing beside
// it keep its pace, so nothing jumps while the new row is small.

#include <cstdint>
#include <vector>

#include "tarn-core/rect.h"

namespace tarn {

// An element drawn displaced from its laid-out frame: by `dy` and `dh` (the
// animated frame less the laid-out one when the hand-off was made) times
// the growth still to go.
struct HandoffRow {
  Rect frame;  // as laid out, relative to its parent
  std::uint64_t node = 0;
  float dy = 0.0f;
  float dh = 0.0f;
  // Where the element stands in the committed tree, checked against its
  // id before use: a step finds it there without a lookup until a commit
  // moves it.
  std::uint32_t at = UINT32_MAX;
};

// A row growing beside the new one, moved from `start` to `target` at the
// new row's pace.
struct HandoffFollower {
  std::uint64_t node = 0;
  float start = 0.0f;
  float target = 0.0f;
};

struct Handoff {
  std::vector<HandoffRow> rows;
  std::vector<HandoffFollower> followers;
  // The inserted row, whose height follower drives the hand-off.
  std::uint64_t driver = 0;
  // The scroll container that holds the list.
  std::uint64_t container = 0;
};

}  // namespace tarn
