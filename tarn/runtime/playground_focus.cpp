/*
 * Reports keyboard focus to an attached feed and carries focus across a navigation key. The
 * reports share one helper, which raises the dirty flag when the feed answers true. The zone and
 * the saved focus both depend on climbing parent links from the focused element, so a key on an
 * ancestor counts for what lies below it. While the gate is on and a feed is attached, navigation
 * runs between a begin and a done event, and a lost focus is put back after the done event.
 */
#include "tarn/runtime/playground_focus.h"

#include <cstdint>
#include <limits>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/key_feed.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr std::string_view kStagePrefix = "playground-stage-";
constexpr std::string_view kSidePanelKey = "playground-side";
constexpr std::string_view kSlotPrefix = "playground-slot-";
constexpr std::string_view kFilterKey = "playground-filter";

bool keyed(const RetainedNode& node, std::string_view key) {
  return node.key && *node.key == key;
}

bool has_stage_key(const RetainedNode& node) {
  return node.key && is_stage_key(*node.key);
}

// The first node at or above `index` that passes `test`.
template <class Test>
std::optional<std::uint32_t> up_from(const RetainedTree& tree, std::uint32_t index, Test test) {
  for (std::optional<std::uint32_t> at = index; at; at = tree.nodes[*at].parent)
    if (test(tree.nodes[*at])) return at;
  return std::nullopt;
}

FocusZone focus_zone(const PlaygroundFocusCx& cx) {
  if (!cx.focus.focused_key) return FocusZone::Unclassified;
  const std::optional<std::uint32_t> focused = focused_element(cx.tree, cx.focus);
  // The focused key can name no element in the tree; that is reported like having no focus.
  if (!focused) return FocusZone::Unclassified;
  const auto side = [](const RetainedNode& n) { return keyed(n, kSidePanelKey); };
  // The side panel is tested first, so an element that has both a panel and a stage above it
  // reports SidePanel.
  if (up_from(cx.tree, *focused, side)) return FocusZone::SidePanel;
  if (up_from(cx.tree, *focused, has_stage_key)) return FocusZone::Stage;
  return FocusZone::Elsewhere;
}

// Sends the event when a feed is attached; an answer of true asks for
// another frame.
void notify_feed(const PlaygroundFocusCx& cx, AppHooks& hooks, PlaygroundEvent event) {
  KeyFeed* feed = hooks.key_feed();
  if (feed && feed->notify(event)) cx.dirty = 1;
}

std::optional<FocusRecord> focus_outside_stages(const PlaygroundFocusCx& cx) {
  if (!cx.focus.focused_key) return std::nullopt;
  const std::optional<std::uint32_t> focused = focused_element(cx.tree, cx.focus);
  // A key whose element cannot be found is still saved, since only a stage found at or above the
  // element rules the record out.
  if (focused && up_from(cx.tree, *focused, has_stage_key)) return std::nullopt;
  return cx.focus;
}

}  // namespace

bool is_stage_key(std::string_view key) {
  if (!key.starts_with(kStagePrefix)) return false;
  std::string_view number = key.substr(kStagePrefix.size());
  // One plus is dropped: "playground-stage-+7" passes, while "playground-stage-+" leaves no digits
  // and fails.
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the 64-bit value from wrapping, however long the text:
    // 4294967295 passes and 4294967296 fails on its last digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  return true;
}

void classify_playground_focus(const PlaygroundFocusCx& cx, AppHooks& hooks) {
  const std::optional<std::string>& path = cx.focus.focused_key;
  if (KeyFeedGate* gate = hooks.key_feed_gate()) {
    // A gate that takes the focus ends the call, so the feed hears no zone for it.
    if (gate->offer_focus(path ? std::optional<std::string_view>(*path) : std::nullopt)) return;
  }
  notify_feed(cx, hooks,
              PlaygroundEvent{PlaygroundEventKind::FocusZone,
                              static_cast<std::uint8_t>(focus_zone(cx)), path});
}

std::optional<std::string> playground_filter_path(std::span<const RetainedNode> nodes) {
  for (const RetainedNode& node : nodes)
    if (keyed(node, kFilterKey)) return std::string(node.path);
  return std::nullopt;
}

void notify_focus_moved(const PlaygroundFocusCx& cx, AppHooks& hooks, std::uint8_t reason) {
  notify_feed(cx, hooks,
              PlaygroundEvent{PlaygroundEventKind::FocusMoved, reason, cx.focus.focused_key});
}

void notify_slot_focus(const PlaygroundFocusCx& cx, AppHooks& hooks) {
  const std::optional<std::uint32_t> focused = focused_element(cx.tree, cx.focus);
  const auto& nodes = cx.tree.nodes;
  // Only the focused node's own key counts; unlike the zone, this does not look at ancestors.
  const bool slot = focused && nodes[*focused].key && nodes[*focused].key->starts_with(kSlotPrefix);
  notify_feed(cx, hooks,
              PlaygroundEvent{PlaygroundEventKind::SlotFocus,
                              slot ? std::uint8_t{1} : std::uint8_t{0}, std::nullopt});
}

bool navigate_with_feed(const PlaygroundFocusCx& cx, AppHooks& hooks,
                        const std::function<bool()>& navigate) {
  KeyFeedGate* gate = hooks.key_feed_gate();
  if (!gate || !gate->is_on()) return navigate();
  // Mode and focus are both read before navigation, so the done event carries the mode from before
  // the key and the copy survives changes to the live record.
  const std::uint8_t mode = gate->mode();
  std::optional<FocusRecord> saved = focus_outside_stages(cx);
  KeyFeed* feed = hooks.key_feed();
  if (feed) {
    notify_feed(cx, hooks, PlaygroundEvent{PlaygroundEventKind::KeyBegins, 1, std::nullopt});
    // Raised after the begin event and lowered before the done event, so the flag covers the
    // navigation alone.
    feed->set_dispatching(true);
  }
  const bool result = navigate();
  if (feed) feed->set_dispatching(false);
  // Any focus present after navigation wins, even on another element; only a complete loss keeps
  // the saved record.
  if (cx.focus.focused_key) saved.reset();
  if (feed) {
    notify_feed(cx, hooks,
                PlaygroundEvent{PlaygroundEventKind::KeyDone, mode,
                                saved ? saved->focused_key : std::nullopt});
    // Focus is tested again after the done event, so one set in the meantime is not overwritten.
    if (saved && !cx.focus.focused_key) {
      cx.focus = std::move(*saved);
      notify_slot_focus(cx, hooks);
    }
  }
  return result;
}

}  // namespace tarn
