#pragma once

// What the layout events last reported of each node, so that a pass queues
// an event only for a node that moved past half a point since.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-core/rect.h"
#include "tarn-core/shape.h"

namespace tarn {

// A painted rectangle at rest, and the laid rectangle as its ancestors'
// scales show it: a change of the painted one alone means it was moved
// (scrolled, anchored) rather than laid out anew.
struct DrawnLayout {
  Rect painted;
  Rect signature;
};

// Everything a layout report's rectangles follow from: the tree as its
// summary was last gathered (laid rectangles change only with it), the
// containers' offsets and the window's metrics. While these stay as the
// last pass read them, and no node leaves, the pass would report nothing
// and store what each entry holds already.
struct LayoutReportInputs {
  std::uint64_t summary_stamp = 0;
  // The applies so far: with the stamp one further, the tree changed once
  // since, by one apply over the list this pass read.
  std::uint64_t applies = 0;
  std::uint64_t offsets = 0;
  Point window_position;
  float scale_factor = 0.0f;
  float logical_width = 0.0f;
  float logical_height = 0.0f;

  friend bool operator==(const LayoutReportInputs&, const LayoutReportInputs&) = default;
};

// Nodes the last apply took over as their old nodes stood: the same ids,
// paths, handlers and laid boxes, with no motion of their own.
struct KeptNodes {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
};

// What the applies left: how many there have been, and the nodes the last
// one kept, in list order, found only for a pass that can use them.
struct AppliedChange {
  std::uint64_t applies = 0;
  std::function<std::span<const KeptNodes>()> kept;
};

// What a pass of the layout reports holds as a node's last report.
struct ReportedRect {
  std::uint64_t node_id = 0;
  Rect rect;
};

// Each memory holds exactly the nodes its last pass examined, so a node
// that leaves and comes back reports again as new. A report pass's memory
// is in the order it examined the nodes, the order the next pass takes
// them in while the tree keeps its shape.
struct LayoutEventMemory {
  std::vector<ReportedRect> layout;
  std::vector<ReportedRect> screen;
  // What the last pass of each kind read; none when it cannot be told.
  std::optional<LayoutReportInputs> layout_inputs;
  std::optional<LayoutReportInputs> screen_inputs;
  // Whether the tree the last pass of each kind read was plain: each node
  // placed where its layout put it (none anchored), none kept leaving, and
  // each id held once.
  bool layout_plain = false;
  bool screen_plain = false;
  std::unordered_map<std::uint64_t, DrawnLayout, base::FxIdHash> drawn;
  std::unordered_map<std::uint64_t, bool, base::FxIdHash> visible;
};

// The part of the content a scrolled viewport shows: its top edge, how far
// it is scrolled, and its height (0: the window's).
struct ViewportBand {
  float top = 0.0f;
  float offset = 0.0f;
  float height = 0.0f;
};

class ScrollTable;
struct LayoutReadRecord;
struct MotionState;
struct PaintState;
struct QueuedInput;
struct RetainedTree;
struct WindowMetrics;

// What the layout events read, the memories they keep in the layout-read
// record, and the input queue they queue their events on.
struct LayoutEventCx {
  const RetainedTree& tree;
  const MotionState& motion;
  const ScrollTable& states;
  const PaintState& paint;
  const WindowMetrics& metrics;
  LayoutReadRecord& record;
  std::vector<QueuedInput>& queue;
  // While the reads are silent only moves are reported as drawn layouts.
  bool read_silence = false;
};

// Layout events, each queued only when its rectangle moved past half a
// point from the last report: on_layout_tx (window points) or, with
// `screen`, on_screen_layout_tx (screen pixels); `quiet` records without
// events. True when one was queued. After one apply, only the reporters
// it did not keep are looked at, when `applied` can tell.
bool report_layout_changes(const LayoutEventCx& cx, bool quiet, bool screen,
                           const AppliedChange& applied);
// on_drawn_layout_tx for painted nodes at rest, marked moved-only when
// their layout is unchanged; while the reads are silent only those.
bool report_drawn_layouts(const LayoutEventCx& cx);
// on_visible when at least half of a node, or half the visible band when
// it is larger, comes on or goes off.
bool report_visibility(const LayoutEventCx& cx);

}  // namespace tarn
