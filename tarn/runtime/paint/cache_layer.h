#pragma once

// Cache layers: an element's subtree drawn into a layer the renderer keeps
// from frame to frame. While nothing inside changes, the pass sends only
// the layer's composite and the renderer draws its kept target.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/layer_scope.h"
#include "tarn/runtime/paint/records/turn.h"

namespace tarn {

struct DisplayList;

// What the pass works out before its walk, per node: inside a cache
// layer's subtree, changing from frame to frame, holding what a kept layer
// cannot stand in for, and the sum of the values the subtree paints from.
struct CacheAnalysis {
  bool any = false;
  std::uint64_t env_key = 0;
  std::vector<std::uint8_t> scope;
  std::vector<std::uint8_t> live;
  std::vector<std::uint8_t> content;
  std::vector<std::uint64_t> hash;
};

void analyse_cache_layers(const PaintCx& px, CacheAnalysis& out);

// The one cache layer open in a walk.
struct CacheScope {
  bool reuse = false;  // stands in with the kept layer; else records
  std::uint64_t count = 0;
  bool scaling = false;
  float seen_scale = 1.0f;
  double scaled_at = 0.0;
  std::uint32_t node = 0;
  std::uint64_t key = 0;
  std::size_t opening = 0;
  std::size_t surfaces_before = 0;
  Vec4 origin;  // x, y, width, height in device pixels
  std::uint64_t content_key = 0;
  float layer_scale = 1.0f;
  float window_scale = 1.0f;
};

// What a cache-layer element's visit asks of the layer: whether its
// subtree is drawn into one, and which bounds it checks against the view.
struct CacheCandidate {
  bool cached = false;
  // The layer lies wholly out of view: its subtree draws nothing.
  bool out_of_view = false;
};

struct CacheNode {
  std::uint32_t index = 0;
  std::uint64_t id = 0;
  Vec4 edges;          // device pixels
  float scale = 1.0f;  // the node's accumulated scale
  float opacity = 1.0f;
  bool rotated = false;
  const Turn* turn = nullptr;  // an ancestor's rotation, when one applies
  Vec4 clip = kUnboundedClip;
  float margin = 0.0f;
};

// The layer open in a walk, and its closing.
class PendingCacheLayer {
 public:
  PendingCacheLayer(const PaintCx& px, std::uint64_t& draw_items)
      : px_(px), draw_items_(draw_items) {}

  [[nodiscard]] bool open() const { return scope_.has_value(); }
  // Whether the node is drawn into a cache layer this frame.
  [[nodiscard]] CacheCandidate candidate(const CacheAnalysis& analysis, const CacheNode& node,
                                         float window_width, float window_height);
  // Right after the group scope's composite: reuses the kept layer (true:
  // the subtree draws nothing) or records the subtree.
  bool begin(const CacheAnalysis& analysis, const CacheNode& node, float parent_hover,
             const LayerScope& opened);
  // Closes the scope when it is the layer's; false for any other scope.
  bool close(DisplayList& list, const LayerScope& scope);

 private:
  void close_reused(DisplayList& list);
  void close_recorded(DisplayList& list, const LayerScope& scope);

  PaintCx px_;
  std::uint64_t& draw_items_;
  std::optional<CacheScope> scope_;
};

}  // namespace tarn
