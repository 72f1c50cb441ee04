/*
 * Builds snapshots of the selection and works out which listening elements must be told that it
 * changed. A report compares the store with the key of the last one, finds the live listeners and
 * the elements the selection touches, and gives the snapshot to listeners at or above such an
 * element. SelectionReport carries the state between calls: the last key, the values handed out
 * and one cached snapshot. Listeners are recognised by path, even when some '#' segments have
 * changed.
 */
#include "tarn/runtime/virtual_list/selection_report.h"

#include <algorithm>

#include "base/fatal.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

bool store_active(const SelectionStore& store) {
  return std::holds_alternative<selection_store::Active>(store);
}

std::vector<std::uint32_t> subscribers(const SelectableView& view) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < view.nodes.size(); ++i)
    if (view.nodes[i].handler_slots().on_selection_change && node_live(view, i)) out.push_back(i);
  return out;
}

// The elements of the selection's pieces, and of its ends while it is not
// empty.
std::vector<std::uint32_t> selected_elements(const SelectableView& view,
                                             const SelectionStore& store) {
  std::vector<std::uint32_t> out;
  const auto add = [&](std::uint64_t i) {
    const auto node = static_cast<std::uint32_t>(i);
    if (std::ranges::find(out, node) == out.end()) out.push_back(node);
  };
  for (const SelectionPiece& piece : selection_pieces(view, store))
    if (piece.end > piece.start) add(piece.node);
  const SelectionRange* range = selection_range(store);
  // One element with equal offsets is a caret and selects nothing. With two ends, both elements
  // count even if their pieces are empty, as when the anchor sits at the very end of its text.
  if (range == nullptr || (!range->focus && range->anchor_offset == range->focus_offset))
    return out;
  if (const std::optional<std::uint32_t> a = selectable_by_key(view, range->anchor.path)) add(*a);
  if (range->focus)
    if (const std::optional<std::uint32_t> f = selectable_by_key(view, range->focus->path)) add(*f);
  return out;
}

bool inside(const SelectableView& view, std::uint32_t node, std::uint32_t root) {
  for (std::optional<std::uint32_t> at = node; at; at = view.nodes[*at].parent)
    if (*at == root) return true;
  return false;
}

bool same_piece(const SnapshotPiece& a, const SnapshotPiece& b) {
  // Equal paths are accepted before paths_match is tried, because a path made only of '#' segments
  // never matches there, not even itself.
  return a.key == b.key && a.start == b.start && a.end == b.end && a.text_len == b.text_len &&
         a.whole == b.whole && a.text == b.text &&
         (a.path == b.path || paths_match(a.path, b.path));
}

bool same_snapshot(const base::Rc<SelectionSnapshot>& a, const base::Rc<SelectionSnapshot>& b) {
  if (a.get() == b.get()) return true;
  return a->text == b->text && a->backward == b->backward &&
         std::ranges::equal(a->items, b->items, same_piece);
}

// The value last given to `path`, under its own path or one it was built
// under before.
const base::Rc<SelectionSnapshot>* reported_to(const SelectionReport& report,
                                               std::string_view path) {
  // An exact path wins over a looser match, so an element is not given the value of one whose path
  // differs only in '#' segments.
  if (const auto found = report.reported.find(std::string(path)); found != report.reported.end())
    return &found->second;
  for (const auto& [old, value] : report.reported)
    if (paths_match(old, path)) return &value;
  return nullptr;
}

std::vector<std::string_view> named_segments(std::string_view head) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at <= head.size()) {
    const std::size_t slash = std::min(head.find('/', at), head.size());
    const std::string_view segment = head.substr(at, slash - at);
    if (!segment.starts_with('#')) out.push_back(segment);
    at = slash + 1;
  }
  return out;
}

}  // namespace

std::optional<SelectionSnapshot> selection_snapshot(const SelectableView& view,
                                                    const SelectionStore& store) {
  const std::vector<SelectionPiece> pieces = selection_pieces(view, store);
  if (pieces.empty()) return std::nullopt;
  SelectionSnapshot snapshot;
  for (const SelectionPiece& piece : pieces)
    snapshot.items.push_back(
        selectable_text_range(view.nodes, piece.node, piece.start, piece.end, std::nullopt));
  snapshot.text = copy_join_pieces(view.nodes, pieces);
  snapshot.backward = selection_is_backward(view, store);
  return snapshot;
}

// Values handed out earlier keep the report going when nobody listens any more, so that the record
// of them is dropped.
bool report_reads_nodes(const SelectionReport& report, bool heard) {
  return heard || !report.reported.empty();
}

// The key holds paths and offsets but no text, so text that changes under an unchanged selection
// is noticed only if the caller passes a new generation.
SelectionKey make_selection_key(const SelectionStore& store, std::uint64_t generation) {
  SelectionKey key;
  key.generation = generation;
  key.active = store_active(store);
  if (const SelectionRange* range = selection_range(store)) {
    key.anchor_path = range->anchor.path;
    if (range->focus) key.focus_path = range->focus->path;
    key.anchor_offset = range->anchor_offset;
    key.focus_offset = range->focus_offset;
  }
  return key;
}

bool selection_key_matches(const SelectionStore& store, std::uint64_t generation,
                           const SelectionKey& key) {
  return make_selection_key(store, generation) == key;
}

std::optional<base::Rc<SelectionSnapshot>> selection_snapshot_cached(SelectionReport& report,
                                                                     const SelectionStore& store,
                                                                     std::uint64_t generation,
                                                                     const SnapshotMaker& make) {
  if (selection_range(store) == nullptr) return std::nullopt;
  // A cached none is an answer too: while the key stays the same, a selection that gave no
  // snapshot is not built again.
  if (report.cache_key && selection_key_matches(store, generation, *report.cache_key))
    return report.cached;
  if (report.building) base::fatal("tarn: the selection snapshot was asked for while it was built");
  report.building = true;
  std::optional<SelectionSnapshot> made = make();
  report.building = false;
  report.cache_key = make_selection_key(store, generation);
  report.cached.reset();
  if (made) report.cached = base::Rc<SelectionSnapshot>::make(*std::move(made));
  return report.cached;
}

std::vector<input::SelectionChange> report_selection_change(SelectionReport& report,
                                                            const SelectableView& view,
                                                            const SelectionStore& store,
                                                            std::uint64_t generation,
                                                            const SnapshotMaker& make) {
  if (report.last_reported && selection_key_matches(store, generation, *report.last_reported))
    return {};
  // The release that settles a selection reports even an unchanged text.
  const bool quiet =
      !(report.last_reported && report.last_reported->active && !store_active(store));
  // `quiet` needs the previous key, so it is replaced only now. It is stored before the return
  // below, so a change nobody hears is not looked at again.
  report.last_reported = make_selection_key(store, generation);
  if (!report_reads_nodes(report, hears_selection(view.nodes))) return {};
  const std::vector<std::uint32_t> listening = subscribers(view);
  const std::vector<std::uint32_t> selected = selected_elements(view, store);
  const auto holds_selection = [&](std::uint32_t s) {
    return std::ranges::any_of(selected, [&](std::uint32_t e) { return inside(view, e, s); });
  };
  std::optional<base::Rc<SelectionSnapshot>> snapshot;
  // The maker is called only if something is selected and either a listener holds part of it or
  // earlier values exist to compare.
  if (!selected.empty() &&
      (!report.reported.empty() || std::ranges::any_of(listening, holds_selection)))
    snapshot = selection_snapshot_cached(report, store, generation, make);
  std::vector<input::SelectionChange> events;
  std::unordered_map<std::string, base::Rc<SelectionSnapshot>> now;
  for (const std::uint32_t s : listening) {
    const std::string path(view.nodes[s].path);
    const std::optional<base::Rc<SelectionSnapshot>> value =
        snapshot && holds_selection(s) ? snapshot : std::nullopt;
    const base::Rc<SelectionSnapshot>* old = reported_to(report, path);
    if (value) now.insert_or_assign(path, *value);
    // A listener with an old value and no new one passes both tests and gets an event without a
    // value, which tells it that the selection has left it.
    if (!old && !value) continue;
    if (quiet && old && value && same_snapshot(*old, *value)) continue;
    events.push_back(input::SelectionChange{path, value, old != nullptr, store_active(store)});
  }
  // `old` points into the previous map, so that map is replaced only after the loop. Listeners
  // that are gone drop out of it without an event.
  report.reported = std::move(now);
  return events;
}

// The split falls after the last segment that does not start with '#': "a/#1/b/#2" gives "a/#1/b"
// and "/#2". A path made only of '#' segments gives none, and an empty path gives two empty parts.
std::optional<std::pair<std::string_view, std::string_view>> split_path_tail(
    std::string_view path) {
  std::size_t end = path.size();
  while (true) {
    // At `end` 0, as "/#x" reaches after one step, `end - 1` would wrap round and rfind would
    // search the whole path again.
    const std::size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (!path.substr(start, end - start).starts_with('#'))
      return std::pair{path.substr(0, end), path.substr(end)};
    if (slash == std::string_view::npos) return std::nullopt;
    end = slash;
  }
}

// '#' segments count in the tail but not in the head: "a/#1/b/#2" matches "a/#7/b/#2", but not
// "a/#1/b/#3".
bool paths_match(std::string_view a, std::string_view b) {
  const auto sa = split_path_tail(a);
  const auto sb = split_path_tail(b);
  if (!sa || !sb || sa->second != sb->second) return false;
  return named_segments(sa->first) == named_segments(sb->first);
}

}  // namespace tarn
