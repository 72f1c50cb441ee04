#include "tarn/runtime/input/hover_tests.h"

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/pointer_route_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Leaving, detached and out-of-scope nodes take no hover.
bool takes_hover(const HitCx& hit, std::uint32_t index) {
  if (node_in_exit(hit.tree, hit.motion, hit.paint, index) || hit.tree.nodes[index].detached)
    return false;
  const auto& mask = hit.modal.mask;
  return !mask || (index < mask->size() && (*mask)[index] == 1);
}

bool focus_inside(const RetainedTree& tree, const FocusRecord& focus, std::uint32_t index) {
  if (focus.focus_visible != 1) return false;
  const std::optional<std::uint32_t> focused = focused_element(tree, focus);
  if (!focused) return false;
  const std::string_view path = tree.nodes[*focused].path;
  const std::string_view node = tree.nodes[index].path;
  return path.starts_with(node) && (path.size() == node.size() || path[node.size()] == '/');
}

}  // namespace

std::optional<base::Rc<HoverStyle>> hover_entry_at(const HoverTestCx& in, std::uint32_t index,
                                                   float x, float y) {
  const RetainedNode& node = in.tree.nodes[index];
  if (!node.visual || !(*node.visual)->hover_style) return std::nullopt;
  const HitCx hit = hit_records_of(in);
  if (!takes_hover(hit, index)) return std::nullopt;
  if (hit_test_point(hit, index, Point{x, y}) ||
      focus_inside(in.tree, in.focus_state.focus, index)) {
    return (*node.visual)->hover_style;
  }
  return std::nullopt;
}

bool hover_tracked_hit(const HitCx& hit, std::uint32_t index, float x, float y) {
  const RetainedNode& node = hit.tree.nodes[index];
  return node.visual && (*node.visual)->hover_tracking == 1 && takes_hover(hit, index) &&
         hit_test_point(hit, index, Point{x, y});
}

std::optional<std::uint64_t> first_in_motion(std::span<const std::uint64_t> owners,
                                             const Scene& scene) {
  for (const std::uint64_t owner : owners) {
    const PresencePhase phase = scene.presence_phase(owner).phase;
    if (phase == PresencePhase::Entering || phase == PresencePhase::Exiting) return owner;
  }
  return std::nullopt;
}

}  // namespace tarn
