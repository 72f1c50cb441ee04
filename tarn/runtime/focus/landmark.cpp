/*
 * Climbs the parent links from a node, itself included, to the first one whose role makes it a
 * landmark.
 */
#include "tarn/runtime/focus/landmark.h"

#include <array>
#include <string>
#include <string_view>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

bool named(const RetainedNode& node) {
  if (!node.semantics || !(*node.semantics)->label) return false;
  // An empty label or one of whitespace alone is no name, so a region labelled " " is passed over.
  return (*node.semantics)->label->find_first_not_of(" \t\n\r\f\v") != std::string::npos;
}

bool is_landmark(const RetainedNode& node) {
  static constexpr std::array<std::string_view, 6> kLandmarks = {
      "main", "form", "banner", "search", "navigation", "complementary"};
  for (std::string_view role : kLandmarks)
    if (node.role == role) return true;
  return node.role == "region" && named(node);
}

}  // namespace

FoundIndex nearest_landmark(const std::vector<RetainedNode>& nodes, std::uint32_t start) {
  std::uint32_t at = start;
  // `start` must index an existing node, as it is read before any check.
  while (true) {
    if (is_landmark(nodes[at])) return {true, at};
    if (!nodes[at].parent) return {false, at};
    at = *nodes[at].parent;
  }
}

}  // namespace tarn
