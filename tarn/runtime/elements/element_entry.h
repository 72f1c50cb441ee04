#pragma once

// One element of the current frame as a self-contained description: where
// it is and what of it is visible, what it says, which state it is in and
// how far scrolling and motion moved it. The element list and the tooling
// snapshots are made of these.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tarn-core/color.h"
#include "tarn-core/rect.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct ElementEntry {
  std::optional<std::uint32_t> parent;
  std::string path;
  std::optional<std::string> key;
  std::optional<std::string> label;
  // The element's own text; none while it is secret.
  std::optional<std::string> text;
  // The part of the text inside the current text selection.
  std::optional<std::string> selected_text;
  std::string_view role = "group";
  // Where it is this frame and where the layout put it, window points.
  Rect frame;
  Point layout_origin;
  Point layout_size;
  Color fill_color;
  // The part of `frame` inside the element's clip, never of negative size.
  Rect visible_rect;
  // How far the scrolling ancestors have moved the element.
  Point scroll_offset;
  std::optional<Color> text_color;
  float opacity = 1.0f;
  float scale = 1.0f;
  float rotation = 0.0f;
  float hover = 0.0f;
  float press = 0.0f;
  // What may change between builds: bits of its live bindings.
  std::uint32_t live_bits = 0;
  bool focusable = false;
  bool focused = false;
  bool focus_visible = false;
  bool inert = false;
  bool exiting = false;
  // The element or an ancestor is in motion.
  bool live = false;
  bool ancestor_following = false;
  bool in_scroller = false;
  bool selected = false;
};

class ScrollTable;
struct FocusRecord;
struct MotionState;
struct PaintState;
struct RetainedTree;
struct WindowMetrics;

// What an element entry is read from.
struct ElementEntryCx {
  const RetainedTree& tree;
  const MotionState& motion;
  const ScrollTable& states;
  const PaintState& paint;
  const WindowMetrics& metrics;
  const FocusRecord& focus;
};

// The element list's description of the node at `index` this frame, with
// the part of its text inside the selection; none for a node the motion
// scene does not know.
[[nodiscard]] std::optional<ElementEntry> element_entry(const ElementEntryCx& cx,
                                                        std::span<const NodeTextRange> selection,
                                                        std::uint32_t index);

}  // namespace tarn
