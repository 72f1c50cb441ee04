/*
 * Turns the runtime's retained nodes into flat records for the trace, and its active motion tracks
 * into a sorted list of owners and channels. Both element collectors take an entry from
 * element_entry, overwrite its opacity with the painted one and then call trace_element, which
 * derives the hidden flag from that opacity, so this order matters. The collector for the whole
 * list also links records to their parents, which relies on parents standing before their
 * children.
 */
#include "tarn/tooling/trace/trace_elements.h"

#include <algorithm>
#include <string_view>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/laid_out_text.h"

namespace tarn {
namespace {

// Paint treats a node below this opacity as not drawn.
constexpr float kDrawnOpacity = 1.0f / 512.0f;

// Reads the first of the two floats the scene holds for a property; `absent` stands in when it
// holds none.
float scene_value(const Scene& scene, std::uint64_t id, PropId prop, float absent) {
  const std::optional<std::array<float, 2>> v = scene.value(id, prop);
  return v ? (*v)[0] : absent;
}

TraceElement trace_element(const Runtime& rt, const RetainedNode& node, ElementEntry entry) {
  TraceElement e;
  e.blur = scene_value(rt.motion.scene, node.node_id, prop::kBlur, 0.0f);
  e.aux = entry.hover;
  e.state_word = entry.live_bits;
  e.focus = entry.focus_visible ? 2 : entry.focused ? 1 : 0;
  e.selected = entry.selected ? 1 : 0;
  e.exiting = entry.exiting ? 1 : 0;
  e.inert = entry.inert ? 1 : 0;
  // The negated comparison makes a NaN opacity count as hidden. The threshold is about 0.00195:
  // 0.002 is drawn, 0.001 is hidden.
  e.hidden = !(entry.opacity >= kDrawnOpacity);
  e.kind = has_laid_out_text(node) ? 1 : 0;
  if (const ScrollState* scroll = rt.scroll.states.find(node.node_id)) {
    e.scroll = {static_cast<float>(scroll->x), static_cast<float>(scroll->y)};
  }
  e.entry = std::move(entry);
  return e;
}

bool named(const RetainedNode& node) {
  return node.key || (node.semantics && (*node.semantics)->label);
}

}  // namespace

std::vector<TraceElement> collect_trace_elements(const Runtime& rt, bool all) {
  const ElementEntryCx cx = element_entry_records(rt);
  const std::vector<RetainedNode>& nodes = rt.tree.nodes;
  std::vector<TraceElement> out;
  out.reserve(nodes.size());
  // Where each node landed in the list, for the parents' indexes.
  std::vector<std::optional<std::uint32_t>> placed(nodes.size());
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (!all && !named(nodes[i])) continue;
    std::optional<ElementEntry> entry = element_entry(cx, {}, i);
    if (!entry) continue;
    if (i < rt.paint.painted.size()) entry->opacity = rt.paint.painted[i].opacity;
    TraceElement e = trace_element(rt, nodes[i], std::move(*entry));
    e.index = i;
    // The parent's slot is already filled here if the parent was kept. A skipped parent leaves the
    // record without one; no grandparent takes its place.
    if (nodes[i].parent && *nodes[i].parent < placed.size()) e.parent = placed[*nodes[i].parent];
    placed[i] = static_cast<std::uint32_t>(out.size());
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<TraceElement> collect_trace_element(const Runtime& rt, std::uint32_t index) {
  std::optional<ElementEntry> entry = element_entry(element_entry_records(rt), {}, index);
  if (!entry) return std::nullopt;
  if (index < rt.paint.painted.size()) entry->opacity = rt.paint.painted[index].opacity;
  TraceElement e = trace_element(rt, rt.tree.nodes[index], std::move(*entry));
  e.index = index;
  return e;
}

bool paints_nothing(std::span<const RetainedNode> nodes, std::size_t i) {
  const RetainedNode& n = nodes[i];
  // In tree order a first child directly follows its parent, so a look at the next node is enough.
  const bool has_children = i + 1 < nodes.size() && nodes[i + 1].parent == i;
  return !has_children && !n.text && !n.decor && !n.visual;
}

std::vector<MotionTrack> collect_motion_tracks(const Runtime& rt) {
  const MotionStore& store = rt.motion.scene.store();
  std::vector<MotionTrack> out;
  for (const std::uint32_t track : store.active_tracks()) {
    const NodeId owner = store.owner_of(track);
    MotionTrack t;
    if (const std::optional<std::uint32_t> index = rt.tree.node_ids.find(owner);
        index && *index < rt.tree.nodes.size()) {
      t.owner = std::string(rt.tree.nodes[*index].path.view());
    } else {
      t.owner = "node:" + std::to_string(owner);
    }
    t.channel = prop_name(store.prop_of(track));
    out.push_back(std::move(t));
  }
  // unique drops equal neighbours only, so the sort has to come first. Two tracks with the same
  // owner and channel leave one record.
  std::ranges::sort(out);
  out.erase(std::ranges::unique(out).begin(), out.end());
  return out;
}

}  // namespace tarn
