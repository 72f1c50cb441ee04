#pragma once

// Elements subscribed to the text selection with `on_selection_change`
// learn when their share of it changed: one event each, with the shared
// snapshot while the selection lies inside them and none once it left.
// The snapshot is built at most once between changes of the selection or
// of the tree.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/rc.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

// What names one state of the selection: its ends, whether a gesture
// still makes it, and the commit count it was taken at.
struct SelectionKey {
  std::optional<std::string> anchor_path;
  std::optional<std::string> focus_path;
  std::uint64_t generation = 0;
  std::uint64_t anchor_offset = 0;
  std::uint64_t focus_offset = 0;
  bool active = false;

  friend bool operator==(const SelectionKey&, const SelectionKey&) = default;
};

[[nodiscard]] SelectionKey make_selection_key(const SelectionStore& store,
                                              std::uint64_t generation);
[[nodiscard]] bool selection_key_matches(const SelectionStore& store, std::uint64_t generation,
                                         const SelectionKey& key);

// The runtime's memory of what it last built and reported.
struct SelectionReport {
  std::optional<SelectionKey> cache_key;
  std::optional<base::Rc<SelectionSnapshot>> cached;
  bool building = false;
  std::optional<SelectionKey> last_reported;
  // The snapshot each subscriber holding part of the selection was given.
  std::unordered_map<std::string, base::Rc<SelectionSnapshot>> reported;
};

// The snapshot of a selection of built elements; none when nothing is
// selected.
[[nodiscard]] std::optional<SelectionSnapshot> selection_snapshot(const SelectableView& view,
                                                                  const SelectionStore& store);

// Builds the snapshot of the current selection; none when nothing is
// selected.
using SnapshotMaker = std::function<std::optional<SelectionSnapshot>()>;

// The snapshot of the current selection, built again only when the
// selection or the tree changed since the last one.
[[nodiscard]] std::optional<base::Rc<SelectionSnapshot>> selection_snapshot_cached(
    SelectionReport& report, const SelectionStore& store, std::uint64_t generation,
    const SnapshotMaker& make);

// Whether a report reads which nodes are live: a subscriber was told of a
// selection, or a node hears selection changes (`heard`). Without either,
// a report only notes the selection's key.
[[nodiscard]] bool report_reads_nodes(const SelectionReport& report, bool heard);

// The events for the subscribers whose share of the selection changed
// since the last report; none when the selection and the tree did not.
[[nodiscard]] std::vector<input::SelectionChange> report_selection_change(
    SelectionReport& report, const SelectableView& view, const SelectionStore& store,
    std::uint64_t generation, const SnapshotMaker& make);

// A path split after its last segment that does not begin with "#": the
// head up to it and the tail of "#" segments after it; none when every
// segment begins with "#".
[[nodiscard]] std::optional<std::pair<std::string_view, std::string_view>> split_path_tail(
    std::string_view path);
// Two paths of one element rebuilt under other positional segments.
[[nodiscard]] bool paths_match(std::string_view a, std::string_view b);

}  // namespace tarn
