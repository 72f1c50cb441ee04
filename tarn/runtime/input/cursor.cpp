#include "tarn/runtime/input/cursor.h"

#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

bool in_window(Point p, Point size) {
  return p.x >= 0.0f && p.y >= 0.0f && p.x < size.x && p.y < size.y;
}

bool is_field(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field.has_value();
}

bool plain_selectable_text(const RetainedNode& node) {
  return !is_field(node) && node.text && (*node.text)->selectable != 0;
}

// The element the cursor belongs to: the pressed one while a press is
// held (when input still reaches it), else the one under the pointer,
// plain selectable text and elements that only set a cursor counting as
// their own.
std::optional<std::uint32_t> cursor_element(const HitCx& hit, const PointerState& pointer,
                                            Point p) {
  if (const auto* press = std::get_if<PressRecord>(&pointer.press)) {
    const std::optional<std::uint32_t> pressed = find_node_by_path(hit, press->path);
    if (pressed && reachable(hit, *pressed)) return pressed;
    return std::nullopt;
  }
  const std::optional<std::uint32_t> top = topmost_cursor_at(hit, p);
  if (top &&
      (plain_selectable_text(hit.tree.nodes[*top]) || !takes_pointer_input(hit.tree.nodes[*top])))
    return top;
  return pointer_target_at(hit, p);
}

}  // namespace

CursorRequest cursor_for_pointer(const HitCx& hit, const PointerState& pointer, Point window_size) {
  if (!pointer.position || !in_window(*pointer.position, window_size)) return CursorKind::Default;
  const std::optional<std::uint32_t> e = cursor_element(hit, pointer, *pointer.position);
  if (!e) return CursorKind::Default;
  const std::vector<RetainedNode>& nodes = hit.tree.nodes;
  const RetainedNode& node = nodes[*e];
  if (!node.handler_slots().rare_slots().cursor && (is_field(node) || node.role == "textbox"))
    return CursorKind::Text;
  for (std::optional<std::uint32_t> at = e; at && *at < nodes.size(); at = nodes[*at].parent)
    if (const std::optional<CursorRequest>& own = nodes[*at].handler_slots().rare_slots().cursor)
      return *own;
  return CursorKind::Default;
}

}  // namespace tarn
