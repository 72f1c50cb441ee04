#pragma once

// Runs of nodes taken from an old list into a new one, kept in list order:
// a run that follows the last one in both lists extends it, so the
// unchanged rows of one list come to one run.

#include <vector>

namespace tarn::commit {

// `Run` has `new_start`, `old_start` and `count`. Inlined: a commit
// appends a run a row.
template <class Run>
[[gnu::always_inline]] inline void append_joined(std::vector<Run>& runs, const Run& run) {
  if (!runs.empty()) {
    Run& last = runs.back();
    if (last.new_start + last.count == run.new_start &&
        last.old_start + last.count == run.old_start) {
      last.count += run.count;
      return;
    }
  }
  runs.push_back(run);
}

}  // namespace tarn::commit
