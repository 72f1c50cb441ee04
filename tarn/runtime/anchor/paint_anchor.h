#pragma once

// Where paint draws an anchored element: beside its anchor as this frame
// drew it, else where its anchor last was, else nowhere (an overlay is
// never drawn at the window's origin).

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/fx_hash.h"
#include "tarn-core/instance.h"
#include "tarn/runtime/anchor/placement.h"

namespace tarn {

class Scene;
class ScrollTable;
struct RetainedNode;
struct RetainedTree;
struct WindowMetrics;

// The last anchor rectangle and chain scale each anchored element was
// placed against, by node id.
struct AnchorPlacement {
  Corners anchor{};
  float scale = 1.0f;
};
using AnchorTable = std::unordered_map<std::uint64_t, AnchorPlacement, base::FxIdHash>;

// What placing an anchored element reads: the nodes, the frame's painted
// bounds so far (x, y, width, height in points; all 0 for a node not yet
// drawn), the scene and the scroll offsets, and what it keeps.
struct PaintAnchorCx {
  std::span<const RetainedNode> nodes;
  std::span<const Vec4> painted;
  const WindowMetrics& metrics;
  const Scene& scene;
  const ScrollTable* scrolls;
  AnchorTable& table;
  // Pairs of (path, kind) warned about once in the runtime's life.
  std::set<std::pair<std::string, std::string>>* warned;
  // Whether the node or one of its ancestors plays its exit.
  std::function<bool(std::uint32_t)> leaving;
};

enum class AnchorOutcome : std::uint8_t { NotAnchored, Placed, Suppressed };

struct PaintedAnchor {
  AnchorOutcome outcome = AnchorOutcome::NotAnchored;
  AnchoredPaintState state;
};

// Places the node at `index` when it is anchored: against the first
// earlier node with its anchor's key that is not leaving (the first
// leaving one when all are), else against the table's last entry for it.
// With neither it is suppressed, and the first time a (path, key) pair is
// met a line goes to stderr.
[[nodiscard]] PaintedAnchor paint_anchor(const PaintAnchorCx& cx, std::uint32_t index,
                                         bool parent_stop);

// Drops the entries of nodes the tree no longer holds.
void trim_anchor_table(AnchorTable& table, const RetainedTree& tree);

}  // namespace tarn
