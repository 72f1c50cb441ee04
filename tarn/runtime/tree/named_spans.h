#pragma once

// Rich text names spans of its text; a key path may name such a span as it
// names an element, and scrolling and layout reads find the span's box.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

struct RetainedTree;

// The box, in layout coordinates, around the spans that a key path names,
// and the first node that holds one.
struct NamedSpanBox {
  std::uint32_t node = 0;
  std::array<float, 4> box{};  // x0, y0, x1, y1
};

// Whether one of the path's segments is `segment`.
[[nodiscard]] bool has_segment(std::string_view path, std::string_view segment);

// The spans of the retained nodes named by `key_path`, within `scope` when
// one is given, through the key index while it is valid for the node list
// of commit `generation`; text is laid out at `scale_factor`.
[[nodiscard]] std::optional<NamedSpanBox> named_span_box(const RetainedTree& tree,
                                                         float scale_factor,
                                                         std::uint64_t generation,
                                                         std::string_view key_path,
                                                         const std::optional<std::string>& scope);

}  // namespace tarn
