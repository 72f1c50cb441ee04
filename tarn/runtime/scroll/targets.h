#pragma once

// Turning a key into a place to scroll to: the element or text marks a key
// names, its vertical scroll container and the offset that brings it to
// the container's top or middle, and the band stuck headers cover there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/runtime/tree/named_spans.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

class VirtualListTable;
struct RetainedNode;
struct ScrollCx;

// Whether the key's segments equal the path's in order, passing over the
// path's positional segments ("#" and digits); the key may stop short of
// the path's end: list/#3/row/label matches list/row but not list/label.
[[nodiscard]] bool key_path_match(std::string_view path, std::string_view key);

// The nearest container of `from` (the node itself included) that scrolls
// vertically and takes part in reveals.
[[nodiscard]] std::optional<std::uint32_t> vertical_scroller_from(
    const std::vector<RetainedNode>& nodes, std::optional<std::uint32_t> from);

// The first node in tree order, not leaving, whose path is the name or
// answers to it as a key path, and whose parent has a segment equal to the
// scope when there is one.
[[nodiscard]] std::optional<std::uint32_t> find_node_by_name(
    const ScrollCx& cx, const std::optional<std::string>& scope, std::string_view name);

// A key's element, or its text marks: the node and the y of its top, or
// of its middle for a centred location (layout points).
struct ElementLocation {
  std::uint32_t node = 0;
  float y = 0.0f;
};
[[nodiscard]] std::optional<ElementLocation> locate_key(const ScrollCx& cx, bool centre,
                                                        std::string_view key,
                                                        const std::optional<std::string>& scope);

struct ScrollTarget {
  std::uint32_t container = 0;
  double offset = 0.0;
};
// Where the key's vertical scroll container goes so that the element's top
// (its middle by the middle rule, on a device pixel) lands `margin` points
// below the container's top edge; a row of one of `lists` that is not
// built is placed by its list's heights.
[[nodiscard]] std::optional<ScrollTarget> scroll_target_for_key(const ScrollCx& cx,
                                                                const VirtualListTable& lists,
                                                                std::string_view key, float margin,
                                                                ScrollToRule rule);

// How much of a container's top stuck headers cover, from the last paint;
// `needed` is false when the target itself lies in a stuck header that is
// in view, so that there is nothing to reveal.
struct StickyCover {
  bool needed = true;
  double cover = 0.0;
};
[[nodiscard]] StickyCover sticky_cover(const ScrollCx& cx, std::string_view container_path,
                                       std::string_view target_key);

// The named spans of the tree, with the key path index while it is current.
[[nodiscard]] std::optional<NamedSpanBox> named_span_box(const ScrollCx& cx,
                                                         std::string_view key_path,
                                                         const std::optional<std::string>& scope);

}  // namespace tarn
