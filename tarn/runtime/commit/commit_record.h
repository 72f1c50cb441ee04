#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/laid_texts.h"
#include "tarn/runtime/commit/settle_runs.h"

namespace tarn {

// What asks for the next commit and what the last one left: the frame's
// flags, the commit's own state and counters, and what decides whether the
// retained tree may be reused.
struct CommitRecord {
  std::uint8_t dirty = 0;
  std::uint8_t relayout = 0;
  std::uint8_t resize = 0;
  std::uint8_t window_frame_flag = 0;
  std::uint8_t relayout_only_after = 0;
  std::uint64_t count = 0;
  commit::CommitState state;
  std::uint64_t generation = 0;
  // Seeded once from TARN_COMMIT_BUDGET_MS; tests and benchmarks set it.
  std::optional<double> budget_ms;
  bool mounted = false;
  std::uint8_t force_full_build = 0;
  std::uint8_t needed = 0;
  float last_scale = 1.0f;
  std::uint64_t last_node_count = 0;
  double time = 0.0;
  std::uint64_t apply_count = 0;
  std::uint8_t frame_flags = 0;
  // The runs of the last apply that kept their running motion: the commit
  // took them over unchanged and the scene still shows them in place.
  std::vector<commit::SettledRun> kept_runs;
  // What the text lay-out of the last apply told of the tree's list, until
  // a commit begins over that list: taken by the next measure, dropped by
  // a relayout, whose read-back and lay-out may leave records they did not
  // keep.
  std::optional<commit::LaidTexts> laid_texts;
  // The nodes of the last apply whose paint track went on without motion
  // work: unchanged, plain, and at rest where the scene shows them.
  std::uint64_t kept_paint_tracks = 0;
  // The reduced-motion setting the last apply saw; a change re-evaluates
  // every node.
  std::uint8_t applied_reduced_motion = 0;
};

}  // namespace tarn
