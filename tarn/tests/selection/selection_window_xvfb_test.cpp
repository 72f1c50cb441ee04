#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/forked_window.h"
#include "tarn/tests/selection/selection_lines.h"
#include "tarn/tests/selection/selection_menu_look.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/command_run.h"
#include "testing/font_folder.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr float kSelectXWidth = 600.0f;
constexpr float kSelectXHeight = 300.0f;
El selectable_line_text(std::string key, std::string text) {
  return el::text(std::move(text)).key(std::move(key)).selectable();
}

// A selectable log of 200 lines "line N" on the left; on the right a
// selection scope of two texts in a row and a button-like element whose label is selectable and
// whose press leaves a file behind.
std::string select_x_log() {
  std::string log;
  for (int i = 1; i <= 200; ++i)
    log += "line " + std::to_string(i) + (i < 200 ? "\n" : "");
  return log;
}

// 100 lines "row N" for the scroll container.
std::string select_x_rows() {
  std::string rows;
  for (int i = 1; i <= 100; ++i)
    rows += "row " + std::to_string(i) + (i < 100 ? "\n" : "");
  return rows;
}

// The scroll container's top and bottom in the window.
constexpr int kSelectXPaneTop = 160;
constexpr int kSelectXPaneBottom = 280;

// A text that is one link, whose secondary press leaves the link's target
// in a file beside the pressed file.
El linked_note(const std::string& pressed_file) {
  TextLink link;
  link.target = "https://example.com/notes";
  link.start = 0;
  link.end = std::string_view("open the notes").size();
  return el::text("open the notes")
      .key("linked")
      .absolute_at(300, 60)
      .width(Dimension::points(200))
      .text_link(std::move(link))
      .on_link_secondary([file = pressed_file + ".link"](int&, const std::string& target, float,
                                                         float, HandlerCx&) {
        std::ofstream(file, std::ios::app) << target;
      });
}

El select_x_scene(const std::string& pressed_file) {
  return El{}
      .key("root")
      .child(El{}.key("pane")
                 .absolute_at(300, kSelectXPaneTop)
                 .width(Dimension::points(200))
                 .height(Dimension::points(kSelectXPaneBottom - kSelectXPaneTop))
                 .column()
                 .scroll_vertical()
                 .clip()
                 .child(selectable_line_text("rows", select_x_rows())
                            .width(Dimension::points(180))
                            .flex_shrink(0.0f)))
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(selectable_line_text("log", select_x_log())
                 .absolute_at(10, 10)
                 .width(Dimension::points(250)))
      .child(El{}.key("cells")
                 .selection_scope()
                 .row()
                 .absolute_at(300, 10)
                 .child(selectable_line_text("left", "left cell").width(Dimension::points(120)))
                 .child(selectable_line_text("right", "right cell").width(Dimension::points(120))))
      .child(linked_note(pressed_file))
      .child(El{}.key("button")
                 .absolute_at(300, 100)
                 .width(Dimension::points(200))
                 .height(Dimension::points(40))
                 .background(Color{0.2f, 0.5f, 0.9f, 1.0f})
                 .on_press([pressed_file](int&, HandlerCx&) { std::ofstream(pressed_file) << "x"; })
                 .child(selectable_line_text("label", "press me or select me")
                            .width(Dimension::points(200))));
}

constexpr std::uint64_t kSelectXListRows = 10000;
constexpr float kSelectXListRow = 20.0f;

std::string select_x_list_key(std::uint64_t i) {
  return "row-" + std::to_string(i);
}

// A selection scope over a 240-point pane of a 10,000-row virtual list
// "Row N: text"; F8 brings row 9,000 into view.
El select_x_list_scene(const std::string&) {
  El rows = El{}.key("rows")
                .column()
                .virtualize()
                .growth(GrowthSpec{})
                .virtual_rows(
                    kSelectXListRows,
                    [](std::uint64_t i) {
                      return el::text("Row " + std::to_string(i) + ": text")
                          .selectable()
                          .height(Dimension::points(kSelectXListRow))
                          .flex_shrink(0.0f);
                    },
                    select_x_list_key, true);
  return El{}
      .key("root")
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(El{}.key("scope").selection_scope().absolute_at(10, 10).child(
          El{}.key("pane")
              .column()
              .height(Dimension::points(240))
              .width(Dimension::points(300))
              .flex_shrink(0.0f)
              .scroll_vertical()
              .clip()
              .child(std::move(rows))));
}

// The test window's own keys: F8 scrolls the list's pane to row 9,000, 80
// points below its top; F7 asks, as a handler may, for all of row 9,000
// while it is not built; F9 writes the selection the handler reads into
// `read_file`. Keys, since a press elsewhere ends the selection.
bool select_x_keys(const KeyEvent& event, HandlerCx& cx, const std::string& read_file) {
  if (event.key.kind != Key::Kind::Function) return false;
  if (event.key.function == 9) {
    const std::optional<base::Rc<SelectionSnapshot>> read = cx.selection();
    std::ofstream(read_file) << (read ? (*read)->text : std::string("none"));
    return true;
  }
  if (event.key.function == 8) {
    cx.push_scroll_to("pane", 0.0f, 9000.0f * kSelectXListRow - 80.0f);
    return true;
  }
  if (event.key.function != 7) return false;
  cx.request_selection(selection_request::All{"row-9000"});
  return true;
}

// The window in its own process under a private Xvfb, driven by XTest.
struct SelectXWindow {
  using Scene = El (*)(const std::string& pressed_file);
  explicit SelectXWindow(Scene scene = select_x_scene) {
    if (!test::start_and_fork(800, 600, server, child)) return;
    if (child == 0)
      testing::run_child_window(server->display(),
                                {"tarn selection window", kSelectXWidth, kSelectXHeight,
                                 [scene, file = pressed_file.string()] { return scene(file); }},
                                {test::selection_menu_look,
                                 [file = read_file.string()](const KeyEvent& e, HandlerCx& cx) {
                                   return select_x_keys(e, cx, file);
                                 },
                                 {}});
    auto found = server->find_window("tarn selection window", 30s);
    if (!found || !server->wait_mapped(*found)) {
      ADD_FAILURE() << "the window never showed";
      return;
    }
    window = *found;
    origin = server->geometry(window).value_or(::testing::Xvfb::Geometry{});
    hooks.on_view = [scene] { return scene("unused"); };
    layout.emplace(hooks, testing::SceneSize{kSelectXWidth, kSelectXHeight, 1.0f});
    (void)layout->settle();
  }
  ~SelectXWindow() {
    if (child <= 0) return;
    server->send_close(window);
    EXPECT_EQ(testing::wait_child_exit(child), 0);
  }
  [[nodiscard]] bool ready() const { return window != 0; }

  // Where the window lays out line `n` of the text keyed `key`, read from
  // the same scene laid out in process.
  [[nodiscard]] int line_y(int n, std::string_view key = "log") {
    return static_cast<int>(test::text_line_middle(layout->runtime(), key, n));
  }
  void move(int x, int y) { server->move_pointer_in(window, x, y); }
  void drag(int from_x, int from_y, int to_x, int to_y) {
    move(from_x, from_y);
    server->drag_to(origin.x + to_x, origin.y + to_y);
  }
  void clicks(int x, int y, int count) {
    move(x, y);
    for (int i = 0; i < count; ++i)
      server->click(1);
  }
  void shift_click(int x, int y) {
    move(x, y);
    server->key("Shift_L", true);
    server->click(1);
    server->key("Shift_L", false);
  }
  // Until the window shows the same picture twice in a row, some time
  // apart: what input set moving has come to rest.
  void wait_still() {
    std::optional<RgbaImage> last;
    (void)::testing::wait_until(
        [&] {
          std::this_thread::sleep_for(150ms);
          base::Result<RgbaImage> got = server->grab(window);
          if (!got) return false;
          const bool same = last && last->pixels == got->pixels;
          last = *std::move(got);
          return same;
        },
        10s);
  }
  // F9, then what the window's key handler read of the selection.
  std::string handler_read() {
    std::filesystem::remove(read_file);
    server->tap_key("F9");
    std::string got;
    (void)::testing::wait_until(
        [&] {
          std::ifstream in(read_file);
          got.assign(std::istreambuf_iterator<char>(in), {});
          return !got.empty();
        },
        10s);
    return got;
  }
  // Ctrl+A, which selects in the selection's text.
  void select_all() { server->tap_chord({"Control_L"}, "a"); }
  // What xclip reads of the clipboard as `target`.
  std::string clipboard(std::string_view target = "UTF8_STRING") {
    return ::testing::run_command("DISPLAY=" + server->display() +
                                  " timeout 5 xclip -o -selection clipboard -t " +
                                  std::string(target))
        .out;
  }
  // What xclip reads once it is `want`, or the last read.
  std::string clipboard_until(const std::string& want, std::string_view target = "UTF8_STRING") {
    std::string got;
    (void)::testing::wait_until(
        [&] {
          got = clipboard(target);
          return got == want;
        },
        10s);
    return got;
  }
  // Ctrl+C, then what xclip reads once it is `want`; the last read when it
  // never becomes that.
  std::string copy_until(const std::string& want) {
    server->tap_chord({"Control_L"}, "c");
    std::string got;
    (void)::testing::wait_until(
        [&] {
          got = ::testing::run_command("DISPLAY=" + server->display() +
                                       " timeout 5 xclip -o -selection clipboard")
                    .out;
          return got == want;
        },
        10s);
    return got;
  }

  ::testing::TempFolder folder;
  std::filesystem::path pressed_file = folder.path() / "pressed";
  std::filesystem::path read_file = folder.path() / "read";
  std::unique_ptr<::testing::Xvfb> server;
  pid_t child = -1;
  std::uint64_t window = 0;
  ::testing::Xvfb::Geometry origin;
  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> layout;
};

// A drag from line 3 into line 5 and Ctrl+C put exactly those lines on the
// clipboard; Shift+click on line 8 extends to it; a double-click takes a
// word and a triple-click its line with its line break; Ctrl+A then takes
// the whole text.
TEST(SelectionWindowOnX, DragShiftClickAndClickCountsCopyThroughTheClipboard) {
  SelectXWindow w;
  ASSERT_TRUE(w.ready());
  w.drag(11, w.line_y(3), 240, w.line_y(5));
  EXPECT_EQ(w.copy_until("line 3\nline 4\nline 5"), "line 3\nline 4\nline 5");
  EXPECT_EQ(w.handler_read(), "line 3\nline 4\nline 5") << "what a key handler reads";
  w.shift_click(240, w.line_y(8));
  EXPECT_EQ(w.copy_until("line 3\nline 4\nline 5\nline 6\nline 7\nline 8"),
            "line 3\nline 4\nline 5\nline 6\nline 7\nline 8");
  w.clicks(14, w.line_y(10), 2);
  EXPECT_EQ(w.copy_until("line"), "line");
  w.clicks(14, w.line_y(12), 3);
  EXPECT_EQ(w.copy_until("line 12\n"), "line 12\n") << "a paragraph keeps its line break";
  w.select_all();
  EXPECT_EQ(w.copy_until(select_x_log()), select_x_log());
}

// The window draws a drag's selection as the same scene draws it in
// process after the same drag through the pointer entries.
TEST(SelectionWindowOnX, TheDraggedSelectionDrawsAsTheSceneDoes) {
  SelectXWindow w;
  ASSERT_TRUE(w.ready());
  const Point from{11, static_cast<float>(w.line_y(3))};
  const Point to{240, static_cast<float>(w.line_y(5))};
  w.drag(static_cast<int>(from.x), static_cast<int>(from.y), static_cast<int>(to.x),
         static_cast<int>(to.y));
  // The scene at the size the window was given.
  const base::Result<RgbaImage> shown = w.server->grab(w.window);
  ASSERT_TRUE(shown) << shown.error();
  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  hooks.on_view = [] { return select_x_scene("unused"); };
  testing::SceneRun run(hooks, testing::SceneSize{static_cast<float>(shown->width),
                                                  static_cast<float>(shown->height), 1.0f});
  (void)run.settle();
  host_pointer_press(run.runtime(), from, 1.0);
  (void)run.frame();
  host_pointer_move(run.runtime(), to, 1.05, nullptr);
  host_pointer_release(run.runtime(), to, 1.1);
  (void)run.settle();
  const RgbaImage want = run.picture();
  std::size_t differ = 0;
  (void)::testing::wait_until(
      [&] {
        base::Result<RgbaImage> got = w.server->grab(w.window);
        differ = 0;
        if (!got || got->width != want.width || got->height != want.height) {
          differ = want.pixels.size();
          return false;
        }
        for (std::size_t i = 0; i < want.pixels.size(); i += 4)
          for (std::size_t k = 0; k < 3; ++k)
            if (got->pixels[i + k] != want.pixels[i + k]) ++differ;
        return differ == 0;
      },
      10s);
  EXPECT_EQ(differ, 0u) << "channel values differing from the scene's picture";
}

// Two texts side by side copy as one tab-joined line; a drag across the
// button's selectable label selects it and does not press the button.
TEST(SelectionWindowOnX, ARowCopiesTabJoinedAndADragIsNoPress) {
  SelectXWindow w;
  ASSERT_TRUE(w.ready());
  w.drag(301, w.line_y(1, "left"), 590, w.line_y(1, "right"));
  EXPECT_EQ(w.copy_until("left cell\tright cell"), "left cell\tright cell");
  w.drag(301, w.line_y(1, "label"), 480, w.line_y(1, "label"));
  EXPECT_EQ(w.copy_until("press me or select me"), "press me or select me");
  EXPECT_FALSE(std::filesystem::exists(w.pressed_file));
  w.clicks(480, 135, 1);
  EXPECT_TRUE(::testing::wait_until([&] { return std::filesystem::exists(w.pressed_file); }, 10s))
      << "a click without a drag still presses";
}

// Ctrl+A then Ctrl+C offers the whole text as HTML too: one paragraph,
// its line breaks as <br>.
TEST(SelectionWindowOnX, SelectAllCopiesTheTextAsHtmlToo) {
  SelectXWindow w;
  ASSERT_TRUE(w.ready());
  w.clicks(14, w.line_y(1), 1);
  w.select_all();
  ASSERT_EQ(w.copy_until(select_x_log()), select_x_log());
  std::string html = select_x_log();
  for (std::size_t at = html.find('\n'); at != std::string::npos; at = html.find('\n', at))
    html.replace(at, 1, "<br>");
  EXPECT_EQ(w.clipboard_until("<p>" + html + "</p>", "text/html"), "<p>" + html + "</p>");
}

// A right click on the selection opens its menu; choosing "Copy" puts the
// selection on the clipboard, as text and as HTML.
TEST(SelectionWindowOnX, ARightClickOnTheSelectionOffersCopy) {
  SelectXWindow w;
  ASSERT_TRUE(w.ready());
  w.drag(11, w.line_y(3), 240, w.line_y(5));
  w.move(60, w.line_y(4));
  w.server->click(3);
  // The menu opens at the click; its one row is "Copy".
  std::this_thread::sleep_for(300ms);
  w.clicks(80, w.line_y(4) + static_cast<int>(test::kSelectionMenuRow / 2), 1);
  EXPECT_EQ(w.clipboard_until("line 3\nline 4\nline 5"), "line 3\nline 4\nline 5");
  EXPECT_EQ(w.clipboard_until("<p>line 3<br>line 4<br>line 5</p>", "text/html"),
            "<p>line 3<br>line 4<br>line 5</p>");
}

// A right click on a link runs the link's own secondary handler, once,
// and opens no menu; one that comes up beside the link runs nothing.
TEST(SelectionWindowOnX, ARightClickOnALinkRunsItsHandler) {
  SelectXWindow w;
  ASSERT_TRUE(w.ready());
  const std::filesystem::path heard = w.pressed_file.string() + ".link";
  w.move(320, w.line_y(1, "linked"));
  w.server->click(3);
  EXPECT_TRUE(::testing::wait_until([&] { return std::filesystem::exists(heard); }, 10s))
      << "the link's handler never ran";
  w.move(320, w.line_y(1, "linked"));
  w.server->press_button(3, true);
  w.move(560, w.line_y(1, "linked"));
  w.server->press_button(3, false);
  w.wait_still();
  std::ifstream in(heard);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "https://example.com/notes");
}

// A drag held below the scroll container scrolls it while the selection
// grows: the copy holds lines that lay below the view at the press.
TEST(SelectionWindowOnX, ADragHeldPastTheBottomEdgeScrollsAndSelects) {
  SelectXWindow w;
  ASSERT_TRUE(w.ready());
  const int row2 = w.line_y(2, "rows");
  ASSERT_GT(w.line_y(20, "rows"), kSelectXPaneBottom) << "row 20 lies below the view";
  w.move(301, row2);
  w.server->press_button(1, true);
  for (int y = row2; y <= kSelectXPaneBottom + 15; y += 10)
    w.move(320, y);
  std::this_thread::sleep_for(2500ms);
  w.server->press_button(1, false);
  w.server->tap_chord({"Control_L"}, "c");
  std::string got;
  (void)::testing::wait_until(
      [&] {
        got = w.clipboard();
        return got.find("\nrow 20\n") != std::string::npos;
      },
      10s);
  EXPECT_TRUE(got.starts_with("row 2\nrow 3\n")) << got;
  EXPECT_NE(got.find("\nrow 20\n"), std::string::npos) << got;
}

// Rows 3 to 9,000 of a 10,000-row list: a click on row 3, F8 brings row
// 9,000 into view, Shift+click at its end, Ctrl+C: xclip prints
// every row between, one line each, and no HTML is offered for them.
TEST(SelectionWindowOnX, AListOfTenThousandRowsCopiesRowsScrolledAway) {
  SelectXWindow w(select_x_list_scene);
  ASSERT_TRUE(w.ready());
  const int row3 = 10 + static_cast<int>(3 * kSelectXListRow + kSelectXListRow / 2);
  w.clicks(12, row3, 1);
  w.wait_still();
  const base::Result<RgbaImage> before = w.server->grab(w.window);
  ASSERT_TRUE(before);
  w.server->tap_key("F8");
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        const base::Result<RgbaImage> now = w.server->grab(w.window);
        return now && now->pixels != before->pixels;
      },
      10s))
      << "F8 never scrolled the list";
  w.wait_still();
  // Row 9,000 lies 80 points below the pane's top.
  w.shift_click(290, 10 + 80 + static_cast<int>(kSelectXListRow / 2));
  std::string want;
  for (int i = 3; i <= 9000; ++i)
    want += "Row " + std::to_string(i) + ": text" + (i < 9000 ? "\n" : "");
  const std::string got = w.copy_until(want);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the copy starts " << got.substr(0, 60);
  const std::string targets = w.clipboard("TARGETS");
  EXPECT_EQ(targets.find("text/html"), std::string::npos) << targets;
}

// A handler's request for all of a row that is not built selects in it:
// a handler reads it and Ctrl+C copies it while it is not built, and once
// the row is scrolled in.
TEST(SelectionWindowOnX, ARequestForARowNotBuiltSelectsItForTheCopy) {
  SelectXWindow w(select_x_list_scene);
  ASSERT_TRUE(w.ready());
  w.wait_still();
  const base::Result<RgbaImage> before = w.server->grab(w.window);
  ASSERT_TRUE(before);
  w.server->tap_key("F7");
  // The request takes effect at the end of the frame its key came in.
  w.wait_still();
  EXPECT_EQ(w.handler_read(), "Row 9000: text") << "what a handler reads while it is not built";
  EXPECT_EQ(w.copy_until("Row 9000: text"), "Row 9000: text") << "copied while not built";
  w.server->tap_key("F8");
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        const base::Result<RgbaImage> now = w.server->grab(w.window);
        return now && now->pixels != before->pixels;
      },
      10s))
      << "F8 never scrolled the list";
  w.wait_still();
  EXPECT_EQ(w.copy_until("Row 9000: text"), "Row 9000: text");
}

// Ctrl+A in the list scrolled to row 9,000 selects from its first row to
// its last, neither of them built: every row shown is drawn selected, and
// Ctrl+C prints all 10,000 rows.
TEST(SelectionWindowOnX, SelectAllInAListScrolledAwayDrawsTheRowsShownSelected) {
  SelectXWindow w(select_x_list_scene);
  ASSERT_TRUE(w.ready());
  w.clicks(12, 10 + static_cast<int>(3 * kSelectXListRow + kSelectXListRow / 2), 1);
  w.wait_still();
  const base::Result<RgbaImage> top = w.server->grab(w.window);
  ASSERT_TRUE(top);
  w.server->tap_key("F8");
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        const base::Result<RgbaImage> now = w.server->grab(w.window);
        return now && now->pixels != top->pixels;
      },
      10s))
      << "F8 never scrolled the list";
  w.wait_still();
  const base::Result<RgbaImage> before = w.server->grab(w.window);
  ASSERT_TRUE(before);
  w.select_all();
  w.wait_still();
  const base::Result<RgbaImage> after = w.server->grab(w.window);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->width, before->width);
  // A row is drawn selected when its band changed left of its text's end.
  int selected = 0;
  const int shown = static_cast<int>(240 / kSelectXListRow);
  for (int k = 0; k < shown; ++k) {
    const int y = 10 + static_cast<int>(k * kSelectXListRow + kSelectXListRow / 2);
    bool changed = false;
    for (int x = 10; x < 60 && !changed; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * after->width + x) * 4;
      changed = std::equal(after->pixels.begin() + at, after->pixels.begin() + at + 3,
                           before->pixels.begin() + at) == false;
    }
    selected += changed ? 1 : 0;
  }
  EXPECT_EQ(selected, shown) << "rows drawn selected of the " << shown << " shown";
  std::string want;
  for (std::uint64_t i = 0; i < kSelectXListRows; ++i)
    want += "Row " + std::to_string(i) + ": text" + (i + 1 < kSelectXListRows ? "\n" : "");
  const std::string got = w.copy_until(want);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the copy starts " << got.substr(0, 60);
}

}  // namespace
}  // namespace tarn
