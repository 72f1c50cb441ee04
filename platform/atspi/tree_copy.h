#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/atspi/node.h"
#include "platform/atspi/tree_update.h"

namespace atspi {

// What a change to the bridge's copy tells clients, before it is put on
// the bus.
enum class EventKind : std::uint8_t {
  Added,         // Cache.AddAccessible
  Removed,       // Cache.RemoveAccessible
  ChildAdded,    // Object:ChildrenChanged "add"
  ChildRemoved,  // Object:ChildrenChanged "remove"
  NameChanged,   // Object:PropertyChange "accessible-name"
  DescriptionChanged,
  ValueChanged,
  BoundsChanged,  // Object:BoundsChanged
  StateChanged,   // Object:StateChanged, `state` on or off
  Focused,        // Focus:Focus
  TextInserted,   // Object:TextChanged "insert"
  TextDeleted,    // Object:TextChanged "delete"
  TextCaretMoved,
  TextSelectionChanged,
};

struct TreeEvent {
  EventKind kind = EventKind::Added;
  std::uint64_t node = 0;
  // ChildAdded/ChildRemoved: the child and its index.
  std::uint64_t child = 0;
  std::int32_t index = 0;
  // StateChanged: the AT-SPI state number and whether it is now set.
  std::uint32_t state = 0;
  bool on = false;
  // TextInserted/TextDeleted: `index` is the start, in code points, and
  // `text` what came or went; TextCaretMoved: `index` is the caret.
  std::int32_t length = 0;
  std::string text{};
};

// The bridge's own copy of one window's tree, which it answers every
// client call from without asking the toolkit.
class TreeCopy {
 public:
  // Applies an update and says what clients should hear of it. The first
  // update of a tree (`tree` set on an empty copy) raises no events:
  // clients read it whole.
  std::vector<TreeEvent> apply(TreeUpdate update);
  void clear();

  [[nodiscard]] const Node* find(std::uint64_t id) const;
  [[nodiscard]] std::optional<std::uint64_t> parent_of(std::uint64_t id) const;
  [[nodiscard]] std::int32_t index_in_parent(std::uint64_t id) const;
  [[nodiscard]] std::uint64_t focus() const { return focus_; }
  [[nodiscard]] bool empty() const { return nodes_.empty(); }
  [[nodiscard]] const std::unordered_map<std::uint64_t, Node>& nodes() const { return nodes_; }
  // The node's bounds in window pixels: its bounds through its own and its
  // ancestors' transforms.
  [[nodiscard]] std::optional<Rect> window_bounds(std::uint64_t id) const;
  // The map from a node's coordinates to window pixels.
  [[nodiscard]] Affine to_window(std::uint64_t id) const;
  // The 64 AT-SPI state bits of a node, as two words.
  [[nodiscard]] std::array<std::uint32_t, 2> states(std::uint64_t id, bool window_active) const;

 private:
  void diff(std::uint64_t id, const Node& old, const Node& now, std::vector<TreeEvent>& events);
  void drop_subtree(std::uint64_t id, std::vector<TreeEvent>& events);
  // The elements whose text an update may change: those it brings and the
  // parents of the runs it brings.
  [[nodiscard]] std::vector<std::uint64_t> text_holders(const TreeUpdate& update) const;
  void drop_folded_events(std::vector<TreeEvent>& events) const;

  // Runs and containers folded into their element that left this update.
  std::unordered_set<std::uint64_t> dropped_folded_;

  std::unordered_map<std::uint64_t, Node> nodes_;
  std::unordered_map<std::uint64_t, std::uint64_t> parents_;
  std::uint64_t focus_ = 1;
};

// AT-SPI state numbers (AtspiStateType).
namespace state {
inline constexpr std::uint32_t kActive = 1;
inline constexpr std::uint32_t kBusy = 3;
inline constexpr std::uint32_t kChecked = 4;
inline constexpr std::uint32_t kCollapsed = 5;
inline constexpr std::uint32_t kEditable = 7;
inline constexpr std::uint32_t kEnabled = 8;
inline constexpr std::uint32_t kExpandable = 9;
inline constexpr std::uint32_t kExpanded = 10;
inline constexpr std::uint32_t kFocusable = 11;
inline constexpr std::uint32_t kFocused = 12;
inline constexpr std::uint32_t kModal = 16;
inline constexpr std::uint32_t kMultiLine = 17;
inline constexpr std::uint32_t kPressed = 20;
inline constexpr std::uint32_t kSelectable = 22;
inline constexpr std::uint32_t kSelected = 23;
inline constexpr std::uint32_t kSensitive = 24;
inline constexpr std::uint32_t kShowing = 25;
inline constexpr std::uint32_t kSingleLine = 26;
inline constexpr std::uint32_t kVisible = 30;
inline constexpr std::uint32_t kIndeterminate = 32;
inline constexpr std::uint32_t kSelectableText = 38;
inline constexpr std::uint32_t kInvalidEntry = 36;
inline constexpr std::uint32_t kIsDefault = 39;
inline constexpr std::uint32_t kCheckable = 41;
inline constexpr std::uint32_t kReadOnly = 43;
}  // namespace state

// The AT-SPI name of a state, as StateChanged events spell it.
[[nodiscard]] std::string_view state_name(std::uint32_t state);

}  // namespace atspi
