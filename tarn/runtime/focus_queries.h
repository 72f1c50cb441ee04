#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tarn {

struct RetainedNode;

struct FoundIndex {
  bool found = false;
  std::uint32_t index = 0;
};

// The landmark around a node, walking up from `start`; at the root, not
// found with the root's index.
[[nodiscard]] FoundIndex nearest_landmark(const std::vector<RetainedNode>& nodes,
                                          std::uint32_t start);
// Whether node `a` is node `b` or lies inside it; every node lies in the root.
[[nodiscard]] bool path_within(const std::vector<RetainedNode>& nodes, std::uint32_t a,
                               std::uint32_t b);
// Whether the node and all its ancestors are enabled and not transparent.
[[nodiscard]] bool ancestors_visible(const std::vector<RetainedNode>& nodes, std::uint32_t index);

// A candidate test of focus recovery: an even answer is no, 1 yes, any other
// odd answer stops the search.
using FocusCandidateTest = std::function<std::uint32_t(std::uint32_t index)>;

// The index range (first, end) a vanished node's ancestor spanned.
struct AncestorRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

struct FocusRecovery {
  bool found = false;
  std::uint32_t index = 0;
  std::uint32_t code = 0;
};

// Where focus goes when the node at `lost` vanished: after it within its
// innermost former ancestor, then before it, then the ancestor itself, then
// one level up; each pass with its own test.
[[nodiscard]] FocusRecovery find_focus_recovery(bool second_pass, std::uint32_t lost,
                                                std::span<const AncestorRange> ancestors,
                                                std::span<const FocusCandidateTest, 3> tests);

}  // namespace tarn
