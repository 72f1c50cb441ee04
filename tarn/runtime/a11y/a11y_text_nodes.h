#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/atspi/node.h"

namespace tarn {

struct A11yInputs;
struct A11yPlacement;
struct A11yTextRun;

// The text sub-nodes of one element, in the order made, and the ids that
// head its children.
struct A11yTextSubnodes {
  std::vector<std::pair<std::uint64_t, atspi::Node>> nodes;
  std::vector<std::uint64_t> head;
};

// The run nodes of an element that shows a field or selectable text, with
// its caret and selection put on `element`.
[[nodiscard]] A11yTextSubnodes a11y_text_subnodes(const A11yInputs& in, std::uint32_t index,
                                                  atspi::Node& element,
                                                  const A11yPlacement& placement);

// The node id of an element's k-th text run, k from 1.
[[nodiscard]] std::uint64_t text_run_node_id(std::uint64_t element_id, std::size_t k);

// The node one run becomes, shifted by the placement's scroll offsets.
[[nodiscard]] atspi::Node text_run_node(const A11yTextRun& run, std::string_view text,
                                        const A11yPlacement& placement);

}  // namespace tarn
