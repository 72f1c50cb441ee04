#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/selection/selection_lines.h"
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

El select_x_scene(const std::string& pressed_file) {
  return El{}
      .key("root")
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
      .child(El{}.key("button")
                 .absolute_at(300, 100)
                 .width(Dimension::points(200))
                 .height(Dimension::points(40))
                 .background(Color{0.2f, 0.5f, 0.9f, 1.0f})
                 .on_press([pressed_file](int&, HandlerCx&) { std::ofstream(pressed_file) << "x"; })
                 .child(selectable_line_text("label", "press me or select me")
                            .width(Dimension::points(200))));
}

// The window in its own process under a private Xvfb, driven by XTest.
struct SelectXWindow {
  SelectXWindow() {
    auto started = ::testing::Xvfb::start(
        {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
    if (!started) {
      ADD_FAILURE() << started.error();
      return;
    }
    server = std::move(*started);
    std::fflush(nullptr);
    child = fork();
    if (child == 0)
      testing::run_child_window(server->display(),
                                {"tarn selection window", kSelectXWidth, kSelectXHeight,
                                 [file = pressed_file.string()] { return select_x_scene(file); }});
    auto found = server->find_window("tarn selection window", 30s);
    if (!found || !server->wait_mapped(*found)) {
      ADD_FAILURE() << "the window never showed";
      return;
    }
    window = *found;
    origin = server->geometry(window).value_or(::testing::Xvfb::Geometry{});
    hooks.on_view = [] { return select_x_scene("unused"); };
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
  // Ctrl+A, which selects in the selection's text.
  void select_all() { server->tap_chord({"Control_L"}, "a"); }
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

}  // namespace
}  // namespace tarn
