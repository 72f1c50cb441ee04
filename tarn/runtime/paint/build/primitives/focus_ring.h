#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarn/runtime/paint/build/primitives/ring.h"

namespace tarn {

struct FocusRecord;
struct Behaviour;
struct RetainedNode;

// The keyboard focus as rings read it.
struct RingFocus {
  std::optional<std::string_view> focused_path;  // none: nothing has focus
  bool visible = false;
  // Focus-within rings that draw only while focus is visible read this.
  bool within_visible = false;
};

// What a visited node offers for its ring.
struct NodeRing {
  std::string_view path;
  const Behaviour* behaviour = nullptr;
  // The walk's default-ring node, or a qualifying focusable while every
  // focusable draws a ring.
  bool default_ring = false;
  bool shows_focus_ring = false;
  // With the live outline colour already in it.
  std::optional<RingStyle> outline;
};

// The ring the node draws: the default ring, its own ring style when its
// ring key names the focused element, when focus lies within it or when
// it shows focus, else its outline.
[[nodiscard]] std::optional<RingStyle> choose_ring(const NodeRing& node, const RingFocus& focus,
                                                   const RingStyle& default_ring);

// The theme's default ring: three layout units wide, no gap.
[[nodiscard]] RingStyle theme_default_ring(const Color& focus_color);

// Whether the node may draw the default ring: it takes focus but styles
// none of it itself (no handlers, no focused colour), is no item of a
// composite that manages focus for its rows, no element takes it as the
// one that shows its focus, and the links of its text hold no focus
// (`link_focus`).
[[nodiscard]] bool qualifies_for_default_ring(std::span<const RetainedNode> nodes,
                                              std::uint32_t index, bool link_focus);

// The node that draws the default ring this pass: the focused element
// while focus is visible, when it qualifies.
[[nodiscard]] std::optional<std::uint32_t> default_ring_node(std::span<const RetainedNode> nodes,
                                                             const FocusRecord& focus,
                                                             bool link_focus);

}  // namespace tarn
