#pragma once

// What a growth list keeps from one commit to the next, and the per-row
// moving state the growth step leaves for the per-node motion. The commit's
// growth step writes it; the frame's paint reads it to draw the rows at
// their animated heights.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-motion/follower.h"
#include "tarn/runtime/motion/growth_run.h"
#include "tarn/runtime/motion/handoff.h"

namespace tarn {

// Row height changes are held until `from` after the list's width changed;
// filling rows may shrink until `until`.
struct WidthHold {
  double from = 0.0;
  double until = 0.0;
};

// Two rows whose join elements keep a gap between them while a reorder
// moves them. Paint reads `apart` as its joint mode (1: eased, paced by
// the row `between`; else linear), pulling the gap from `old_gap` toward
// `value`, and writes `last_gap`.
struct JoinedRow {
  std::int32_t apart = 0;
  float carried_gap = 0.0f;
  std::uint64_t between = 0;
  std::uint64_t first_row = 0;
  std::uint64_t first_join = 0;
  float first_join_height = 0.0f;
  std::uint64_t second_row = 0;
  std::uint64_t second_join = 0;
  float second_join_height = 0.0f;
  float old_gap = 0.0f;
  float value = 0.0f;
  float last_gap = 0.0f;
};

// A fold the frame's scroll pass holds: how far the row's shown height was
// cut at once, and the row.
struct HeldFold {
  float jump = 0.0f;
  std::uint64_t row = 0;
};

template <class T>
using GrowthMap = std::unordered_map<std::uint64_t, T, base::FxIdHash>;

// How far above (negative) or below its place each row of a reordered list
// stood in the order before, by row node id; rows that kept their place
// have no entry.
struct RowReorder {
  GrowthMap<float> shifts;

  [[nodiscard]] float shift_of(std::uint64_t row) const {
    const auto found = shifts.find(row);
    return found == shifts.end() ? 0.0f : found->second;
  }
};

// A content slide held back while its row still grows the other way: it
// joins the next slide of the same key.
struct DeferredSlide {
  float amount = 0.0f;
  float row_height = 0.0f;  // the row's height when the slide was held
  std::uint64_t key = 0;
  std::uint64_t row = 0;  // the row's node id
};

struct GrowthState {
  std::optional<WidthHold> hold;
  // The rows as last committed, folding rows included, top to bottom.
  std::vector<std::uint64_t> order;
  std::vector<JoinedRow> joined;
  std::vector<HeldFold> fold_holds;
  std::vector<GrowthRun> runs;
  // Clock time at which a folding row starts to fold.
  GrowthMap<double> fold_times;
  // Each row's top minus the list's top.
  GrowthMap<float> row_offsets;
  // The height a row takes when the width hold releases it.
  GrowthMap<float> held_heights;
  RowReorder reorder;
  std::vector<DeferredSlide> deferred_slides;
  // The hand-off to the row last inserted, while that row still grows.
  std::optional<Handoff> handoff;
  std::array<float, 2> window_size{};
  float lead = 0.0f;   // first row's top minus the list's top
  float trail = 0.0f;  // the list's bottom minus the last row's bottom
  float gap = 0.0f;
  float last_width = 0.0f;
  float window_offset = 0.0f;
  // Some row still grows or is held.
  bool growing = false;
  // Some row is not at rest.
  bool moving = false;
  // Height the rows gained since bottom-follow last took it, in points.
  float pending_growth = 0.0f;
  // Set by a commit that gave a row more height: bottom-follow's follower
  // starts over and waits before it moves.
  bool restart = false;
};

// What the per-node motion reads of a row the growth step saw move.
struct RowState {
  bool moving = false;
  float shift = 0.0f;
  bool mode = false;
  bool neighbour = false;
};

using RowStates = GrowthMap<RowState>;

// What decides a row's state: its follower (none when it has none), its
// reorder shift, whether a list request asks for the moving rows, whether
// a row beside it shifts, and whether it lies in the list's built window.
struct RowStateInputs {
  const SpringFollower* follower = nullptr;
  float shift = 0.0f;
  bool mode = false;
  bool neighbour = false;
  bool in_window = false;
};

// A row that shifts, or under the mode one whose follower is not at rest,
// is moving; a row neither moving nor beside a shift, or outside the
// window, has no state.
[[nodiscard]] std::optional<RowState> row_state_of(const RowStateInputs& row);

// A row follower at rest: at its goal within 1/128 (1/16 while it follows
// with no response time toward a non-zero goal), slow, and its edge band
// run out.
[[nodiscard]] bool row_follower_settled(const SpringFollower& follower);

}  // namespace tarn
