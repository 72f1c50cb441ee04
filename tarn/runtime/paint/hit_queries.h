#pragma once

// Which retained element a window point falls on, read from what the last
// paint pass left: its pointer regions (topmost last), the drawn
// rectangles, the clips handed to children and the rotations. Points are
// logical window units; paint's clips and rotations are device pixels.
// Nothing here changes a record.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

struct MotionState;
struct ModalRecord;
struct PaintState;
struct RetainedNode;
struct RetainedTree;
class VirtualListTable;

// The records a hit test reads.
struct HitCx {
  const RetainedTree& tree;
  const PaintState& paint;
  const MotionState& motion;
  const ModalRecord& modal;
  float scale = 1.0f;
  // The virtual lists, whose unbuilt rows the selection's queries reach;
  // none where the records lent hold no lists.
  const VirtualListTable* lists = nullptr;
};

// Whether the element, once under the pointer, keeps it rather than
// letting it through to what lies beneath: it handles the pointer, edits
// text, is focusable, or holds selectable text.
[[nodiscard]] bool takes_pointer_input(const RetainedNode& node);
// Whether the element asks for a cursor of its own: the pointer finds it
// for the cursor even when it takes no other pointer input.
[[nodiscard]] bool sets_cursor(const RetainedNode& node);

[[nodiscard]] bool disabled(const RetainedNode& node);
// Enabled, inside the open modal's scope and not leaving.
[[nodiscard]] bool reachable(const HitCx& cx, std::uint32_t index);

// The topmost element under the point that takes pointer input.
[[nodiscard]] std::optional<std::uint32_t> topmost_hittable_at(const HitCx& cx, Point p);
// The topmost element under the point that takes pointer input or sets a
// cursor.
[[nodiscard]] std::optional<std::uint32_t> topmost_cursor_at(const HitCx& cx, Point p);

// The element a press or hover goes to: the topmost one, except that plain
// selectable text hands the pointer to the nearest ancestor that handles
// it (a button's label), unless a dismissible overlay lies between.
[[nodiscard]] std::optional<std::uint32_t> pointer_target_at(const HitCx& cx, Point p);

// The text field a press on the element focuses: the element itself, or
// the one field inside a text-box wrapper.
[[nodiscard]] std::optional<std::uint32_t> press_focus_target(const HitCx& cx, std::uint32_t index);

// Whether the point lies in the element's shape, cut by the clip its
// parent hands it. The shape is the rectangle, turned with the element;
// corners are not rounded.
[[nodiscard]] bool hit_test_point(const HitCx& cx, std::uint32_t index, Point p);

// Whether an input region paint recorded for the node holds the point:
// pointer, wheel and tooltip regions of an element under a turn lie in
// the turn's own space. A region whose node is gone holds nothing.
[[nodiscard]] bool region_holds(const HitCx& cx, std::uint64_t node_id, const Vec4& rect, Point p);

// Where the element was drawn (its retained rectangle when paint left it
// out), and the clip its parent hands it; edges in logical units.
[[nodiscard]] Vec4 element_drawn_edges(const HitCx& cx, std::uint32_t index);
[[nodiscard]] Vec4 element_clip_rect(const HitCx& cx, std::uint32_t index);

// The point in the element's own coordinates: origin at its top left,
// in units before its own scale.
[[nodiscard]] Point pointer_local_point(const HitCx& cx, std::uint32_t index, Point p);

// The first element with the path that is not leaving.
[[nodiscard]] std::optional<std::uint32_t> find_node_by_path(const HitCx& cx,
                                                             std::string_view path);

}  // namespace tarn
