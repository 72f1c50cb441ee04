#include "tarn/window/host/popup_menu_pump.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/popup_menu_answers.h"
#include "tarn/runtime/input/popup_menus.h"
#include "tarn/runtime/input/shortcut.h"
#include "tarn/runtime/paint/clear_color.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

using popup_menu::EntryKind;
using popup_menu::MenuEntry;

// Past this many items a menu shows no more.
constexpr std::size_t kMostItems = 65535;
// How many requests asked for while a menu shows are refused in one call
// before the rest wait for the next.
constexpr int kMostRefusals = 64;

std::optional<std::string> shortcut_names(const MenuEntry& entry) {
  const auto key = static_cast<PhysicalKey>(entry.shortcut_key);
  if (key == PhysicalKey::Unidentified) return std::nullopt;
  std::string text;
  for (const std::string& name : shortcut_labels(Shortcut{key, entry.shortcut_modifiers})) {
    if (!text.empty()) text += "+";
    text += name;
  }
  return text;
}

std::string shown_label(const std::string& label) {
  return label.substr(0, label.find('\0'));
}

std::vector<PopupMenuRow> rows_of(const std::vector<MenuEntry>& entries, std::size_t& items) {
  std::vector<PopupMenuRow> rows;
  for (const MenuEntry& entry : entries) {
    PopupMenuRow row;
    row.label = shown_label(entry.label);
    row.enabled = entry.enabled;
    switch (entry.kind) {
      case EntryKind::Separator:
        row.kind = PopupMenuRowKind::Separator;
        break;
      case EntryKind::Submenu:
        row.kind = PopupMenuRowKind::Submenu;
        row.rows = rows_of(entry.entries, items);
        break;
      case EntryKind::Action:
        if (items == kMostItems) return rows;
        ++items;
        row.id = entry.id;
        row.shortcut = shortcut_names(entry);
        row.checked = entry.check_mark;
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void answer_nothing(Runtime& runtime, AppHooks& hooks) {
  (void)popup_menu_chosen(runtime, hooks, std::nullopt);
}

// A second menu cannot open over the one that shows: requests made
// meanwhile are answered with nothing, the open one kept aside.
void refuse_while_open(Runtime& runtime, AppHooks& hooks) {
  PopupMenuQueue& queue = runtime.window.popup_menus;
  for (int n = 0; n < kMostRefusals && !queue.waiting.empty(); ++n) {
    std::shared_ptr<PopupMenuRequest> open = std::exchange(queue.open, nullptr);
    answer_nothing(runtime, hooks);
    queue.open = std::move(open);
  }
}

bool waits_for_rebuild(const Runtime& runtime) {
  const PopupMenuQueue& queue = runtime.window.popup_menus;
  const bool rebuild_due = runtime.commit.dirty != 0 || runtime.commit.needed != 0;
  return rebuild_due && !queue.open && !queue.waiting.empty() &&
         queue.waiting.front()->anchor.has_value();
}

bool show(PopupMenuHost& host, Runtime& runtime, const PlacedMenuRequest& request) {
  if (!runtime.window.popup_menu.look) return false;
  // The frame's background decides; without one, the theme the
  // application started in.
  const bool dark = frame_background_is_dark(runtime.metrics, runtime.tree, runtime.motion)
                        .value_or(runtime.metrics.builder_flag != 0);
  auto view = std::make_shared<PopupMenuView>(popup_menu_view_of(request, dark));
  auto slot = std::make_shared<PopupMenuSlot>();
  view->slot = slot;
  slot->open();
  host.current = std::move(slot);
  runtime.window.popup_menu.view = std::move(view);
  runtime.commit.dirty = 1;
  return true;
}

void take_overlay_down(Runtime& runtime) {
  if (!runtime.window.popup_menu.view) return;
  runtime.window.popup_menu.view.reset();
  runtime.commit.dirty = 1;
}

}  // namespace

PopupMenuView popup_menu_view_of(const PlacedMenuRequest& request, bool dark) {
  PopupMenuView view;
  std::size_t items = 0;
  view.rows = rows_of(request.menu.entries, items);
  view.anchor = request.anchored ? request.anchor : Rect{request.x, request.y, 0.0f, 0.0f};
  view.min_width = request.min_width;
  view.dark = dark;
  view.highlighted = request.highlighted;
  return view;
}

bool popup_menu_pump(PopupMenuHost& host, Runtime& runtime, AppHooks& hooks, bool window_shown,
                     bool wait) {
  if (host.current) {
    const bool refused = !runtime.window.popup_menus.waiting.empty();
    refuse_while_open(runtime, hooks);
    return refused;
  }
  bool handled = false;
  while (!(wait && waits_for_rebuild(runtime))) {
    const MenuToOpen next = take_popup_menu_to_open(menu_records(runtime));
    if (std::holds_alternative<NoMenuToOpen>(next)) return handled;
    handled = true;
    const auto* placed = std::get_if<PlacedMenuRequest>(&next);
    if (placed && window_shown && show(host, runtime, *placed)) return true;
    answer_nothing(runtime, hooks);
  }
  return handled;
}

bool popup_menu_deliver(PopupMenuHost& host, Runtime& runtime, AppHooks& hooks) {
  if (!host.current) return false;
  std::optional<popup_menu_slot::Finished> result = host.current->take();
  if (!result) return false;
  host.current.reset();
  take_overlay_down(runtime);
  if (std::optional<PopupMenuError> error =
          popup_menu_chosen(runtime, hooks, std::move(result->choice))) {
    std::fprintf(stderr, "tarn: %s\n", popup_menu_error_text(*error).c_str());
    answer_nothing(runtime, hooks);
  }
  return true;
}

void close_popup_menus(PopupMenuHost& host, Runtime& runtime, AppHooks& hooks) {
  PopupMenuSlot::close(host);
  take_overlay_down(runtime);
  drain_popup_menu_requests(runtime, hooks);
}

}  // namespace tarn
