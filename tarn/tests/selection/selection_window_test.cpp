#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/wsys/headless.h"
#include "tarn/clipboard/memory_clipboard.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/interaction/physical_key.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_copy.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tests/selection/selection_lines.h"
#include "tarn/tests/selection/selection_menu_look.h"
#include "tarn/window/host/app_host.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

// A window whose one selectable text holds `count` lines "line N"; input
// comes as the window system reports it, through the host's entries.
struct SelectWindow {
  explicit SelectWindow(int count) : SelectWindow(nullptr, numbered_lines(count)) {}
  // A window showing `scene`, or without one the text `lines`.
  explicit SelectWindow(std::function<El()> scene, std::string lines = {})
      : text(std::move(lines)) {
    if (!scene)
      scene = [this] {
        return El{}.key("root").child(
            el::text(text).key("log").selectable().absolute_at(10, 10).width(
                Dimension::points(300)));
      };
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.0, true, 0}});
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = std::make_unique<Runtime>(400, 300, 1.0f, 0, test::inter_text_context());
    made->on_view = std::move(scene);
    hooks = made.get();
    hooks->held_runtime->memory_clipboard = memory;
    hooks->held_runtime->window.popup_menu.look = test::selection_menu_look;
    WindowSpec spec;
    spec.size = {400.0f, 300.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    frame();
  }

  static std::string numbered_lines(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i)
      lines += "line " + std::to_string(i) + (i < count ? "\n" : "");
    return lines;
  }
  void send(wsys::WindowEvent event) {
    if (host->window_id()) host->window_event(loop, *host->window_id(), std::move(event));
  }
  void frame() {
    loop.advance(std::chrono::milliseconds(20));
    hooks->held_runtime->commit.dirty = 1;
    send(we::RedrawRequested{});
  }
  [[nodiscard]] float line_y(int n) const {
    return test::text_line_middle(*hooks->held_runtime, "log", n);
  }
  void button(bool down) { send(we::MouseInput{wsys::MouseButton::Left, 0, down}); }
  void drag(float from_x, int from_line, float to_x, int to_line) {
    send(we::CursorMoved{from_x, line_y(from_line)});
    button(true);
    frame();
    send(we::CursorMoved{to_x, (line_y(from_line) + line_y(to_line)) / 2});
    frame();
    send(we::CursorMoved{to_x, line_y(to_line)});
    frame();
    button(false);
    frame();
  }
  // A click with Shift held, the modifier reported before its key as the
  // window does.
  void shift_click(float x, int line) { shift_click_at(x, line_y(line), true); }
  // With `framed`, a frame after each step; without, all of it waits for
  // the next frame, as in a busy window.
  void shift_click_at(float x, float y, bool framed) {
    send(we::ModifiersChanged{wsys::kShift});
    wsys::KeyEvent shift;
    shift.logical = {wsys::LogicalKey::Kind::Named, "Shift"};
    shift.physical = static_cast<std::uint8_t>(PhysicalKey::ShiftLeft);
    send(we::KeyboardInput{shift});
    if (framed) frame();
    send(we::CursorMoved{x, y});
    button(true);
    button(false);
    if (framed) frame();
    send(we::ModifiersChanged{0});
    shift.pressed = false;
    send(we::KeyboardInput{shift});
    if (framed) frame();
  }
  // Ctrl and the letter as the X window reports them: the modifier, then
  // the key whose logical form is the character itself.
  void control(char letter) {
    send(we::ModifiersChanged{wsys::kControl});
    wsys::KeyEvent event;
    event.logical = {wsys::LogicalKey::Kind::Character, std::string(1, letter)};
    event.physical =
        static_cast<std::uint8_t>(static_cast<int>(PhysicalKey::KeyA) + (letter - 'a'));
    send(we::KeyboardInput{event});
    event.pressed = false;
    send(we::KeyboardInput{event});
    send(we::ModifiersChanged{0});
    frame();
  }
  // A letter key alone, which the application's key hook hears while
  // nothing holds focus.
  void letter(char key) {
    wsys::KeyEvent event;
    event.logical = {wsys::LogicalKey::Kind::Character, std::string(1, key)};
    event.physical = static_cast<std::uint8_t>(static_cast<int>(PhysicalKey::KeyA) + (key - 'a'));
    event.text = std::string(1, key);
    send(we::KeyboardInput{event});
    event.pressed = false;
    send(we::KeyboardInput{event});
    frame();
  }
  std::string clipboard() {
    const std::lock_guard hold(memory->lock);
    return memory->contents.text;
  }
  std::optional<std::string> clipboard_html() {
    const std::lock_guard hold(memory->lock);
    return memory->contents.html;
  }
  // A secondary click at the point.
  void right_click(float x, float y) {
    send(we::CursorMoved{x, y});
    send(we::MouseInput{wsys::MouseButton::Right, 0, true});
    send(we::MouseInput{wsys::MouseButton::Right, 0, false});
    frame();
    frame();
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }

  int app = 0;
  std::string text;
  std::shared_ptr<MemoryClipboard> memory = std::make_shared<MemoryClipboard>();
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

// The window reports Ctrl+C as the character "c" with Control held, not as
// a command key: the copy must take that form, or a drag's selection never
// reaches the clipboard.
TEST(SelectionWindow, CtrlCAsTheWindowReportsItCopiesTheDraggedLines) {
  SelectWindow w(20);
  w.drag(11, 3, 290, 5);
  w.control('c');
  EXPECT_EQ(w.clipboard(), "line 3\nline 4\nline 5");
  w.shift_click(290, 8);
  w.control('c');
  EXPECT_EQ(w.clipboard(), "line 3\nline 4\nline 5\nline 6\nline 7\nline 8");
  w.control('a');
  w.control('c');
  EXPECT_EQ(w.clipboard(), w.text) << "Ctrl+A selects the whole text";
}

// A right click on the selection opens a menu of one item, "Copy" with
// Ctrl+C, which writes the selection as text and HTML.
TEST(SelectionWindow, ARightClickOnTheSelectionOpensItsCopyMenu) {
  SelectWindow w(20);
  w.drag(11, 3, 290, 5);
  w.right_click(60, w.line_y(4));
  const std::shared_ptr<PopupMenuView>& view = w.runtime().window.popup_menu.view;
  ASSERT_TRUE(view);
  ASSERT_EQ(view->rows.size(), 1u);
  EXPECT_EQ(view->rows[0].label, "Copy");
  EXPECT_TRUE(view->rows[0].shortcut.has_value());
  ASSERT_NE(w.runtime().window.popup_menus.open, nullptr);
  const std::vector<popup_menu::MenuEntry>& entries =
      w.runtime().window.popup_menus.open->menu.entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "copy");
  EXPECT_EQ(entries[0].label, "Copy");
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(entries[0].shortcut_key, static_cast<std::uint8_t>(PhysicalKey::KeyC));
  EXPECT_NE(entries[0].shortcut_modifiers, 0);
  // A click on the row chooses it.
  w.send(we::CursorMoved{view->anchor.x + 20, view->anchor.y + test::kSelectionMenuRow / 2});
  w.button(true);
  w.button(false);
  w.frame();
  w.frame();
  EXPECT_FALSE(w.runtime().window.popup_menu.view);
  EXPECT_EQ(w.clipboard(), "line 3\nline 4\nline 5");
  EXPECT_EQ(w.clipboard_html(), "<p>line 3<br>line 4<br>line 5</p>");
}

enum class SelectAllScene : std::uint8_t { OneText, TwoTexts, OneScope, TwoScopes };

El select_all_text(std::string key, std::string_view text) {
  return el::text(text).key(std::move(key)).selectable().width(Dimension::points(150));
}

El select_all_scene(SelectAllScene scene) {
  El root = El{}.key("root").column();
  switch (scene) {
    case SelectAllScene::OneText:
      return std::move(root).child(select_all_text("a", "alpha"));
    case SelectAllScene::TwoTexts:
      return std::move(root)
          .child(select_all_text("a", "alpha"))
          .child(select_all_text("b", "beta"));
    case SelectAllScene::OneScope:
      return std::move(root).child(El{}.key("s")
                                       .selection_scope()
                                       .column()
                                       .child(select_all_text("a", "alpha"))
                                       .child(select_all_text("b", "beta")));
    case SelectAllScene::TwoScopes:
      return std::move(root)
          .child(El{}.key("s")
                     .selection_scope()
                     .column()
                     .child(select_all_text("a", "alpha"))
                     .child(select_all_text("b", "beta")))
          .child(El{}.key("t").selection_scope().column().child(select_all_text("c", "gamma")));
  }
  return root;
}

// Select-all takes the anchor's scope, else the window's one home of
// texts; two homes and no anchor select nothing.
TEST(SelectAll, TheAnchorsScopeOrTheWindowsOneHome) {
  struct Case {
    const char* name;
    SelectAllScene scene;
    const char* anchor;  // a text clicked first, or none
    std::optional<std::string> copied;
  };
  const Case cases[] = {
      {"one text, no scope", SelectAllScene::OneText, nullptr, "alpha"},
      {"two texts without a scope", SelectAllScene::TwoTexts, nullptr, std::nullopt},
      {"a scope's texts", SelectAllScene::OneScope, nullptr, "alpha\nbeta"},
      {"two scopes and no anchor", SelectAllScene::TwoScopes, nullptr, std::nullopt},
      {"the anchor's scope of two", SelectAllScene::TwoScopes, "b", "alpha\nbeta"},
      {"the anchor's text outside scopes", SelectAllScene::TwoTexts, "b", "beta"},
  };
  for (const Case& c : cases) {
    ::testing::use_private_font_folder();
    int app = 0;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
    hooks.on_view = [scene = c.scene] { return select_all_scene(scene); };
    testing::SceneRun run(hooks, testing::SceneSize{300, 200, 1.0f});
    (void)run.settle();
    Runtime& rt = run.runtime();
    if (c.anchor != nullptr) {
      const float y = test::text_line_middle(rt, c.anchor, 1);
      host_pointer_press(rt, Point{12, y}, 1.0);
      host_pointer_release(rt, Point{12, y}, 1.02);
      (void)run.settle();
    }
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt));
    const bool selected = select_all(nodes.view, rt.selection, rt.selection_tracking);
    EXPECT_EQ(selected, c.copied.has_value()) << c.name;
    EXPECT_EQ(copy_text(nodes.view, rt.selection, StatesView{}), c.copied) << c.name;
  }
}

std::string window_list_key(std::uint64_t i) {
  return "row-" + std::to_string(i);
}

// A selection scope over a 240-point pane of a virtual list of 10,000
// selectable rows "Row N: text", 20 points each.
El window_list_scene() {
  El rows = El{}.key("rows")
                .column()
                .virtualize()
                .growth(GrowthSpec{})
                .virtual_rows(
                    10000,
                    [](std::uint64_t i) {
                      return el::text("Row " + std::to_string(i) + ": text")
                          .selectable()
                          .height(Dimension::points(20))
                          .flex_shrink(0.0f);
                    },
                    window_list_key, true);
  return El{}.key("root").child(El{}.key("scope").selection_scope().absolute_at(10, 10).child(
      El{}.key("pane")
          .column()
          .height(Dimension::points(240))
          .width(Dimension::points(300))
          .flex_shrink(0.0f)
          .scroll_vertical()
          .clip()
          .child(std::move(rows))));
}

// The window point at the start, or just inside the end, of a built row.
std::optional<Point> window_list_row_point(Runtime& rt, std::uint64_t i, bool end) {
  for (std::uint32_t n = 0; n < rt.tree.nodes.size(); ++n) {
    if (rt.tree.nodes[n].key != window_list_key(i)) continue;
    const Vec4 drawn = element_drawn_edges(hit_records_of(rt), n);
    return Point{end ? drawn.z - 1 : drawn.x + 1, (drawn.y + drawn.w) / 2};
  }
  return std::nullopt;
}

// A click on row 3, the list scrolled to row 9,000, then the Shift+click
// there and Ctrl+C reported together, as a busy window reads them in one
// frame: the copy holds every row between, though the click's row is gone.
TEST(SelectionWindow, AShiftClickAndCtrlCInOneFrameCopyTheRowsScrolledAway) {
  SelectWindow w(window_list_scene);
  const std::optional<Point> row3 = window_list_row_point(w.runtime(), 3, false);
  ASSERT_TRUE(row3);
  w.send(we::CursorMoved{row3->x, row3->y});
  w.button(true);
  w.button(false);
  w.frame();
  for (const RetainedNode& node : w.runtime().tree.nodes)
    if (node.key == "pane") w.runtime().scroll.states.find(node.node_id)->y = 9000.0 * 20 - 80;
  w.frame();
  w.frame();
  ASSERT_FALSE(window_list_row_point(w.runtime(), 3, false)) << "row 3 left the window";
  const std::optional<Point> row9000 = window_list_row_point(w.runtime(), 9000, true);
  ASSERT_TRUE(row9000);
  w.shift_click_at(row9000->x, row9000->y, false);
  w.control('c');
  std::string want;
  for (int i = 3; i <= 9000; ++i)
    want += "Row " + std::to_string(i) + ": text" + (i < 9000 ? "\n" : "");
  const std::string got = w.clipboard();
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the copy starts " << got.substr(0, 60);
}

// A handler reads the selection as it stands through its context: no
// handler that does not ask builds the snapshot, two reads with nothing
// changed in between share one, and a cleared selection reads as none.
TEST(SelectionWindow, AHandlerReadsTheSelectionBuiltOnlyWhenItAsks) {
  SelectWindow w(20);
  std::vector<std::optional<base::Rc<SelectionSnapshot>>> reads;
  w.hooks->on_key = [&reads](const KeyEvent& event, HandlerCx& cx) {
    if (event.key.kind != Key::Kind::Text) return false;
    reads.push_back(cx.selection());
    reads.push_back(cx.selection());
    return true;
  };
  w.drag(11, 3, 290, 5);
  w.frame();
  EXPECT_FALSE(w.runtime().selection_report.cache_key) << "built before any handler asked";
  w.letter('r');
  ASSERT_EQ(reads.size(), 2u);
  ASSERT_TRUE(reads[0] && reads[1]);
  EXPECT_EQ((*reads[0])->text, "line 3\nline 4\nline 5");
  EXPECT_EQ(&**reads[0], &**reads[1]) << "the second read built it again";
  w.shift_click(290, 8);
  w.letter('r');
  ASSERT_EQ(reads.size(), 4u);
  ASSERT_TRUE(reads[2]);
  EXPECT_EQ((*reads[2])->text, "line 3\nline 4\nline 5\nline 6\nline 7\nline 8");
  w.runtime().pending.request_selection(selection_request::Clear{});
  w.frame();
  w.letter('r');
  ASSERT_EQ(reads.size(), 6u);
  EXPECT_FALSE(reads[4]) << "the selection was cleared";
}

}  // namespace
}  // namespace tarn
