#include "tarn/runtime/paint/tracks.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/fatal.h"
#include "tarn-motion/reveal_phase.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

// How many nodes ahead of the last one found a lookup looks before it
// takes the map.
constexpr std::size_t kCursorScan = 8;

bool decor_equal(const base::OptRc<Decor>& a, const base::OptRc<Decor>& b) {
  if (!a || !b) return !a && !b;
  if (base::Rc<Decor>::ptr_eq(*a, *b)) return true;
  const Decor& x = **a;
  const Decor& y = **b;
  return x.border_color == y.border_color && x.fill_color == y.fill_color &&
         x.color_c == y.color_c && x.hover_fill == y.hover_fill && x.press_fill == y.press_fill &&
         x.corner_radii == y.corner_radii && x.border_width == y.border_width;
}

template <class T>
bool same_record(const base::OptRc<T>& a, const base::OptRc<T>& b) {
  if (!a || !b) return !a && !b;
  return base::Rc<T>::ptr_eq(*a, *b);
}

// Radii compare as numbers except that two NaNs (the decor's radii apply)
// agree.
bool same_radius(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

bool same_parent(std::span<const RetainedNode> nodes, const RetainedNode& now,
                 std::span<const RetainedNode> old_nodes, const RetainedNode& before) {
  if (!now.parent || !before.parent) return !now.parent && !before.parent;
  if (*now.parent >= nodes.size() || *before.parent >= old_nodes.size())
    base::fatal("paint track: parent out of range");
  return nodes[*now.parent].node_id == old_nodes[*before.parent].node_id;
}

// A scale track hands its four floats over whole: the node's visual record
// is made private (or made) and written even when the values agree.
void sync_scale(const El& fresh, RetainedNode& node) {
  const ScaleRecord source = fresh.visual ? (*fresh.visual)->scale : ScaleRecord{};
  if (!node.visual) node.visual = base::Rc<ElVisual>::make();
  node.visual->make_mut().scale = source;
}

bool has_icon(const base::OptRc<ElVisual>& visual) {
  return visual && (*visual)->icon != nullptr;
}

// Without text, the content colour is the icon's tint; a node with neither
// has no content colour.
void sync_content_color(const El& fresh, RetainedNode& node) {
  std::optional<Color> source;
  if (fresh.text) {
    source = (*fresh.text)->color;
  } else if (has_icon(fresh.visual)) {
    source = (*fresh.visual)->tint;
  }
  if (!source) return;
  if (node.text) {
    if ((*node.text)->color == *source) return;
    node.text->make_mut().color = *source;
  } else if (has_icon(node.visual)) {
    if ((*node.visual)->tint == source) return;
    node.visual->make_mut().tint = *source;
  }
}

void sync_decor_color(const El& fresh, RetainedNode& node) {
  const Color source = fresh.decor ? (*fresh.decor)->border_color : Decor{}.border_color;
  if (node.decor) {
    if ((*node.decor)->border_color == source) return;
    node.decor->make_mut().border_color = source;
  } else {
    if (Decor{}.border_color == source) return;
    Decor fresh_decor;
    fresh_decor.border_color = source;
    node.decor = base::Rc<Decor>::make(fresh_decor);
  }
}

void sync_gradient_end(const El& fresh, RetainedNode& node) {
  if (!fresh.visual || !(*fresh.visual)->gradient) return;
  if (!node.visual || !(*node.visual)->gradient) return;
  const Color& source = (*(*fresh.visual)->gradient)[1];
  if ((*(*node.visual)->gradient)[1] == source) return;
  (*node.visual->make_mut().gradient)[1] = source;
}

void sync_pair_color(const El& fresh, RetainedNode& node, std::size_t which) {
  if (!fresh.visual || !(*fresh.visual)->color_pair) return;
  if (!node.visual || !(*node.visual)->color_pair) return;
  const Color& source = (*(*fresh.visual)->color_pair)[which];
  if ((*(*node.visual)->color_pair)[which] == source) return;
  (*node.visual->make_mut().color_pair)[which] = source;
}

const Semantics* semantics_of(const RetainedNode& node) {
  return node.semantics ? &**node.semantics : nullptr;
}

}  // namespace

void sync_tracked_values(std::uint64_t properties, const El& fresh, RetainedNode& node) {
  if ((properties & kTrackScale) != 0) sync_scale(fresh, node);
  if ((properties & kTrackDecorColor) != 0) sync_decor_color(fresh, node);
  if ((properties & kTrackContentColor) != 0) sync_content_color(fresh, node);
  if ((properties & kTrackGradientEnd) != 0) sync_gradient_end(fresh, node);
  if ((properties & kTrackPairFirst) != 0) sync_pair_color(fresh, node, 0);
  if ((properties & kTrackPairSecond) != 0) sync_pair_color(fresh, node, 1);
}

std::vector<std::uint32_t> row_values_by_key(const ListEntry& list,
                                             std::span<const std::string> keys) {
  std::vector<std::uint32_t> out;
  out.reserve(keys.size());
  for (const std::string& key : keys) {
    const std::optional<std::size_t> slot = list.list.index_of_key(key);
    const bool held = slot && *slot < list.row_values.size() && list.row_values[*slot];
    out.push_back(held ? *list.row_values[*slot] : list.default_row_value);
  }
  return out;
}

std::optional<std::size_t> IdCursor::find(std::span<const RetainedNode> nodes, std::uint64_t id) {
  const std::size_t scan_end = std::min(nodes.size(), next_ + kCursorScan);
  for (std::size_t i = next_; i < scan_end; ++i) {
    if (nodes[i].node_id != id) continue;
    next_ = i + 1;
    return i;
  }
  if (!map_) {
    map_.emplace();
    map_->reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
      map_->emplace_back(nodes[i].node_id, i);
    std::ranges::sort(*map_);
  }
  // Of an id that repeats, the last index, as a map filled in order keeps.
  const auto after = std::ranges::upper_bound(*map_, id, {}, [](const auto& e) { return e.first; });
  if (after == map_->begin() || std::prev(after)->first != id) return std::nullopt;
  next_ = std::prev(after)->second + 1;
  return std::prev(after)->second;
}

bool motion_record_is_plain(const Semantics* semantics) {
  if (semantics == nullptr) return true;
  return !semantics->presence && !semantics->transition && !semantics->loop &&
         semantics->state_tracks.empty() && semantics->live_bindings.empty();
}

bool fill_text_unchanged(const std::unordered_map<std::uint64_t, RevealPhase>& reveals,
                         std::uint64_t id) {
  const auto found = reveals.find(id);
  return found == reveals.end() || !found->second.words;
}

bool paint_track_keep(const PaintTrackRecord& record, const Scene& scene,
                      std::span<const RetainedNode> nodes, std::size_t new_index,
                      std::optional<std::size_t> old_index, Rect frame) {
  if (!old_index) return false;
  if (new_index >= nodes.size() || *old_index >= record.old_nodes.size())
    base::fatal("paint track: index out of range");
  const RetainedNode& now = nodes[new_index];
  const RetainedNode& before = record.old_nodes[*old_index];
  // A node that comes back while it was leaving enters again: its exit's
  // presence and motion are not what it rests on now.
  if (before.taken != 0 || before.detached) return false;
  if (now.local_pos != before.local_pos || now.size != before.size) return false;
  if (now.scale != 1.0f) return false;
  if (!same_parent(nodes, now, record.old_nodes, before)) return false;
  if (!motion_record_is_plain(semantics_of(now)) || !motion_record_is_plain(semantics_of(before)))
    return false;
  // Most commits exclude no node: the search would cost more than its test.
  const std::span<const std::uint64_t> excluded = record.excluded_ids;
  if (!excluded.empty() && std::ranges::find(excluded, now.node_id) != excluded.end()) return false;
  if (!decor_equal(now.decor, before.decor) || !same_record(now.visual, before.visual) ||
      !same_radius(now.radius, before.radius))
    return false;
  if (now.opacity != before.opacity) return false;
  // A node that kept its old node's revision was found to declare that
  // node's text and was handed its text record: the records, on a line of
  // each node the test reads nothing else from, are left unread.
  const bool kept_revision = now.revision != 0 && now.revision == before.revision;
  if (!kept_revision && !same_record(now.text, before.text)) return false;
  // Most frames reveal no words: the node's text is then not asked for.
  if (record.reveals && !record.reveals->empty() && now.text &&
      !fill_text_unchanged(*record.reveals, now.node_id))
    return false;
  if (!scene.is_settled_at(now.node_id, frame)) return false;
  return !record.row_shift || record.row_shift(new_index) == 0.0;
}

std::vector<std::optional<std::size_t>> collect_node_tracks(std::span<const RetainedNode> run,
                                                            std::span<const RetainedNode> previous,
                                                            IdCursor& cursor) {
  std::vector<std::optional<std::size_t>> out;
  out.reserve(run.size());
  for (const RetainedNode& node : run)
    out.push_back(cursor.find(previous, node.node_id));
  return out;
}

}  // namespace tarn
