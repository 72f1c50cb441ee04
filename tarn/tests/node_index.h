#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "tarn/runtime/runtime.h"

namespace tarn::test {

// The index of the retained node keyed `key`; a missing key fails the test
// and answers the root.
[[nodiscard]] inline std::uint32_t node_index(const Runtime& rt, std::string_view key) {
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].key == key) return i;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

}  // namespace tarn::test
