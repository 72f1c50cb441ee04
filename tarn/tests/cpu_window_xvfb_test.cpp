/*
 * Forks a child that runs the whole program against a private X server, while the parent judges it
 * from outside. The child's loop opens a window, changes its status line on a timer, resizes, and
 * writes one line per stage into a pipe. The parent reads those lines in the same order, so the
 * say calls and the read_child_line calls must stay in step. After the resize the parent also
 * checks the readiness file and compares the window's pixels with its own drawing of the same
 * tree. Last it sends a close and expects the child's trace marks and exit code 0.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tarn-core/trace.h"
#include "tarn/app/quit_last_steps.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/testing/watched_host.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/font_folder.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using testing::WatchedHost;

constexpr Color kInk{0.9f, 0.9f, 0.92f, 1.0f};

// The window's content: a title, a status line a timer changes, a box.
El scene(const std::string& status) {
  // Both processes build this tree: the child for its window, the parent for render_scene. A
  // change here moves both sides of the pixel comparison, but the damage limits in the test are
  // fixed numbers around the status line at y = 80 and must be adjusted by hand.
  return kit_root(
      El{}.key("content")
          .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
          .child(El{}.key("title").absolute_at(24, 24).child(
              el::text("Morvex").text_style(el::TextStyle{.size = 28.0f}).color(kInk)))
          .child(El{}.key("status").absolute_at(24, 80).child(
              el::text_owned(status).text_style(el::TextStyle{.size = 16.0f}).color(kInk)))
          .child(El{}.key("box")
                     .absolute_at(600, 300)
                     .width(Dimension::points(200))
                     .height(Dimension::points(120))
                     .background(Color{0.2f, 0.5f, 0.9f, 1.0f})),
      {});
}

// Lists the boxes of the copies made after the counter stood at `since`, oldest first, each as
// "left,top,right,bottom" and a space. With 5 copies counted and `since` at 3, the last two log
// entries are printed. The parent's parsing relies on that space between boxes.
std::string boxes_text(const AppHost& host, std::uint64_t since) {
  const std::deque<wsys::PixelBox>& log = host.copied_boxes();
  // The counter can run ahead of the log's length, so the count is capped to keep the iterator
  // below inside the deque. `since` must be an earlier reading of the same counter, because the
  // subtraction is unsigned.
  const std::uint64_t count = std::min<std::uint64_t>(host.counters().copies - since, log.size());
  std::string text;
  for (auto it = log.end() - static_cast<std::ptrdiff_t>(count); it != log.end(); ++it) {
    text += std::to_string(it->left) + "," + std::to_string(it->top) + "," +
            std::to_string(it->right) + "," + std::to_string(it->bottom) + " ";
  }
  return text;
}

// The application of the child process: the window opens at 1200 × 800,
// a timer changes its status line, the host copies that change, then the
// window is resized to 1000 × 700. Each stage is one line on `out`.
struct Session {
  // The pipe's write end, set by the child before the loop starts.
  int out = -1;
  std::string status = "Idle";
  bool timer_asked = false;
  // The tick clock, in seconds, at which the timer was asked for; the change is due 0.3 later.
  double asked_at = 0.0;
  bool changed = false;
  // 0 waits for the timer's change to be copied, 1 for the resize, and 2 has nothing left to
  // report. It only moves forward, so each line is sent once.
  int stage = 0;
  // The copy counter's reading when the current stage began; only copies beyond it belong to the
  // stage's report.
  std::uint64_t mark = 0;

  // Writes straight to the descriptor, newline included. Nothing waits in a stdio buffer, which
  // matters because _exit would drop it.
  void say(const std::string& text) const {
    const std::string line = text + "\n";
    (void)!write(out, line.data(), line.size());
  }

  // The view, tick and turn callbacks all capture this Session by pointer, so it has to outlive
  // the host returned here. The tick and turn callbacks also hold the raw AppHost pointer owned by
  // the watched host.
  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    auto hooks = std::make_unique<testing::ScriptedHooks>(StatesView::of(*this));
    hooks->held_runtime = std::make_unique<Runtime>(1200.0f, 800.0f, 1.0f, 1,
                                                    TextContext::create({}, "Inter", "Inter"));
    hooks->on_view = [this] { return scene(status); };
    WindowSpec spec;
    spec.title = "tarn cpu window";
    spec.size = {1200.0f, 800.0f};
    spec.min_size = LogicalPair{200.0f, 100.0f};
    spec.keep_alive_when_closed = true;
    auto watched = std::make_unique<WatchedHost>(
        open_window(std::move(spec), std::move(hooks), context.sender, context.slot));
    // `hooks` was moved into open_window and is null by now, so the object is reached again
    // through the host. The cast holds because the hooks passed in were a ScriptedHooks.
    auto* scripted = static_cast<testing::ScriptedHooks*>(&watched->host->hooks());
    // The first tick only asks for the timer. Later ones return false until the deadline: asked at
    // clock 2.0, the change happens on the first tick at 2.3 or later, and `changed` keeps it from
    // happening twice.
    scripted->on_tick = [this, host = watched->host.get()](double clock, HandlerCx& cx) {
      if (!timer_asked) {
        timer_asked = true;
        asked_at = clock;
        cx.timers.push_back(300ms);
        return false;
      }
      // The timer's frame: the runtime's clock reached its deadline.
      if (!changed && clock >= asked_at + 0.3) {
        changed = true;
        status = "Recording";
        cx.window_title = "tarn cpu window: Recording";
        // Read before the changed frame is copied, so that turn() counts that copy as new.
        mark = host->counters().copies;
        return true;
      }
      return false;
    };
    watched->after_turn = [this, host = watched->host.get()](wsys::EventLoop& loop) {
      turn(*host, loop);
    };
    return watched;
  }

  void turn(AppHost& host, wsys::EventLoop& loop) {
    // Being settled is not enough, since the window may have settled before the new frame was
    // copied. Requiring a copy beyond `mark` ensures that the report has at least one copy to
    // list.
    if (stage == 0 && changed && testing::window_settled(host) && host.counters().copies > mark) {
      say(std::string("shared ") + (host.cpu_frame()->bitmap->shared() ? "yes" : "no"));
      say("label " + boxes_text(host, mark));
      // Moved up before the resize is requested, so the next report leaves out the status line's
      // boxes.
      mark = host.counters().copies;
      loop.set_inner_size(*host.window_id(), {1000, 700});
      stage = 1;
    } else if (stage == 1 && testing::window_settled(host) && host.counters().copies > mark &&
               loop.inner_size(*host.window_id()) == wsys::PhysicalSize{1000, 700}) {
      say("resized " + boxes_text(host, mark));
      stage = 2;
    }
  }
};

struct WindowCase {
  const char* name;
  std::vector<std::string> server_arguments;
  // The word expected after "shared " in the child's first line.
  const char* shared;
};

class CpuWindowOnX : public ::testing::TestWithParam<WindowCase> {};

// The whole program over a real X server: the window shows exactly what
// render_scene draws of the same tree, copies a timer's change as its
// damage box with the title the same handler set, copies whole once after
// a resize, and writes its readiness file.
TEST_P(CpuWindowOnX, ShowsTheSceneCopiesDamageAndReportsReady) {
  const WindowCase& c = GetParam();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = c.server_arguments});
  ASSERT_TRUE(server) << server.error();
  ::testing::TempFolder ready;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    setenv("DISPLAY", (*server)->display().c_str(), 1);
    setenv("TARN_READY_DIR", ready.path().c_str(), 1);
    ::testing::use_private_font_folder();
    Session session;
    session.out = report[1];
    // Holds the Session by reference; that object sits on the child's stack beyond the end of
    // run_event_loop.
    struct Decl final : WindowDecl {
      explicit Decl(Session& s) : session(s) {}
      std::string key() const override { return "main"; }
      std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext& context) override {
        return session.build(context);
      }
      Session& session;
    };
    const auto result = run_event_loop(
        [&](const MonitorList&) {
          std::vector<std::unique_ptr<WindowDecl>> decls;
          decls.push_back(std::make_unique<Decl>(session));
          return decls;
        },
        {},
        [&] {
          // The real run's last steps remove the readiness file.
          quit_last_steps([&] {
            std::string marks;
            for (const TraceMark& mark : trace_marks_snapshot()) {
              const std::string name(mark.name);
              if (name.starts_with("window.") || name.starts_with("frame.first.")) {
                marks += name + " ";
              }
            }
            session.say(marks);
          });
        });
    session.say(result ? "returned" : result.error());
    // A passing run has to exit with 0 before reaching this point, so the 3 marks a loop that
    // returned. Leaving by _exit also keeps the child from running on into the parent's checks
    // below.
    _exit(3);
  }
  // While the parent held its own copy of the write end, the pipe would not report end of file
  // after the child's death.
  close(report[1]);
  EXPECT_EQ(testing::read_child_line(report[0], 30s), std::string("shared ") + c.shared);
  const std::string label = testing::read_child_line(report[0], 30s);
  ASSERT_TRUE(label.starts_with("label ")) << label;
  // Every copy of the change is the status line's damage, never the frame.
  std::istringstream boxes(label.substr(6));
  std::string box;
  int copies = 0;
  while (boxes >> box) {
    ++copies;
    unsigned l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(box.c_str(), "%u,%u,%u,%u", &l, &t, &r, &b), 4) << box;
    // The change must stay within 640 of the 1200 pixels across and between y = 64 and 128. The
    // values are unsigned, so a box with its right edge before its left wraps to a huge width and
    // fails too.
    EXPECT_LE(r - l, 640u) << box;
    EXPECT_GE(t, 64u) << box;
    EXPECT_LE(b, 128u) << box;
  }
  EXPECT_GE(copies, 1);
  // Compares just the first box: "resized 0,0,1000,700 " is 21 characters long, and further copies
  // may follow it.
  EXPECT_EQ(testing::read_child_line(report[0], 30s).substr(0, 21), "resized 0,0,1000,700 ")
      << "the first copy after the resize is whole";

  std::filesystem::path file;
  for (const auto& entry : std::filesystem::directory_iterator(ready.path()))
    file = entry.path();
  ASSERT_FALSE(file.empty()) << "the readiness file";
  EXPECT_EQ(file.filename().string(), "tarn_tests." + std::to_string(child));
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_TRUE(content.starts_with("{\"pid\":" + std::to_string(child) +
                                  ",\"bundle_id\":\"tarn_tests\",\"ready_ms\":"))
      << content;
  EXPECT_TRUE(content.ends_with(",\"tarn\":\"0.0.1\"}")) << content;

  // The title the timer's handler set reached the window with the frame
  // that copied only the status line.
  auto window = (*server)->find_window("tarn cpu window: Recording");
  ASSERT_TRUE(window) << window.error();
  auto grabbed = (*server)->grab(*window);
  ASSERT_TRUE(grabbed) << grabbed.error();
  const RgbaImage expected = testing::render_scene(
      scene("Recording"), testing::SceneSize{1000, 700, 1.0f, testing::SceneTheme::Dark});
  ASSERT_EQ(grabbed->width, expected.width);
  ASSERT_EQ(grabbed->height, expected.height);
  std::size_t differ = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < expected.pixels.size(); i += 4) {
    // Red, green and blue are compared and alpha is skipped. The break counts a pixel once however
    // many of its channels differ.
    for (std::size_t k = 0; k < 3; ++k) {
      if (grabbed->pixels[i + k] != expected.pixels[i + k]) {
        // The old value of `differ` is tested, so only the first mismatch is kept, as a pixel
        // index. Index 2345 at width 1000 is reported as 345, 2.
        if (differ++ == 0) first = i / 4;
        break;
      }
    }
  }
  EXPECT_EQ(differ, 0u) << "first at " << first % expected.width << ", " << first / expected.width;

  (*server)->send_close(*window);
  // The first frame is laid out while SDL starts, before the native window.
  EXPECT_EQ(testing::read_child_line(report[0], 30s),
            "window.create frame.first.layout window.native window.frame_installed window.framed "
            "window.created frame.first.begin frame.first.masks frame.first.painted "
            "window.cloaked window.visible frame.first.copied window.uncloaked window.activated "
            "window.shown frame.first.done window.close window.close.hidden window.close.hooked "
            "window.destroyed window.hidden ");
  EXPECT_EQ(testing::wait_child_exit(child), 0);
  close(report[0]);
  EXPECT_FALSE(std::filesystem::exists(file)) << "removed at the end";
}

// The second server starts with its MIT-SHM extension switched off, so the same session has to
// pass with a bitmap that is not shared.
INSTANTIATE_TEST_SUITE_P(
    Servers, CpuWindowOnX,
    ::testing::Values(WindowCase{"SharedMemory", {}, "yes"},
                      WindowCase{"NoSharedMemory", {"-extension", "MIT-SHM"}, "no"}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarn
