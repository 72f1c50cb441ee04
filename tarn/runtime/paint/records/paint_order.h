#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarn {

namespace paint {

// How a node orders among its siblings of equal z under the layering flag,
// lowest first.
enum class LayerClass : std::uint8_t { Plain = 0, HeldOrSticky = 1, AttachedOrDismissable = 2 };

// One retained node as the paint order sees it.
struct OrderNode {
  std::optional<std::uint32_t> parent;
  std::optional<std::string_view> key;
  std::optional<std::string_view> attach_key;  // the key of the node it is drawn with
  bool on_top = false;
  std::int16_t z = 0;
  LayerClass layer_class = LayerClass::Plain;
};

// Features some node of the tree uses.
struct TreeFlags {
  bool layering = false;
  bool on_top = false;
  bool z_order = false;
};

// The order bits of a node's side records as the order pass last read
// them, under the revision it read them at (0: none).
struct OrderNote {
  std::uint32_t revision = 0;
  std::uint8_t bits = 0;
};

// The walk's paint order (a permutation of the node indices) and the nodes
// raised because they attach to a raised node, ascending; both empty when
// the order is the array order.
struct PaintOrder {
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> attached;
};

}  // namespace paint

}  // namespace tarn
