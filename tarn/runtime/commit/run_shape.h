#pragma once

// What the passes after a flatten read of a memo's run, found once when the
// run is flattened: while the run is carried over its records stay as they
// were, so the passes take the answers from the run's memo entry instead of
// reading every record again.

#include <cstdint>
#include <vector>

namespace tarn::commit {

struct RunShape {
  // The offsets in the run, ascending, of the records the relayout visits
  // one by one (`relayout_visits`).
  std::vector<std::uint32_t> visited;
  // Whether the id of the run's record k is its first record's id plus k.
  bool ids_follow = false;
  // Whether every visited record is a text neither anchored nor
  // aspect-fitted: the relayout then lists them as texts unread.
  bool texts_only = false;
};

// A run the flatten carried over whole to `start` of the new list, with the
// shape its memo entry keeps of it.
struct CarriedRun {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  const RunShape* shape = nullptr;
};

}  // namespace tarn::commit
