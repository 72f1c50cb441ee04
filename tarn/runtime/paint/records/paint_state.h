#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-core/rect.h"
#include "tarn-motion/looping.h"
#include "tarn/runtime/anchor/paint_anchor.h"
#include "tarn/runtime/paint/records/content_state.h"
#include "tarn/runtime/paint/records/cycle_state.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/exit_cache.h"
#include "tarn/runtime/paint/records/icon_state.h"
#include "tarn/runtime/paint/records/input_regions.h"
#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/paint/records/pass_state.h"
#include "tarn/runtime/paint/records/text_flight.h"
#include "tarn/runtime/paint/records/tooltip_help.h"
#include "tarn/runtime/tree/painted_record.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct ImageAtlas;

// A node's scale as paint last saw it, and when it changed (motion time).
struct ScaleSettle {
  float last = 1.0f;
  double changed = -std::numeric_limits<double>::infinity();
};

// The paint's state between frames: the display lists, what the pass keeps
// from one frame to the next, the renderer-alone cycles and what the last
// pass left for input (regions, tooltips) and for flying texts.
struct PaintState {
  // Per node, what the last paint drew.
  std::vector<PaintedRecord> painted;
  PaintedChanges painted_changes;
  std::uint8_t clear_transparent = 0;
  // This frame's display list, which the renderers draw, and last frame's,
  // which paint keep copies unchanged subtrees from.
  DisplayList display_list;
  DisplayList last_display_list;
  PaintPassState pass;
  ContentPaintState content;
  // The image library's atlas pictures are placed in; none until one is
  // attached, and then pictures draw nothing.
  ImageAtlas* images = nullptr;
  // Per node; nodes past the end paint at scale 1.
  std::vector<float> scales;
  // The records drawn for the current scale, dropped when it changes.
  std::vector<std::uint64_t> scale_dependent_records;
  std::uint32_t backdrop_regions = 0;
  // Whether the paint may reuse a node's output of the last frame.
  bool keep_on = true;
  // Whether a pass that reused some is checked against a fresh one.
  bool keep_verify = false;
  // Whether the walk may write the rows of a subtree drawn far out of view
  // without visiting its nodes; tests turn it off to compare the passes.
  bool far_pass_on = true;
  PaintKeepInputs keep;
  // Which nodes are leaving, filled once a frame before the paint pass.
  ExitCache exit_cache;
  std::uint64_t frame_counter = 0;
  // A paint pass ran: the display list holds the window's first picture.
  bool first_paint_done = false;
  SrgbColors srgb_colors = SrgbColors::Off;

  // Renderer-alone frames: what the last pass recorded, the loops on
  // screen, and what keeps the frame loop live between passes.
  PaintCycleState cycle;
  LoopRegistry loops;
  IconPaintState icons;
  std::optional<EarliestWake> earliest_wake;
  PeriodicTick periodic_tick;
  std::uint8_t loops_need_frames = 0;
  // By node id, the nodes whose own scale is not 1 or settles; set while
  // one settles this pass.
  std::unordered_map<std::uint64_t, ScaleSettle, base::FxIdHash> scale_settle;
  std::uint8_t scale_settling = 0;
  std::uint8_t icons_animate = 0;
  // The frame step's verdict: something moves (1), and which kinds of motion.
  std::uint8_t motion_live = 0;
  std::uint16_t motion_kinds = 0;
  // 0 while the frame loop is idle.
  std::uint8_t live_loop_state = 0;
  std::optional<double> list_fill_deadline;

  // Where nodes took input in the last pass, searched from the last record.
  InputRegions regions;
  TooltipHelp tooltip_help;
  // Texts flying from their old place to their new one.
  std::vector<TextFlight> text_flights;
  // Where each anchored element's anchor was when last found.
  AnchorTable anchors;
};

// The scale the last paint drew the node at; 1 for a node it did not draw.
[[nodiscard]] inline float paint_scale_of(const PaintState& paint, std::uint32_t index) {
  return paint_scale_of(paint.scales, index);
}

}  // namespace tarn
