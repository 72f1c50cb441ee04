#include "tarn/runtime/layout_read/layout_read.h"

#include "tarn/runtime/key_index/key_index.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

bool is_anchored(const RetainedNode& node) {
  return node.semantic_record && (*node.semantic_record)->anchor.has_value();
}

// What the scroll containers above the node have moved it by.
Point scroll_shift(const Runtime& runtime, std::span<const RetainedNode> nodes,
                   std::uint32_t index) {
  Point shift{0.0f, 0.0f};
  if (!nodes[index].parent || is_anchored(nodes[index])) return shift;
  for (std::optional<std::uint32_t> at = nodes[index].parent; at; at = nodes[*at].parent) {
    if (const ScrollState* state = runtime.scroll_states.find(nodes[*at].node_id)) {
      shift.x += static_cast<float>(state->x_reversed ? -state->x : state->x);
      shift.y += static_cast<float>(state->y);
    }
    if (!nodes[*at].parent || is_anchored(nodes[*at])) break;
  }
  return shift;
}

std::optional<std::uint32_t> find_read_node(const ReadNodes& at, std::string_view key_path) {
  if (at.index) return at.index->find(at.nodes, key_path);
  return key_index_first_match(at.nodes, key_path);
}

}  // namespace

Rect node_rect_in(const Runtime& runtime, std::span<const RetainedNode> nodes, std::uint32_t index,
                  bool window) {
  const RetainedNode& node = nodes[index];
  const Point shift = window ? scroll_shift(runtime, nodes, index) : Point{0.0f, 0.0f};
  return Rect{node.laid_rect[0] - shift.x, node.laid_rect[1] - shift.y, node.size.x, node.size.y};
}

LayoutAnswer answer_layout_read_in(const Runtime& runtime, const ReadNodes& at,
                                   std::string_view key) {
  if (key == kSelectionReadKey) return std::nullopt;
  const bool window = key.starts_with(kWindowReadPrefix);
  if (window) key.remove_prefix(kWindowReadPrefix.size());
  const std::optional<std::uint32_t> node = find_read_node(at, key);
  if (!node) return std::nullopt;
  return node_rect_in(runtime, at.nodes, *node, window);
}

Rect Runtime::node_rect(std::uint32_t index, bool window) const {
  return node_rect_in(*this, nodes, index, window);
}

LayoutAnswer Runtime::answer_layout_read(std::string_view key) const {
  const bool indexed = key_path_index.valid_for(node_list_stamp());
  return answer_layout_read_in(*this, ReadNodes{nodes, indexed ? &key_path_index : nullptr}, key);
}

NodeListStamp Runtime::node_list_stamp() const {
  return NodeListStamp{commit_generation, nodes.size(), nodes.data()};
}

}  // namespace tarn
