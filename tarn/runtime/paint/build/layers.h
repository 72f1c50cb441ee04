#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/layer_scope.h"
#include "tarn/runtime/paint/records/paint_record.h"

namespace tarn {

struct DisplayList;
struct RetainedNode;
class PendingCacheLayer;

// Opens a scope over `rect` (x, y, width, height): pushes its composite
// with the current clip and fades, and resets the clip state, so the
// layer's records carry only what the descendants add.
void open_layer_scope(DisplayList& list, std::vector<LayerScope>& stack, std::uint32_t owner,
                      const Vec4& rect, const LayerLook& look, SoftClip& current);

// Closes the innermost scope: dissolved into its single content, or ended
// by a scope-end record; the scope of the pending cache layer, when it is
// that one, is closed by the cache layer.
void close_layer_scope(DisplayList& list, std::vector<LayerScope>& stack,
                       PendingCacheLayer* cache = nullptr);

// Closes the scopes, innermost first, until one whose owner is an
// ancestor of `node` (its parent or above); a root closes them all.
void close_scopes_outside(DisplayList& list, std::vector<LayerScope>& stack,
                          std::span<const RetainedNode> nodes, std::uint32_t node,
                          PendingCacheLayer* cache = nullptr);

void close_all_scopes(DisplayList& list, std::vector<LayerScope>& stack,
                      PendingCacheLayer* cache = nullptr);

// The inputs of the group test of a node whose opacity, blur or children
// cannot be folded into its records one by one.
struct GroupInputs {
  float composed = 1.0f;   // clamp(inherited × node opacity)
  float effective = 1.0f;  // node opacity × the visual opacity factor
  float visual_factor = 1.0f;
  float blur = 0.0f;
  bool opacity_group = false;  // the node's or its parent's
  bool next_is_child = false;  // the next node in paint order is a child
  std::uint32_t shape_pieces = 0;
  std::uint32_t contributions = 0;  // border, fills, shadows, content
};

// Whether the node paints into a group layer of its own.
[[nodiscard]] bool group_needed(const GroupInputs& in);

}  // namespace tarn
