/*
 * Compares the lists a keeping pass left with those of a fresh one, and describes the first
 * difference for a log. The verdict comes as an error naming a list and an index. The descriptions
 * start again from the instance lists, find the first pair of records that differ and trace it to
 * a node through the ranges in the kept entries. Neither pass is changed by any of this.
 */
#include "tarn/runtime/paint/keep/verify.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/input_regions.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

template <class T>
base::Result<void> same_list(std::string_view name, const std::vector<T>& kept,
                             const std::vector<T>& fresh) {
  // The mismatch stops at the end of the shorter list, so only both iterators at their ends mean
  // equal. A list that is a prefix of the other differs at its own length: 5 kept and 7 fresh with
  // the first five equal reads "differ at 5 of 5 kept and 7 fresh".
  const auto [k, f] = std::ranges::mismatch(kept, fresh);
  if (k == kept.end() && f == fresh.end()) return {};
  return base::err(fmt::format("{} differ at {} of {} kept and {} fresh", name, k - kept.begin(),
                               kept.size(), fresh.size()));
}

// A record's words, for the log of a difference.
std::string record_text(const Instance& r) {
  const auto v = [](const Vec4& q) { return fmt::format("({} {} {} {})", q.x, q.y, q.z, q.w); };
  return fmt::format("rect {} fill {} params {} uv {} clip {} fade ({} {} {} {})", v(r.rect),
                     v(r.fill), v(r.params), v(r.uv), v(r.clip), r.fade.x, r.fade.y, r.fade.z,
                     r.fade.w);
}

// The innermost node whose entry in the kept list holds the first record
// the two passes differ in.
std::optional<std::size_t> first_different_node(const DisplayList& kept, const DisplayList& fresh,
                                                std::size_t nodes) {
  const auto [k, f] = std::ranges::mismatch(kept.instances, fresh.instances);
  // Where one list is a prefix of the other there is no pair of records to compare, so no node is
  // named even though the lengths differ.
  if (k == kept.instances.end() || f == fresh.instances.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(k - kept.instances.begin());
  std::optional<std::size_t> owner;
  // A parent's range encloses its descendants' and the parent has the lower index, so the last
  // match is the innermost: with node 2 holding [4, 20) and node 5 holding [8, 12), record 9 goes
  // to node 5. The bound on `nodes` lets callers index their node table with the result.
  for (std::size_t i = 0; i < kept.keep.size() && i < nodes; ++i) {
    const KeepRange& r = kept.keep[i].instances;
    if (r.start <= index && index < r.end) owner = i;
  }
  return owner;
}

std::string entry_text(const NodeRows<KeepEntry>& entries, std::size_t i) {
  // The owner is found in the kept entries, so the fresh list may have no row at that index.
  if (i >= entries.size()) return "no entry";
  const KeepEntry& e = entries[i];
  return fmt::format("row {:#x} scene {:#x} paint {:#x} fit {}", e.row_hash, e.scene_hash,
                     e.paint_hash, e.fit);
}

}  // namespace

base::Result<void> same_paint(const DisplayList& kept, const InputRegions& kept_regions,
                              const DisplayList& fresh, const InputRegions& fresh_regions) {
  // Records come first, since a difference there is the kind the functions below can trace to a
  // node.
  TRY(same_list("records", kept.instances, fresh.instances));
  TRY(same_list("drawn nodes", kept.drawn, fresh.drawn));
  TRY(same_list("turns", kept.turns, fresh.turns));
  TRY(same_list("pointer regions", kept_regions.pointer_regions, fresh_regions.pointer_regions));
  TRY(same_list("wheel regions", kept_regions.wheel_regions, fresh_regions.wheel_regions));
  TRY(same_list("window regions", kept_regions.window_regions, fresh_regions.window_regions));
  TRY(same_list("tooltip regions", kept_regions.tooltip_regions, fresh_regions.tooltip_regions));
  TRY(same_list("help regions", kept_regions.help_regions, fresh_regions.help_regions));
  return {};
}

std::string first_different_owner(const DisplayList& kept, const DisplayList& fresh,
                                  std::span<const RetainedNode> nodes) {
  const auto [k, f] = std::ranges::mismatch(kept.instances, fresh.instances);
  // Both iterators are dereferenced below, so either one at its end has to return here.
  if (k == kept.instances.end() || f == fresh.instances.end()) return "no node";
  const std::optional<std::size_t> owner = first_different_node(kept, fresh, nodes.size());
  const std::string node =
      owner ? fmt::format("node {} \"{}\"", *owner, nodes[*owner].path.view()) : "no node";
  return fmt::format("{}; kept {}, fresh {}", node, record_text(*k), record_text(*f));
}

std::string different_owner_inputs(const PaintCx& px, const DisplayList& kept,
                                   const DisplayList& fresh) {
  const std::optional<std::size_t> owner = first_different_node(kept, fresh, px.tree.nodes.size());
  if (!owner) return "no node";
  const std::uint64_t id = px.tree.nodes[*owner].node_id;
  const Scene& scene = px.motion.scene;
  const FrameRecord* frame = scene.frame_record(id);
  const std::string place = frame ? fmt::format("frame ({} {} {} {}) flags {:#x}", frame->x,
                                                frame->y, frame->width, frame->height, frame->flags)
                                  : "no frame";
  const std::uint32_t slot = scene.slot_of(id);
  // The kNone test has to come first: it keeps a node without a slot from reaching `resting`.
  const std::string rest =
      slot == kNone || !scene.resting(slot).in_motion
          ? "at rest"
          : fmt::format("resting at ({} {} {} {})", scene.resting(slot).rect.x,
                        scene.resting(slot).rect.y, scene.resting(slot).rect.width,
                        scene.resting(slot).rect.height);
  return fmt::format("node {}: kept entry {}; fresh entry {}; {}, {}", *owner,
                     entry_text(kept.keep, *owner), entry_text(fresh.keep, *owner), place, rest);
}

}  // namespace tarn
