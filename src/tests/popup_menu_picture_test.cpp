// Morvex's pop-up menus as its window draws them: the kit's menu in the
// overlay tarn puts over the view.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/ui/popup_menu_look.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/png_compare.h"

namespace morvex {
namespace {

using tarn::PopupMenuRow;
using tarn::PopupMenuRowKind;

PopupMenuRow item(std::string id, std::string label) {
  PopupMenuRow row;
  row.id = std::move(id);
  row.label = std::move(label);
  return row;
}

// A menu at (24, 20) of the window: a shortcut, a check mark, a separator,
// a disabled row, and an open submenu of two items.
std::shared_ptr<tarn::PopupMenuView> open_menu(bool dark) {
  auto view = std::make_shared<tarn::PopupMenuView>();
  PopupMenuRow copy = item("copy", "Copy");
  copy.shortcut = "Ctrl+C";
  PopupMenuRow wrap = item("wrap", "Wrap lines");
  wrap.checked = true;
  PopupMenuRow separator;
  separator.kind = PopupMenuRowKind::Separator;
  PopupMenuRow rename = item("rename", "Rename");
  rename.enabled = false;
  PopupMenuRow more;
  more.kind = PopupMenuRowKind::Submenu;
  more.label = "Open with";
  more.rows = {item("player", "Player"), item("folder", "Folder")};
  view->rows = {copy, wrap, separator, rename, more};
  view->anchor = {24, 20, 0, 0};
  view->dark = dark;
  view->open_path = {4};
  return view;
}

TEST(PopupMenuPicture, AShortcutACheckADisabledRowAndAnOpenSubmenu) {
  tarn::testing::ScriptedHooks hooks{tarn::StatesView{}};
  hooks.on_view = [] {
    return tarn::El{}.key("content").background(tarn::Color{0.12f, 0.12f, 0.14f, 1.0f});
  };
  tarn::testing::SceneRun run(hooks, {400, 240, 1.0f, tarn::testing::SceneTheme::Dark});
  tarn::Runtime& runtime = run.runtime();
  runtime.window.popup_menu = {open_menu(true), kit_popup_menu};
  runtime.commit.dirty = 1;
  run.settle();
  tarn::testing::expect_matches_reference(run.picture(), "popup-menu", 2, 40);
}

// A menu opened elsewhere while the last one still fades out takes over
// its leaving rows, and comes to rest drawn as a menu opened there alone:
// its text no longer rasterised as a moving one's.
TEST(PopupMenuPicture, AMenuOpenedWhileTheLastFadesRestsAsOneOpenedAlone) {
  tarn::testing::ScriptedHooks hooks{tarn::StatesView{}};
  hooks.on_view = [] {
    return tarn::El{}.key("content").background(tarn::Color{0.12f, 0.12f, 0.14f, 1.0f});
  };
  const tarn::testing::SceneSize size{400, 240, 1.0f, tarn::testing::SceneTheme::Dark};
  const auto menu_at = [](float x, float y) {
    std::shared_ptr<tarn::PopupMenuView> view = open_menu(true);
    view->open_path.clear();
    view->anchor = {x, y, 0, 0};
    return tarn::PopupMenuOverlay{view, kit_popup_menu};
  };
  const auto open = [](tarn::testing::SceneRun& run, tarn::PopupMenuOverlay menu) {
    run.runtime().window.popup_menu = std::move(menu);
    run.runtime().commit.dirty = 1;
  };
  tarn::testing::SceneRun alone(hooks, size);
  open(alone, menu_at(131, 57));
  alone.settle();

  tarn::testing::SceneRun run(hooks, size);
  open(run, menu_at(24, 20));
  run.settle();
  open(run, {});
  for (int frame = 0; frame < 6; ++frame)
    run.frame();
  open(run, menu_at(131, 57));
  run.settle();
  EXPECT_TRUE(::testing::pictures_match(run.picture(), alone.picture(), {}));
}

}  // namespace
}  // namespace morvex
