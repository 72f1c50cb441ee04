#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atspi/node.h"
#include "tarn/a11y/roles.h"

namespace tarn {

struct A11yInputs;
struct RetainedNode;
struct Semantics;

// Where one retained element sits in the accessibility tree, as the tree
// pass computes it.
struct A11yPlacement {
  // The plan item under which the element's node, or its exposed
  // descendants, hang.
  std::uint32_t parent_item = 0;
  // Added to layout positions: the scroll offsets of the scrolling
  // ancestors whose nodes do not move their children by a transform.
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  // The scroll offsets of all scrolling ancestors: how far their content
  // has moved under the clip.
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  float clip_top = 0.0f;
  float clip_bottom = 0.0f;
  bool hidden = false;
  bool inside_scroll = false;
};

// The role of one retained element; none when it gets no node of its own.
[[nodiscard]] std::optional<A11yRole> a11y_role_of(const A11yInputs& in, std::uint32_t index);

// The node of one exposed element.
[[nodiscard]] atspi::Node build_a11y_node(const A11yInputs& in, std::uint32_t index, A11yRole role,
                                          const A11yPlacement& placement);

// The element a key names, searched outward from the element's parent.
[[nodiscard]] std::optional<std::uint32_t> resolve_key_ref(const A11yInputs& in,
                                                           std::uint32_t index,
                                                           std::string_view key);
// The element an element's active-descendant key names: in its own
// subtree first, then anywhere in the tree.
[[nodiscard]] std::optional<std::uint32_t> active_descendant_of(const A11yInputs& in,
                                                                std::uint32_t index);
// The text that names an element; empty for secure elements.
[[nodiscard]] std::string a11y_text_of(const A11yInputs& in, std::uint32_t index);
// The texts of an element's descendants joined by spaces, at most 400 bytes.
[[nodiscard]] std::string subtree_text(const A11yInputs& in, std::uint32_t index);

[[nodiscard]] const Semantics* node_semantics(const RetainedNode& node);
// Whether an element carries secret content anywhere in its records.
[[nodiscard]] bool is_secure(const RetainedNode& node);
// The element's plain text: a text record and no text field.
[[nodiscard]] const std::string* plain_text_of(const RetainedNode& node);
// Empty after trimming Unicode white space.
[[nodiscard]] bool is_blank(std::string_view text);

// snap(v) = round(v * 32) / 32.
[[nodiscard]] double snap_to_32nd(double v);

}  // namespace tarn
