/*
 * Builds a bare pop-up menu as a single modal column placed at the view's anchor, with one child
 * for each row of the view.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/popup_menu/popup_menu_view.h"

namespace tarn::test {

// Also gives a row's place: row n begins n * 24 points below the anchor, so row 2 is 48 down.
inline constexpr float kSelectionMenuRow = 24.0f;

// A plain pop-up menu: rows of their labels, 24 points high and 120 wide,
// from where the menu opens.
inline std::vector<El> selection_menu_look(const std::shared_ptr<PopupMenuView>& view) {
  El menu = El{}.key("selection-menu")
                .column()
                .absolute_at(view->anchor.x, view->anchor.y)
                .width(Dimension::points(120))
                .background(Color{0.9f, 0.9f, 0.9f, 1.0f})
                .modal();
  for (std::size_t n = 0; n < view->rows.size(); ++n) {
    const PopupMenuRow& r = view->rows[n];
    El row = El{}.key("row" + std::to_string(n))
                 .height(Dimension::points(kSelectionMenuRow))
                 .role("menuitem")
                 .child(el::text(r.label).color(Color{0.1f, 0.1f, 0.1f, 1.0f}));
    // Rows of another kind and disabled ones get no choice, yet they keep their height and number,
    // so the rows after them do not shift.
    if (r.kind == PopupMenuRowKind::Item && r.enabled)
      row = popup_menu_choice(view, r.id)(std::move(row));
    menu = std::move(menu).child(std::move(row));
  }
  std::vector<El> out;
  out.push_back(std::move(menu));
  return out;
}

}  // namespace tarn::test
