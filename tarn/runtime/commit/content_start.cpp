/*
 * Scans the retained list for the first node directly under a content holder, and otherwise
 * answers the slot after a window frame.
 */
#include "tarn/runtime/commit/content_start.h"

#include "base/fatal.h"
#include "tarn/runtime/playground_focus.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {
namespace {

constexpr std::string_view kMarginKey = "playground-margin";

bool holds_content(const std::optional<std::string>& key) {
  return key && (*key == "playground-closed" || *key == kMarginKey || is_stage_key(*key));
}

}  // namespace

std::uint32_t find_content_start(std::span<const RetainedNode> nodes, bool playground_open) {
  if (nodes.empty()) return 0;
  // With the frame as the only node this is 1, one past the last index.
  const std::uint32_t fallback = nodes[0].key == "tarn-frame" ? 1 : 0;
  if (!playground_open) return fallback;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    // The margin itself is passed over, but its children count, since holds_content accepts it as
    // a parent.
    if (!node.parent || node.key == kMarginKey) continue;
    if (*node.parent >= nodes.size()) base::fatal("find_content_start: a parent out of range");
    if (holds_content(nodes[*node.parent].key)) return i;
  }
  return fallback;
}

}  // namespace tarn::commit
