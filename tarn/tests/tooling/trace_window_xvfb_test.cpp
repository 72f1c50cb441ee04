#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/reader.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/rewind_tape.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/font_folder.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr float kTraceWindowWidth = 500.0f;
constexpr float kTraceWindowHeight = 300.0f;
constexpr float kBoxPlaces[] = {120.0f, 360.0f, 200.0f};

// A press on "step" attaches the tape the first time, writes what the
// tape's newest frame holds of the box, and springs the box to its next
// place.
struct TraceWindowApp {
  std::filesystem::path states;
  std::shared_ptr<RewindTape> tape = RewindTape::create(2.0, 64 * 1024);
  std::size_t presses = 0;
  float x = 20.0f;
};

void write_tape_state(const TraceWindowApp& app) {
  const std::string line = app.tape->read([](const RewindTapeRecord& r) {
    std::string out;
    for (const std::optional<TapeElementState>& s : rewind_states_at(r, r.marks.size() - 1)) {
      if (!s || s->name != "box") continue;
      out = std::to_string(s->x) + " " + std::to_string(s->y) + " " + std::to_string(s->width) +
            " " + std::to_string(s->height) + " " + std::to_string(s->opacity) + " " +
            std::to_string(r.marks.back().time - r.marks.front().time);
    }
    return out;
  });
  std::ofstream(app.states, std::ios::app) << line << "\n";
}

El trace_window_view(const TraceWindowApp& app) {
  return El{}
      .key("content")
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(El{}.key("step")
                 .absolute_at(0, 0)
                 .width(Dimension::points(80))
                 .height(Dimension::points(80))
                 .background(Color{0.3f, 0.3f, 0.3f, 1.0f})
                 .on_press([](TraceWindowApp& a, HandlerCx& cx) {
                   if (a.presses++ == 0)
                     cx.set_rewind_tape(a.tape);
                   else
                     write_tape_state(a);
                   if (a.presses <= std::size(kBoxPlaces)) a.x = kBoxPlaces[a.presses - 1];
                   cx.mark_state_render();
                 }))
      .child(El{}.key("box")
                 .absolute_at(app.x, 150)
                 .width(Dimension::points(60))
                 .height(Dimension::points(40))
                 .background(Color{0.2f, 0.5f, 0.9f, 1.0f}));
}

[[noreturn]] void run_trace_window(const std::string& display, const std::filesystem::path& dir) {
  setenv("DISPLAY", display.c_str(), 1);
  ::testing::use_private_font_folder();
  TraceWindowApp app;
  app.states = dir / "tape-states";
  struct Decl final : WindowDecl {
    Decl(TraceWindowApp& app, std::filesystem::path trace) : app(app), trace(std::move(trace)) {}
    std::string key() const override { return "main"; }
    std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext& context) override {
      auto hooks = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
      hooks->held_runtime = std::make_unique<Runtime>(kTraceWindowWidth, kTraceWindowHeight, 1.0f,
                                                      1, TextContext::create({}, "Inter", "Inter"));
      hooks->on_view = [&shown = app] { return trace_window_view(shown); };
      WindowSpec spec;
      spec.title = "tarn trace window";
      spec.size = {kTraceWindowWidth, kTraceWindowHeight};
      spec.keep_alive_when_closed = true;
      spec.native_trace = NativeTraceOptions{trace, false, std::nullopt};
      return open_window(std::move(spec), std::move(hooks), context.sender, context.slot);
    }
    TraceWindowApp& app;
    std::filesystem::path trace;
  };
  const auto result = run_event_loop(
      [&](std::vector<MonitorRecord>) {
        std::vector<std::unique_ptr<WindowDecl>> decls;
        decls.push_back(std::make_unique<Decl>(app, dir / "T.jsonl"));
        return decls;
      },
      {}, [] {});
  _exit(result ? 0 : 3);
}

int wait_trace_window(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(5ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

using TraceBox = std::array<double, 5>;

// Every state the trace's "e" entries gave the box, in order.
std::vector<TraceBox> replayed_box_states(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  std::vector<TraceBox> states;
  std::optional<std::uint32_t> box;
  for (std::string line; std::getline(in, line);) {
    const json::Value v = json::parse(line).value_or(nullptr);
    for (const json::Value& m : v.value("m", json::Value::array()))
      if (m["nm"].get<std::string>().ends_with("content/box")) box = m["id"].get<std::uint32_t>();
    for (const json::Value& e : v.value("e", json::Value::array()))
      if (box && e[0] == *box)
        states.push_back({e[1].get<double>(), e[2].get<double>(), e[3].get<double>(),
                          e[4].get<double>(), e[5].get<double>()});
  }
  return states;
}

// The native trace and the rewind tape of one real window agree: a box
// sprung to three places is, after each move, where the trace's lines
// put it, and the tape keeps no frame more than its 2 s behind.
TEST(TraceWindowOnX, TheTapeAndTheTraceAgreeAfterEachMove) {
  auto server = ::testing::Xvfb::start(
      {.width = 1000, .height = 700, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  ::testing::TempFolder dir;
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) run_trace_window((*server)->display(), dir.path());
  auto window = (*server)->find_window("tarn trace window", 30s);
  ASSERT_TRUE(window) << window.error();
  (*server)->move_pointer_in(*window, 40, 40);
  // Three moves, each left to settle, then a press that only reads.
  for (std::size_t press = 0; press <= std::size(kBoxPlaces); ++press) {
    std::this_thread::sleep_for(1500ms);
    (*server)->click(1);
  }
  std::this_thread::sleep_for(500ms);
  (*server)->send_close(*window);
  ASSERT_EQ(wait_trace_window(child), 0);

  const std::vector<TraceBox> replayed = replayed_box_states(dir / "T.jsonl");
  ASSERT_FALSE(replayed.empty());
  std::ifstream in(dir / "tape-states");
  std::vector<TraceBox> taped;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TraceBox b{};
    double span = 0.0;
    fields >> b[0] >> b[1] >> b[2] >> b[3] >> b[4] >> span;
    ASSERT_FALSE(fields.fail()) << line;
    EXPECT_LE(span, 2.0) << line;
    taped.push_back(b);
  }
  ASSERT_EQ(taped.size(), std::size(kBoxPlaces)) << replayed.size() << " box states in the trace";
  for (std::size_t k = 0; k < taped.size(); ++k) {
    EXPECT_NEAR(taped[k][0], kBoxPlaces[k], 0.01) << "move " << k;
    const bool in_trace = std::ranges::any_of(replayed, [&](const TraceBox& r) {
      return std::fabs(r[0] - taped[k][0]) <= 0.01 && std::fabs(r[1] - taped[k][1]) <= 0.01 &&
             std::fabs(r[2] - taped[k][2]) <= 0.01 && std::fabs(r[3] - taped[k][3]) <= 0.01 &&
             std::fabs(r[4] - taped[k][4]) <= 0.001;
    });
    EXPECT_TRUE(in_trace) << "move " << k;
  }
  // The box sprang: the trace saw it between its places too.
  EXPECT_GT(replayed.size(), 2 * std::size(kBoxPlaces));
  const TraceBox& last = replayed.back();
  EXPECT_NEAR(last[0], taped.back()[0], 0.01);
}

}  // namespace
}  // namespace tarn
