#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/popup_menu/popup_menu_slot.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/input/popup_menus.h"
#include "tarn/runtime/input/shortcut.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/popup_menu_pump.h"
#include "tarn/window/window_menu.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;
using popup_menu::EntryKind;
using popup_menu::MenuEntry;

constexpr float kRow = 20.0f;
constexpr float kWidth = 100.0f;

// A plain look: the menu's rows 20 points high below the anchor, an open
// submenu beside the menu at the height of its row.
El rows_popup(const std::shared_ptr<PopupMenuView>& view, const std::vector<PopupMenuRow>& rows,
              std::vector<std::size_t>& path, float x, float y, std::vector<El>& out) {
  El popup = El{}.key("menu" + std::to_string(path.size()))
                 .column()
                 .absolute_at(x, y)
                 .width(Dimension::points(kWidth))
                 .background(Color{1, 1, 1, 1})
                 .modal();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    El row = El{}.key("row" + std::to_string(n)).height(Dimension::points(kRow)).role("menuitem");
    path.push_back(n);
    if (rows[n].kind == PopupMenuRowKind::Submenu) {
      row = popup_menu_submenu(view, path)(std::move(row));
      if (view->open_path == path)
        out.push_back(rows_popup(view, rows[n].rows, path, x + kWidth, y + kRow * n, out));
    } else if (rows[n].kind == PopupMenuRowKind::Item && rows[n].enabled) {
      row = popup_menu_choice(view, rows[n].id)(std::move(row));
    }
    path.pop_back();
    popup = std::move(popup).child(std::move(row));
  }
  return popup;
}

std::vector<El> plain_look(const std::shared_ptr<PopupMenuView>& view) {
  std::vector<El> submenus;
  std::vector<std::size_t> path;
  El menu = rows_popup(view, view->rows, path, view->anchor.x, view->anchor.y + view->anchor.height,
                       submenus);
  std::vector<El> out;
  out.push_back(std::move(menu));
  for (El& e : submenus)
    out.push_back(std::move(e));
  return out;
}

MenuEntry item(std::string id) {
  return menu_action_item(id, "Label " + id);
}

// A 300 × 200 window whose "ask" button (at 0, 0, 50 × 20) asks for a menu
// at (40, 40): "copy", a separator, a submenu of "one" and "two".
struct MenuWindow {
  struct App {
    std::vector<std::string> answers;
  };

  MenuWindow() {
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.0, true, 0}});
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(300, 200, 1);
    made->held_runtime->window.popup_menu.look = plain_look;
    made->on_view = [this] {
      return El{}.child(
          El{}.key("ask")
              .absolute_at(0, 0)
              .width(Dimension::points(50))
              .height(Dimension::points(20))
              .on_press([this](App&, HandlerCx& cx) { cx.popup_menus.push_back(request()); }));
    };
    hooks = made.get();
    WindowSpec spec;
    spec.size = {300.0f, 200.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    frame();
  }
  std::shared_ptr<PopupMenuRequest> request() {
    auto r = std::make_shared<PopupMenuRequest>();
    MenuEntry sub;
    sub.kind = EntryKind::Submenu;
    sub.label = "More";
    sub.entries = {item("one"), item("two")};
    MenuEntry separator;
    separator.kind = EntryKind::Separator;
    r->menu.entries = {item("copy"), separator, sub};
    r->x = 40;
    r->y = 40;
    r->on_answer = typed_handler<void(std::optional<std::string>, HandlerCx&)>(
        [](App& a, std::optional<std::string> chosen, HandlerCx&) {
          a.answers.push_back(chosen.value_or("nothing"));
        });
    return r;
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  void send(wsys::WindowEvent event) {
    if (host->window_id()) host->window_event(loop, *host->window_id(), std::move(event));
  }
  // The redraw the window system delivers once the last frame's pacing
  // deadline has passed, and the end of its turn.
  void frame() {
    loop.advance(std::chrono::milliseconds(20));
    send(we::RedrawRequested{});
    (void)host->about_to_wait(loop);
  }
  void click(double x, double y) {
    send(we::CursorMoved{x, y});
    send(we::MouseInput{wsys::MouseButton::Left, 0, true});
    send(we::MouseInput{wsys::MouseButton::Left, 0, false});
    frame();
    frame();
  }
  void hover(double x, double y) {
    send(we::CursorMoved{x, y});
    frame();
    frame();
  }
  void escape() {
    wsys::KeyEvent key;
    key.logical = {wsys::LogicalKey::Kind::Named, "Escape"};
    key.physical = 114;
    send(we::KeyboardInput{key, false});
    key.pressed = false;
    send(we::KeyboardInput{key, false});
    frame();
    frame();
  }
  // The window shows a menu: it is drawn once shown, and fades out after.
  [[nodiscard]] bool menu_shows() const {
    if (!runtime().window.popup_menu.view) return false;
    for (const RetainedNode& node : runtime().tree.nodes)
      if (node.key == "tarn-popup-menu") return true;
    return false;
  }
  void open_menu() {
    click(10, 10);
    ASSERT_TRUE(menu_shows());
  }
  // The submenu of "More" shows beside the menu.
  [[nodiscard]] bool submenu_shows() const {
    for (const RetainedNode& node : runtime().tree.nodes)
      if (node.key == "menu1") return true;
    return false;
  }

  App app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

// The menu opens at (40, 40): "copy" is its first row, "More" its third.
constexpr double kCopyY = 50;
constexpr double kMoreY = 90;

TEST(WindowPopupMenu, AnItemOfAnOpenSubmenuDeliversItsId) {
  MenuWindow w;
  w.open_menu();
  w.click(60, kMoreY);
  ASSERT_TRUE(w.menu_shows());
  // The submenu opens beside "More": its second row is "two".
  w.click(160, kMoreY + kRow);
  EXPECT_FALSE(w.menu_shows());
  EXPECT_EQ(w.app.answers, (std::vector<std::string>{"two"}));
}

// As in a native menu, the pointer resting on a submenu's row opens it
// with no press; it stays open while the pointer goes into it, and its
// item delivers its id.
TEST(WindowPopupMenu, ThePointerOnASubmenuRowOpensIt) {
  MenuWindow w;
  w.open_menu();
  w.hover(60, kCopyY);
  EXPECT_FALSE(w.submenu_shows());
  w.hover(60, kMoreY);
  ASSERT_TRUE(w.submenu_shows());
  EXPECT_EQ(w.runtime().window.popup_menu.view->open_path, (std::vector<std::size_t>{2}));
  w.hover(160, kMoreY + kRow);
  EXPECT_TRUE(w.submenu_shows());
  w.send(we::MouseInput{wsys::MouseButton::Left, 0, true});
  w.send(we::MouseInput{wsys::MouseButton::Left, 0, false});
  w.frame();
  w.frame();
  EXPECT_FALSE(w.menu_shows());
  EXPECT_EQ(w.app.answers, (std::vector<std::string>{"two"}));
}

TEST(WindowPopupMenu, EachWayOfEndingItAnswersOnce) {
  struct Case {
    const char* what;
    void (*end)(MenuWindow&);
    std::string answer;
  };
  const Case cases[] = {
      {"an item", [](MenuWindow& w) { w.click(60, kCopyY); }, "copy"},
      {"Escape", [](MenuWindow& w) { w.escape(); }, "nothing"},
      {"a press outside", [](MenuWindow& w) { w.click(250, 150); }, "nothing"},
      {"a press on the separator", [](MenuWindow& w) { w.click(60, 70); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuWindow w;
    w.open_menu();
    c.end(w);
    if (c.answer.empty()) {
      EXPECT_TRUE(w.menu_shows());
      EXPECT_TRUE(w.app.answers.empty());
      continue;
    }
    EXPECT_FALSE(w.menu_shows());
    EXPECT_EQ(w.app.answers, (std::vector<std::string>{c.answer}));
    // Nothing more comes of it.
    w.frame();
    EXPECT_EQ(w.app.answers.size(), 1u);
  }
}

// A second menu cannot open over the first: asked for meanwhile, it is
// answered with nothing, and the first one still delivers its choice.
TEST(WindowPopupMenu, ARequestWhileAMenuShowsGetsNothing) {
  MenuWindow w;
  w.open_menu();
  HandlerCx cx;
  cx.popup_menus.push_back(w.request());
  test::apply_requests(w.runtime(), cx);
  w.frame();
  EXPECT_EQ(w.app.answers, (std::vector<std::string>{"nothing"}));
  w.click(60, kCopyY);
  EXPECT_EQ(w.app.answers, (std::vector<std::string>{"nothing", "copy"}));
}

// Menus refused while one shows whose answers ask to minimise the window
// and for another such menu keep the window's request passes going: one
// end of turn runs eight passes, one minimise each, and leaves the rest to
// the next.
TEST(WindowPopupMenu, RequestPassesStopAfterEightWhileHandlersKeepAskingToMinimise) {
  MenuWindow w;
  w.open_menu();
  struct Chain {
    static std::shared_ptr<PopupMenuRequest> next() {
      auto r = std::make_shared<PopupMenuRequest>();
      r->menu.entries = {item("again")};
      r->on_answer = typed_handler<void(std::optional<std::string>, HandlerCx&)>(
          [](MenuWindow::App&, std::optional<std::string>, HandlerCx& cx) {
            cx.optional_request = next_window_request_order();
            cx.popup_menus.push_back(next());
          });
      return r;
    }
  };
  HandlerCx cx;
  cx.popup_menus.push_back(Chain::next());
  cx.optional_request = next_window_request_order();
  test::apply_requests(w.runtime(), cx);
  const wsys::HeadlessWindow& window = *w.loop.window(*w.host->window_id());
  (void)w.host->about_to_wait(w.loop);
  EXPECT_EQ(window.minimize_requests, 8u);
  (void)w.host->about_to_wait(w.loop);
  EXPECT_EQ(window.minimize_requests, 16u) << "the next end of turn serves them again";
}

// Closing the window while its menu shows takes the menu down: a press
// on an item still waiting for its frame chooses nothing, and the request
// is answered once, with nothing.
TEST(WindowPopupMenu, ClosingTheWindowDeliversNothing) {
  MenuWindow w;
  w.open_menu();
  w.send(we::CursorMoved{60, kCopyY});
  w.send(we::MouseInput{wsys::MouseButton::Left, 0, true});
  w.send(we::MouseInput{wsys::MouseButton::Left, 0, false});
  w.send(we::CloseRequested{});
  (void)w.host->about_to_wait(w.loop);
  EXPECT_EQ(w.app.answers, (std::vector<std::string>{"nothing"}));
  EXPECT_TRUE(w.runtime().window.popup_menus.waiting.empty());
  EXPECT_FALSE(w.runtime().window.popup_menus.open);
}

// What the window shows of a request: labels up to a NUL, shortcuts as
// key names, the anchor or the point.
TEST(WindowPopupMenu, TheRowsAsTheWindowShowsThem) {
  popup_menu::Menu menu;
  MenuEntry copy = item("copy");
  copy.label = std::string("Copy\0hidden", 11);
  copy.shortcut_key = static_cast<std::uint8_t>(PhysicalKey::KeyC);
  copy.shortcut_modifiers = kShortcutCtrl | kShortcutShift;
  copy.check_mark = true;
  menu.entries = {copy};
  const PopupMenuView at_point =
      popup_menu_view_of(place_menu_request(menu, false, {10, 20, 0, 0}), true);
  ASSERT_EQ(at_point.rows.size(), 1u);
  EXPECT_EQ(at_point.rows[0].label, "Copy");
  EXPECT_EQ(at_point.rows[0].shortcut, "Ctrl+Shift+C");
  EXPECT_TRUE(at_point.rows[0].checked);
  EXPECT_EQ(at_point.anchor, (Rect{10, 20, 0, 0}));
  EXPECT_TRUE(at_point.dark);
  const PopupMenuView anchored =
      popup_menu_view_of(place_menu_request(menu, true, {10, 20, 80, 30}), false);
  EXPECT_EQ(anchored.anchor, (Rect{10, 20, 80, 30}));
  EXPECT_EQ(anchored.min_width, 80);
}

TEST(WindowMenu, AltSpaceOpensItOnAWindowWithACaption) {
  const auto key = [](bool shift, bool control, bool alt, bool logo, std::string text = " ") {
    return KeyEvent{Key::text_key(std::move(text)), shift, control, alt, logo, false};
  };
  struct Case {
    const char* what;
    KeyEvent key;
    bool caption;
    WindowKeyAction action;
  };
  const Case cases[] = {
      {"Alt+Space", key(false, false, true, false), true, WindowKeyAction::OpenWindowMenu},
      {"Shift+Alt+Space", key(true, false, true, false), true, WindowKeyAction::OpenWindowMenu},
      {"no caption", key(false, false, true, false), false, WindowKeyAction::None},
      {"Ctrl+Alt+Space", key(false, true, true, false), true, WindowKeyAction::None},
      {"Logo+Alt+Space", key(false, false, true, true), true, WindowKeyAction::None},
      {"Space alone", key(false, false, false, false), true, WindowKeyAction::None},
      {"two characters", key(false, false, true, false, "  "), true, WindowKeyAction::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_key_action(c.key, c.caption), c.action) << c.what;
}

// A 300 × 200 window with a 32-point caption and the plain menu look.
struct CaptionWindow {
  CaptionWindow() {
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.0, true, 0}});
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(300, 200, 1);
    made->held_runtime->window.popup_menu.look = plain_look;
    hooks = made.get();
    WindowSpec spec;
    spec.size = {300.0f, 200.0f};
    spec.custom_frame = CustomFrame{32.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    frame();
  }
  [[nodiscard]] const wsys::HeadlessWindow& window() const {
    return loop.windows().begin()->second;
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  void send(wsys::WindowEvent event) {
    if (host->window_id()) host->window_event(loop, *host->window_id(), std::move(event));
  }
  // The redraw the window system delivers once the last frame's pacing
  // deadline has passed, and the end of its turn.
  void frame() {
    loop.advance(std::chrono::milliseconds(20));
    send(we::RedrawRequested{});
    (void)host->about_to_wait(loop);
  }
  void click(double x, double y, wsys::MouseButton button) {
    send(we::CursorMoved{x, y});
    send(we::MouseInput{button, 0, true});
    send(we::MouseInput{button, 0, false});
    frame();
    frame();
  }
  // The window shows a menu: it is drawn once shown, and fades out after.
  [[nodiscard]] bool menu_shows() const {
    if (!runtime().window.popup_menu.view) return false;
    for (const RetainedNode& node : runtime().tree.nodes)
      if (node.key == "tarn-popup-menu") return true;
    return false;
  }

  struct App {
  } app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

// The window's own menu, rows 20 points high from the caption's y of 10:
// Restore, Move, Size, Minimize, Maximize, a separator and Close.
constexpr double row_y(int row) {
  return 10 + kRow * (row + 0.5);
}

// A secondary click on the caption asks the window manager for its menu;
// one that offers none gets the window's own, whose "Maximize" maximises
// the window.
TEST(WindowMenu, TheWindowManagersMenuElseTheWindowsOwn) {
  {
    CaptionWindow w;
    w.loop.offer_window_menu(true);
    w.click(40, 10, wsys::MouseButton::Right);
    EXPECT_EQ(w.window().window_menus, (std::vector<wsys::PhysicalPosition>{{40, 10}}));
    EXPECT_FALSE(w.menu_shows());
  }
  CaptionWindow w;
  w.click(40, 10, wsys::MouseButton::Right);
  ASSERT_TRUE(w.menu_shows());
  w.click(60, row_y(4), wsys::MouseButton::Left);
  EXPECT_FALSE(w.menu_shows());
  EXPECT_TRUE(w.window().maximized);
}

TEST(WindowMenu, ItsRowsFollowTheWindowsState) {
  struct Case {
    const char* what;
    bool maximised;
    bool resizable;
    std::vector<bool> enabled;  // Restore, Move, Size, Minimize, Maximize, Close
  };
  const Case cases[] = {
      {"restored", false, true, {false, true, true, true, true, true}},
      {"maximised", true, true, {true, false, false, true, false, true}},
      {"fixed size", false, false, {false, true, false, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<PopupMenuRequest> request =
        window_menu_request(0, 0, c.maximised, c.resizable,
                            std::make_shared<std::optional<wsys::KeyboardMoveResize>>());
    std::vector<bool> enabled;
    for (const MenuEntry& entry : request->menu.entries)
      if (entry.kind == EntryKind::Action) enabled.push_back(entry.enabled);
    EXPECT_EQ(enabled, c.enabled);
  }
}

// Move and Size hand the window to the window manager, which moves or
// resizes it with the keyboard, once the menu is down.
TEST(WindowMenu, MoveAndSizeHandTheWindowToTheWindowManagersKeyboard) {
  const std::pair<int, wsys::KeyboardMoveResize> cases[] = {
      {1, wsys::KeyboardMoveResize::Move},
      {2, wsys::KeyboardMoveResize::Size},
  };
  for (const auto& [row, grab] : cases) {
    CaptionWindow w;
    w.click(40, 10, wsys::MouseButton::Right);
    ASSERT_TRUE(w.menu_shows());
    w.click(60, row_y(row), wsys::MouseButton::Left);
    EXPECT_FALSE(w.menu_shows());
    EXPECT_EQ(w.window().keyboard_grabs, (std::vector<wsys::KeyboardMoveResize>{grab}));
  }
}

// While the menu shows, a press on the caption strip is the menu's: it
// closes the menu and moves nothing; the next one, dragged past the
// threshold, moves the window.
TEST(WindowMenu, APressOnTheCaptionWhileItShowsClosesIt) {
  CaptionWindow w;
  w.click(40, 10, wsys::MouseButton::Right);
  ASSERT_TRUE(w.menu_shows());
  w.click(150, 10, wsys::MouseButton::Left);
  EXPECT_FALSE(w.menu_shows());
  EXPECT_EQ(w.window().drag_moves, 0u);
  w.send(we::CursorMoved{150, 10});
  w.send(we::MouseInput{wsys::MouseButton::Left, 0, true});
  w.send(we::CursorMoved{170, 14});
  EXPECT_EQ(w.window().drag_moves, 1u);
}

// Alt+Space opens the same menu below the caption's start.
TEST(WindowMenu, AltSpaceOpensTheWindowsOwnBelowTheCaption) {
  CaptionWindow w;
  w.send(we::ModifiersChanged{wsys::kAlt});
  wsys::KeyEvent space;
  space.logical = {wsys::LogicalKey::Kind::Character, " "};
  space.physical = 62;
  space.text = " ";
  w.send(we::KeyboardInput{space, false});
  w.frame();
  w.frame();
  ASSERT_TRUE(w.menu_shows());
  ASSERT_TRUE(w.runtime().window.popup_menu.view);
  EXPECT_EQ(w.runtime().window.popup_menu.view->anchor, (Rect{0, 32, 0, 0}));
}

}  // namespace
}  // namespace tarn
