#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-motion/follower.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/flights.h"
#include "tarn/runtime/motion/presence_map.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

// The window's motion: the runtime clock and the motion time it drives, the
// scene and its flights, each node's presence, and the springs of growing
// rows.
struct MotionState {
  // Seconds on the runtime clock, and the motion time, which runs at
  // `time_scale` of it.
  double clock = 0.0;
  // Where the clock reads real time from, when it does, and the clock it
  // reads: the window host's loop clock, else the steady clock.
  std::optional<Instant> clock_anchor;
  std::function<Instant()> clock_source;
  double time = 0.0;
  float time_scale = 1.0f;
  std::uint8_t reduced_motion = 0;
  std::uint8_t animating = 0;
  std::uint8_t reveal_animate = 0;
  // Some node of the tree runs its motion at another rate than the scene's
  // clock, as the last commit left it.
  bool any_clock_rate = false;
  Scene scene;
  FlightRegistry flights;
  // Element flights handlers asked for, waiting for the next commit.
  std::vector<FlightRequest> element_flights;
  // The nodes that have flown, one entry each, the latest flight last.
  std::vector<LandedEntry> landed;
  // The last commit's matched ids in tree order.
  std::vector<FlightIdEntry> matched_ids;
  // The nodes the last commit's landing holds placed at once, by id and as
  // one byte per node of the list it committed.
  std::unordered_set<NodeId, base::FxIdHash> held;
  std::vector<std::uint8_t> held_mask;
  // The motion glue's diagnostics, kept while present (a tool or a test
  // sets it).
  std::optional<std::vector<std::string>> diagnostics;
  // The nodes gone from the tree whose text reveals are kept a while, the
  // most recently gone first.
  std::vector<NodeId> detached_reveals;
  // The scale presences are rasterised at, and the presences to rasterise
  // again since it moved.
  float raster_scale = 1.0f;
  PresenceMap presence;
  std::vector<std::uint64_t> rerasterize;
  // The spring followers of growing rows, by node id.
  std::unordered_map<std::uint64_t, SpringFollower, base::FxIdHash> growth_followers;
  // Growth lists by the list's node id, and by row id the key of the
  // element inside a row that stays put while the row's content runs ahead
  // of its edge.
  GrowthMap<GrowthState> growth_states;
  GrowthMap<std::string> growth_anchors;
  // Which rows of a list overlap another element, for the handlers that
  // asked.
  RowWindows row_windows;
  // Paths whose elements start over without running motion at the next
  // apply: their scene nodes and those of everything inside go.
  std::unordered_set<std::string> resets;
};

}  // namespace tarn
