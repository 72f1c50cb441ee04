#include "tarn/runtime/input/hover_tests.h"

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// Leaving, detached and out-of-scope nodes take no hover.
bool takes_hover(const Runtime& runtime, std::uint32_t index) {
  if (node_in_exit(runtime.tree, runtime.motion, runtime.paint, index) ||
      runtime.tree.nodes[index].detached)
    return false;
  const auto& mask = runtime.modal.mask;
  return !mask || (index < mask->size() && (*mask)[index] == 1);
}

bool focus_inside(const Runtime& runtime, std::uint32_t index) {
  if (runtime.focus_state.focus.focus_visible != 1) return false;
  const std::optional<std::uint32_t> focused =
      focused_element(runtime.tree.nodes, runtime.focus_state.focus);
  if (!focused) return false;
  const std::string_view path = runtime.tree.nodes[*focused].path;
  const std::string_view node = runtime.tree.nodes[index].path;
  return path.starts_with(node) && (path.size() == node.size() || path[node.size()] == '/');
}

}  // namespace

std::optional<base::Rc<HoverStyle>> hover_entry_at(const Runtime& runtime, std::uint32_t index,
                                                   float x, float y) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!node.visual || !(*node.visual)->hover_style) return std::nullopt;
  if (!takes_hover(runtime, index)) return std::nullopt;
  if (hit_test_point(hit_records(runtime), index, Point{x, y}) || focus_inside(runtime, index)) {
    return (*node.visual)->hover_style;
  }
  return std::nullopt;
}

bool hover_tracked_hit(const Runtime& runtime, std::uint32_t index, float x, float y) {
  const RetainedNode& node = runtime.tree.nodes[index];
  return node.visual && (*node.visual)->hover_tracking == 1 && takes_hover(runtime, index) &&
         hit_test_point(hit_records(runtime), index, Point{x, y});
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
