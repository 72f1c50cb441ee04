/*
 * Takes pop-up menu requests from a queue one at a time, checks and places each, and later hands
 * the request back with the user's choice. A request moves from `waiting` to `open` when its turn
 * comes, and while `open` is set no other is started. Choosing or cancelling takes the request out
 * again, which lets the next one open. Item ids must be unique across the whole menu, submenus
 * included, because a choice is looked up by id alone.
 */
#include "tarn/runtime/input/popup_menus.h"

#include <cstdio>
#include <memory>
#include <unordered_set>
#include <utility>

#include "base/debug_text.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/input/menus_cx.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {
namespace {

using popup_menu::EntryKind;
using popup_menu::MenuEntry;

// Walks depth first and shares `seen` between levels, so an id used at the top and again in a
// submenu is a duplicate. The views in `seen` point into the entries, which must outlive it.
std::optional<std::string> check_ids(std::span<const MenuEntry> entries,
                                     std::unordered_set<std::string_view>& seen) {
  for (const MenuEntry& entry : entries) {
    if (entry.kind == EntryKind::Separator) continue;
    // A submenu's own id is not checked, since only its items can be chosen.
    if (entry.kind == EntryKind::Submenu) {
      if (std::optional<std::string> problem = check_ids(entry.entries, seen)) return problem;
      continue;
    }
    if (entry.id.empty()) return "an item has an empty id";
    if (!seen.insert(entry.id).second) return "duplicate item id " + base::debug_quoted(entry.id);
  }
  return std::nullopt;
}

// An item inside a submenu does not count, so it cannot be the current one.
bool has_top_level_item(const popup_menu::Menu& menu, std::string_view id) {
  for (const MenuEntry& entry : menu.entries)
    if (entry.kind == EntryKind::Action && entry.id == id) return true;
  return false;
}

// The anchor element's rectangle, or why the menu cannot be placed there.
std::variant<Rect, std::string> anchor_rect(const RetainedTree& tree, const MotionState& motion,
                                            const PaintState& paint, const std::string& path) {
  const std::optional<std::uint32_t> index = find_element_by_path(tree, motion, paint, path);
  if (index) {
    const std::array<float, 4>& r = tree.nodes[*index].laid_rect;
    // `laid_rect` holds two corners: {10, 20, 110, 50} becomes x 10, y 20, width 100, height 30.
    const Rect rect{r[0], r[1], r[2] - r[0], r[3] - r[1]};
    // One non-zero side is enough; an element with neither gets the same message as a missing one.
    if (rect.width > 0.0f || rect.height > 0.0f) return rect;
  }
  return "no element keyed " + base::debug_quoted(path) + " to anchor to";
}

// At least one request must be open or waiting, as `front` on an empty queue is undefined.
std::shared_ptr<PopupMenuRequest> take_current(PopupMenuQueue& queue) {
  if (queue.open) return std::exchange(queue.open, nullptr);
  std::shared_ptr<PopupMenuRequest> front = std::move(queue.waiting.front());
  queue.waiting.pop_front();
  return front;
}

}  // namespace

MenuEntry menu_action_item(std::string id, std::string label) {
  MenuEntry entry;
  entry.id = std::move(id);
  entry.label = std::move(label);
  return entry;
}

std::optional<std::string> validate_menu_ids(std::span<const MenuEntry> entries) {
  std::unordered_set<std::string_view> seen;
  return check_ids(entries, seen);
}

// The result points into `entries` and may be a disabled item, which the caller must check.
const MenuEntry* find_menu_entry(std::span<const MenuEntry> entries, std::string_view id) {
  for (const MenuEntry& entry : entries) {
    if (entry.kind == EntryKind::Action && entry.id == id) return &entry;
    if (entry.kind != EntryKind::Submenu) continue;
    if (const MenuEntry* found = find_menu_entry(entry.entries, id)) return found;
  }
  return nullptr;
}

PlacedMenuRequest place_menu_request(popup_menu::Menu menu, bool anchored, Rect anchor) {
  PlacedMenuRequest placed;
  const bool current = menu.current_id && has_top_level_item(menu, *menu.current_id);
  if (current) placed.highlighted = *menu.current_id;
  placed.x = anchor.x;
  // With an anchor at y 20 and height 30, the menu starts at 50, below it, but at 20 when it has a
  // current item.
  placed.y = current || !anchored ? anchor.y : anchor.y + anchor.height;
  placed.anchored = anchored;
  placed.anchor = anchor;
  placed.min_width = anchored ? anchor.width : 0.0f;
  // Moved last, because the lines above still read `menu`.
  placed.menu = std::move(menu);
  return placed;
}

MenuToOpen take_popup_menu_to_open(const MenuCx& in) {
  PopupMenuQueue& queue = in.window.popup_menus;
  if (queue.open || queue.waiting.empty()) return NoMenuToOpen{};
  queue.open = std::move(queue.waiting.front());
  queue.waiting.pop_front();
  const PopupMenuRequest& request = *queue.open;
  Rect anchor{request.x, request.y, 0.0f, 0.0f};
  std::optional<std::string> problem = validate_menu_ids(request.menu.entries);
  if (request.anchor) {
    std::variant<Rect, std::string> rect =
        anchor_rect(in.tree, in.motion, in.paint, *request.anchor);
    if (const Rect* found = std::get_if<Rect>(&rect)) {
      anchor = *found;
    } else if (!problem) {
      problem = std::move(std::get<std::string>(rect));
    }
  }
  if (problem) {
    std::fprintf(stderr, "tarn: pop-up menu: %s\n", problem->c_str());
    // The request stays in `open`, so nothing else opens until it is taken out.
    return MenuRefused{};
  }
  format_for_trace(in.traces, "popup-menu:open");
  in.commit.needed = 1;
  return place_menu_request(request.menu, request.anchor.has_value(), anchor);
}

MenuChoice take_chosen_popup_menu(PopupMenuQueue& queue, TraceRecord& traces,
                                  const std::optional<std::string>& id) {
  // A request still waiting can be answered too, before it was ever opened.
  const PopupMenuRequest* current = queue.open              ? queue.open.get()
                                    : queue.waiting.empty() ? nullptr
                                                            : queue.waiting.front().get();
  if (current == nullptr) return popup_menu_error::NoMenuOpen{};
  // No id means cancel. The errors return before the queue is touched, so the menu can still be
  // answered.
  if (id) {
    const MenuEntry* entry = find_menu_entry(current->menu.entries, *id);
    if (entry == nullptr) return popup_menu_error::MissingItem{*id};
    if (!entry->enabled) return popup_menu_error::DisabledItem{*id};
  }
  std::shared_ptr<PopupMenuRequest> request = take_current(queue);
  format_for_trace(traces, id ? "popup-menu:pick:" + *id : std::string("popup-menu:cancel"));
  return request;
}

}  // namespace tarn
