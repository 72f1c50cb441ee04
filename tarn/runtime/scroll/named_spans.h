#pragma once

// Rich-text spans that a key path names: the box around them, so that a
// reveal, a scroll to a key or a layout read finds text marks as it finds
// elements.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarn/runtime/tree/key_index.h"

namespace tarn {

struct RetainedTree;

// The box, in layout coordinates, around the spans that a key path names,
// and the first node that holds one.
struct NamedSpanBox {
  std::uint32_t node = 0;
  std::array<float, 4> box{};  // x0, y0, x1, y1
};

// The spans named `key_path` in nodes whose parent has a segment equal to
// the scope when there is one; the key path index is used while `stamp`
// says it is current. Text is laid out at `scale_factor` device pixels a
// point.
[[nodiscard]] std::optional<NamedSpanBox> named_span_box(const RetainedTree& tree,
                                                         NodeListStamp stamp, float scale_factor,
                                                         std::string_view key_path,
                                                         const std::optional<std::string>& scope);

}  // namespace tarn
