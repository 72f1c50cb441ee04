/*
 * Turns the rows of a pop-up menu view into the kit's menu entries and hangs the finished menu on
 * tarn's anchor element. One recursive walk carries the index path from the top rows to the
 * current one and compares it with the view's open path, which decides the submenus shown open.
 * The decorators put on each item tie it back to the shared view, by path for a submenu and by row
 * id for a choice.
 */
#include "src/ui/popup_menu_look.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "tarn-kit/menu.h"
#include "tarn-kit/popup.h"
#include "tarn-kit/theme.h"

namespace morvex {
namespace {

using tarn::PopupMenuRow;
using tarn::PopupMenuRowKind;
namespace kit = tarn::kit;

// True when `path` is the start of the open submenus' path.
bool opens(const std::vector<std::size_t>& open, const std::vector<std::size_t>& path) {
  // The size test must come first: std::equal reads as many elements of `open` as `path` has. With
  // `open` at {2, 0}, the paths {2} and {2, 0} are open, while {0} and {2, 0, 1} are not.
  return path.size() <= open.size() && std::equal(path.begin(), path.end(), open.begin());
}

std::vector<kit::MenuEntry> entries_of(const std::shared_ptr<tarn::PopupMenuView>& view,
                                       const std::vector<PopupMenuRow>& rows,
                                       std::vector<std::size_t>& path) {
  std::vector<kit::MenuEntry> entries;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const PopupMenuRow& row = rows[n];
    if (row.kind == PopupMenuRowKind::Separator) {
      entries.emplace_back(kit::MenuSeparator{});
      continue;
    }
    auto item = std::make_unique<kit::MenuItem>(row.label);
    if (!row.enabled) item->state = kit::MenuItemState::disabled;
    // The index is the position in `rows`, separators counted. The pop below undoes the push, so
    // `path` is unchanged when the call returns.
    path.push_back(n);
    if (row.kind == PopupMenuRowKind::Submenu) {
      item->submenu = entries_of(view, row.rows, path);
      item->submenu_open = opens(view->open_path, path);
      item->decorators.push_back(tarn::popup_menu_submenu(view, path));
    } else {
      item->shortcut = row.shortcut;
      if (row.checked) item->checked = kit::MenuCheck::checked;
      // A disabled row stays disabled even when its id is the highlighted one.
      if (row.enabled && view->highlighted == row.id) item->state = kit::MenuItemState::highlighted;
      item->decorators.push_back(tarn::popup_menu_choice(view, row.id));
    }
    path.pop_back();
    entries.emplace_back(std::move(item));
  }
  return entries;
}

}  // namespace

std::vector<tarn::El> kit_popup_menu(const std::shared_ptr<tarn::PopupMenuView>& view) {
  const kit::KitTheme theme = kit::kit_theme(view->dark);
  kit::MenuSpec spec("tarn-popup");
  spec.min_width = std::max(spec.min_width, view->min_width);
  std::vector<std::size_t> path;
  spec.entries = entries_of(view, view->rows, path);
  std::vector<tarn::El> extra;
  tarn::El menu = kit::modal_popup(kit::menu_popup(std::move(spec), theme, extra),
                                   std::string(tarn::kPopupMenuAnchorKey));
  std::vector<tarn::El> popups;
  popups.push_back(kit::anchored_popup(theme, std::move(menu),
                                       std::string(tarn::kPopupMenuAnchorKey),
                                       kit::Placement::below_start, 0.0f));
  for (tarn::El& e : extra)
    popups.push_back(std::move(e));
  return popups;
}

}  // namespace morvex
