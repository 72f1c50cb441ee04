#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
#include "tarn/window/host/swap_chain_waiter.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using testing::WatchedHost;

constexpr Color kGpuWindowInk{0.9f, 0.9f, 0.92f, 1.0f};

// A history-shaped window: a title, rows of cards with text, a box drawn
// through a cache layer.
El gpu_window_scene() {
  El rows = El{}.key("rows").absolute_at(24, 80).column().gap(0.0f, 8.0f);
  for (int i = 0; i < 6; ++i) {
    rows = std::move(rows).child(
        El{}.key("card" + std::to_string(i))
            .width(Dimension::points(700))
            .height(Dimension::points(64))
            .background(Color{0.09f, 0.11f, 0.14f, 1.0f})
            .radius(8.0f)
            .child(el::text_owned("Game " + std::to_string(i) + " · Ranked Solo · 30:30")
                       .text_style(el::TextStyle{.size = 16.0f})
                       .color(kGpuWindowInk)));
  }
  return kit_root(El{}.key("content")
                      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
                      .child(El{}.key("title").absolute_at(24, 24).child(
                          el::text("Match history")
                              .text_style(el::TextStyle{.size = 28.0f})
                              .color(kGpuWindowInk)))
                      .child(std::move(rows))
                      .child(El{}.key("box")
                                 .cache_layer()
                                 .absolute_at(800, 300)
                                 .width(Dimension::points(200))
                                 .height(Dimension::points(120))
                                 .background(Color{0.2f, 0.5f, 0.9f, 1.0f})),
                  {});
}

std::string read_gpu_window_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (line.empty() || line.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    line.push_back(c);
  }
  if (!line.empty()) line.pop_back();
  return line;
}

bool gpu_window_settled(AppHost& host) {
  const WindowPacing* pacing = host.pacing();
  return pacing != nullptr && !pacing->retry.deadline &&
         pacing->redraw.state == RedrawState::Idle && !host.hooks().runtime()->next_deadline();
}

// One line to the parent on `out`.
void say_to(int out, const std::string& text) {
  const std::string line = text + "\n";
  (void)!write(out, line.data(), line.size());
}

// A session's window as the window description asks, drawing `view` over
// a runtime of the window's size (given back through `runtime` when asked, with its hooks through
// `app`), held by a host that runs `turn` at the end of every loop turn.
template <class Session>
std::unique_ptr<WindowHost> session_window(Session& session, WindowBuildContext& context,
                                           WindowSpec spec, std::function<El()> view,
                                           std::function<void(AppHost&, wsys::EventLoop&)> turn,
                                           Runtime** runtime = nullptr,
                                           AppHooks** app = nullptr) {
  auto hooks = std::make_unique<testing::ScriptedHooks>(StatesView::of(session));
  hooks->held_runtime = std::make_unique<Runtime>(spec.size.width, spec.size.height, 1.0f, 1,
                                                  TextContext::create({}, "Inter", "Inter"));
  if (runtime != nullptr) *runtime = hooks->held_runtime.get();
  if (app != nullptr) *app = hooks.get();
  hooks->on_view = std::move(view);
  spec.keep_alive_when_closed = true;
  auto watched = std::make_unique<WatchedHost>(
      open_window(std::move(spec), std::move(hooks), context.sender, context.slot));
  watched->after_turn = [turn = std::move(turn), host = watched->host.get()](
                            wsys::EventLoop& loop) { turn(*host, loop); };
  return watched;
}

// The child's application: a GPU-first window that reports each stage on
// `out` and takes the next step when the parent leaves a file for it.
struct GpuWindowSession {
  int out = -1;
  std::filesystem::path steps;
  int stage = 0;
  std::uint64_t number = 0;
  // The steps and presents before a redraw that changes nothing.
  std::uint64_t steps_before = 0;
  std::uint64_t presents_before = 0;
  bool redrawn = false;
  int redraws_after_change = 0;
  bool trimmed = false;

  void say(const std::string& text) const { say_to(out, text); }
  bool asked(const char* step) const { return std::filesystem::exists(steps / step); }

  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    WindowSpec spec;
    spec.title = "tarn gpu window";
    spec.size = {1200.0f, 800.0f};
    spec.min_size = LogicalPair{200.0f, 100.0f};
    return session_window(
        *this, context, std::move(spec), [] { return gpu_window_scene(); },
        [this](AppHost& host, wsys::EventLoop& loop) { turn(host, loop); });
  }

  void turn(AppHost& host, wsys::EventLoop& loop) {
    GpuWindow* gpu = host.gpu_window();
    // Past the first frame, a turn without a GPU side (one being replaced,
    // or given up) waits for it.
    if (gpu == nullptr && stage != 0) return;
    const bool drawn = gpu != nullptr && gpu->presents > 0 && gpu_window_settled(host);
    if (stage == 0) {
      if (host.window_mapped() && gpu == nullptr) {
        say("cpu");
        stage = 9;
      } else if (drawn) {
        number = surface_configuration_number(gpu->surface->identity());
        // The renderer keeps the box's cache layer, and tells paint so.
        say(host.hooks().runtime()->paint.pass.layer_registry.size() == 1
                ? "drawn"
                : "drawn, keeping no cache layer");
        stage = 1;
      }
    } else if (stage == 1 && asked("redraw") && !redrawn) {
      steps_before = host.counters().steps;
      presents_before = gpu->presents;
      host.request_window_redraw(loop);
      redrawn = true;
      stage = 10;
    } else if (stage == 10 && host.counters().steps > steps_before) {
      // The first frame drew the cache layer's content, later ones only its
      // brackets: those records differ once, so one redraw may present
      // before the list stands still.
      if (gpu->presents != presents_before && redraws_after_change++ == 0) {
        steps_before = host.counters().steps;
        presents_before = gpu->presents;
        host.request_window_redraw(loop);
        return;
      }
      say(gpu->presents == presents_before ? "unchanged" : "presented again");
      stage = 1;
    } else if (stage == 1 && asked("resize")) {
      loop.set_inner_size(*host.window_id(), {900, 600});
      stage = 2;
    } else if (stage == 2 && drawn && gpu->chosen.configuration.width == 900) {
      const std::uint64_t now = surface_configuration_number(gpu->surface->identity());
      say(now > number ? "resized" : "resized without a new configuration");
      stage = 3;
    } else if (stage == 3 && !trimmed &&
               host.pacing()->trim_deadline.state == TrimDeadline::State::None) {
      // Covered, the window gave its GPU memory back at once: the renderer
      // keeps no idle staging chunk, and the cache layer's slot stays.
      const UploadState& upload = gpu->renderer->upload;
      const bool idle_staging = upload.belt && !upload.belt->free_chunk_sizes().empty();
      say(idle_staging ? "trimmed, keeping idle staging" : "trimmed");
      trimmed = true;
    } else if (stage == 3 && asked("loss")) {
      gpu->context->device.destroy();
      host.request_window_redraw(loop);
      stage = 4;
    } else if (stage == 4 && drawn && !gpu->context->device.is_lost()) {
      // The lost device stays lost: a working one is its replacement.
      say("replaced");
      stage = 5;
    }
  }
};

// Forks the application of a GPU-first window on `server`, or of one that
// starts on the CPU and hands over, lavapipe drawing it; the child reports
// on `out`, ending with the loop's result.
enum class FirstFrame : std::uint8_t { Gpu, Cpu };
pid_t start_gpu_window_child(
    const ::testing::Xvfb& server, int out,
    const std::function<std::unique_ptr<WindowHost>(WindowBuildContext&)>& build,
    FirstFrame first = FirstFrame::Gpu) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  testing::use_gpu_child_environment(server.display());
  // A window that starts on the CPU hands over to the device on its own.
  if (first != FirstFrame::Gpu) unsetenv("TARN_CPU_FIRST");
  const auto say = [out](const std::string& text) {
    const std::string line = text + "\n";
    (void)!write(out, line.data(), line.size());
  };
  struct Decl final : WindowDecl {
    explicit Decl(const std::function<std::unique_ptr<WindowHost>(WindowBuildContext&)>& b)
        : build(b) {}
    std::string key() const override { return "main"; }
    std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext& context) override {
      return build(context);
    }
    const std::function<std::unique_ptr<WindowHost>(WindowBuildContext&)>& build;
  };
  const auto result = run_event_loop(
      [&](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> decls;
        decls.push_back(std::make_unique<Decl>(build));
        return decls;
      },
      {},
      [&] {
        quit_last_steps([&] {
          std::string marks;
          for (const TraceMark& mark : trace_marks_snapshot()) marks += std::string(mark.name) + " ";
          say("quit " + marks);
        });
      });
  say(result ? "returned" : result.error());
  _exit(3);
}

// Closes the child's window as the window manager would and expects the
// child to end with status 0 within 20 s; one that does not is killed.
void close_and_expect_clean_exit(::testing::Xvfb& server, std::uint64_t window, pid_t child) {
  server.send_close(window);
  int status = 0;
  for (int i = 0; i < 400 && waitpid(child, &status, WNOHANG) != child; ++i)
    std::this_thread::sleep_for(50ms);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The whole GPU window over a real X server on lavapipe: its window shows
// what the same renderer draws of the same tree in process, before and
// after a resize, after a window laid over it is taken away (though the
// frame's records are those presented last), after one that hid it whole
// made it give back its GPU memory, and after its device was lost and a
// working one took its place. A redraw that changes nothing
// presents nothing.
TEST(GpuWindowOnX, ShowsTheSceneAfterResizeCoverAndDeviceLoss) {
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  ::testing::TempFolder steps;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  GpuWindowSession session;
  session.out = report[1];
  session.steps = steps.path();
  const pid_t child = start_gpu_window_child(
      **server, report[1], [&](WindowBuildContext& context) { return session.build(context); });
  ASSERT_GE(child, 0);
  close(report[1]);
  const auto expect_window_shows = [&](std::uint32_t width, std::uint32_t height,
                                       const char* when) {
    const RgbaImage expected = testing::render_scene_gpu(
        gpu_window_scene(),
        testing::SceneSize{static_cast<float>(width), static_cast<float>(height), 1.0f,
                           testing::SceneTheme::Dark});
    auto window = (*server)->find_window("tarn gpu window");
    ASSERT_TRUE(window) << window.error();
    // The window answers in its own time: polled, with a bound.
    std::size_t differ = 0;
    for (int attempt = 0; attempt < 400; ++attempt) {
      auto grabbed = (*server)->grab(*window);
      ASSERT_TRUE(grabbed) << grabbed.error();
      differ = grabbed->width == width && grabbed->height == height ? 0 : 1;
      for (std::size_t i = 0; differ == 0 && i < expected.pixels.size(); i += 4) {
        for (std::size_t k = 0; k < 3; ++k)
          if (grabbed->pixels[i + k] != expected.pixels[i + k]) differ = i / 4 + 1;
      }
      if (differ == 0) break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(differ, 0u) << when << ": first differing pixel " << differ - 1;
  };
  const auto ask = [&](const char* step) {
    std::FILE* file = std::fopen((steps.path() / step).c_str(), "w");
    if (file != nullptr) std::fclose(file);
  };

  ASSERT_EQ(read_gpu_window_line(report[0], 60s), "drawn");
  expect_window_shows(1200, 800, "first frame");
  // A frame that would show what is on screen is not drawn or presented.
  ask("redraw");
  EXPECT_EQ(read_gpu_window_line(report[0], 30s), "unchanged");
  ask("resize");
  EXPECT_EQ(read_gpu_window_line(report[0], 30s), "resized");
  expect_window_shows(900, 600, "after the resize");

  auto window = (*server)->find_window("tarn gpu window");
  ASSERT_TRUE(window) << window.error();
  const std::uint64_t cover = (*server)->map_cover(0, 0, 700, 500);
  std::this_thread::sleep_for(100ms);
  (*server)->remove_window(cover);
  expect_window_shows(900, 600, "after a window laid over it went");
  // Hidden whole, the window gives back its GPU memory, and draws again.
  const std::uint64_t whole = (*server)->map_cover(0, 0, 1600, 1000);
  EXPECT_EQ(read_gpu_window_line(report[0], 30s), "trimmed");
  (*server)->remove_window(whole);
  expect_window_shows(900, 600, "after a window that hid it went");

  ask("loss");
  // A new device and its pipelines take lavapipe a while on a loaded machine.
  EXPECT_EQ(read_gpu_window_line(report[0], 150s), "replaced");
  expect_window_shows(900, 600, "after the device was replaced");

  close_and_expect_clean_exit(**server, *window, child);
  close(report[0]);
}

// A dot that pulses on a repeating loop over a plain ground, beside a
// grid of still squares far from it (more records than a redraw bridges
// over, so the dot's rectangle need not draw them) and a still square in
// a cache layer of its own.
El pulse_scene() {
  const Keyframes pulse{.points = {{0.0f, 0.3f}, {0.5f, 1.0f}, {1.0f, 0.3f}}, .period = 1.0f};
  El content = El{}.key("content")
                   .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
                   .child(El{}.key("dot")
                              .absolute_at(100, 100)
                              .width(Dimension::points(80))
                              .height(Dimension::points(80))
                              .background(Color{0.9f, 0.5f, 0.2f, 1.0f})
                              .loop(LoopSpec{pulse, 1.0}));
  content = std::move(content).child(El{}.key("kept")
                                         .absolute_at(40, 220)
                                         .width(Dimension::points(40))
                                         .height(Dimension::points(40))
                                         .background(Color{0.4f, 0.3f, 0.7f, 1.0f})
                                         .cache_layer());
  for (int i = 0; i < 24; ++i) {
    content = std::move(content).child(El{}.key("still" + std::to_string(i))
                                           .absolute_at(280 + 16 * (i % 6), 40 + 16 * (i / 6))
                                           .width(Dimension::points(10))
                                           .height(Dimension::points(10))
                                           .background(Color{0.3f, 0.6f, 0.4f, 1.0f}));
  }
  return kit_root(std::move(content), {});
}

// The pulsing window's application: it says so once its motion's frames
// were cycle frames the renderer drew alone, one of them redrawing only
// some of the records under its rectangles, and a present armed the
// window's swap-chain waiter. Then, once asked, after each of the next
// renderer-alone frames it says so and holds its loop until the parent has
// grabbed that frame from the screen.
struct PulseSession {
  static constexpr int kHeldFrames = 4;
  // How long the pulse may take to show every kind of frame. A frame that
  // comes late is the runtime's, and a loaded machine makes many late.
  static constexpr std::chrono::seconds kTimeToSeeAll{90};
  int out = -1;
  std::filesystem::path steps;
  bool armed_seen = false;
  // A loop-only frame drew fewer records under a rectangle than the list
  // holds.
  bool ranged_seen = false;
  // A frame drawn alone redrew only its damage, a layer in the list.
  bool layered_seen = false;
  // Loop-only frames that followed another on the same list, with no
  // frame of the runtime's between, and those of them drawn from the runs
  // the window kept.
  std::uint64_t repeats = 0;
  std::uint64_t repeats_kept = 0;
  // The recorded list and the kept runs' hits as the last turn left them,
  // and the list the last loop-only frame drew from.
  std::uint64_t list = 0;
  std::uint64_t span_hits = 0;
  std::optional<std::uint64_t> loop_only_list;
  std::optional<std::chrono::steady_clock::time_point> first_cycle;
  std::uint64_t damage_frames = 0;
  bool size_asked = false;
  bool said = false;
  int held = 0;
  std::uint64_t alone_seen = 0;

  void say(const std::string& text) const { say_to(out, text); }

  // The loop waits, with a bound, for the parent's grab of the frame.
  void hold_for_grab(int frame) const {
    const std::filesystem::path grabbed = steps / ("grabbed-" + std::to_string(frame));
    for (int i = 0; i < 1000 && !std::filesystem::exists(grabbed); ++i)
      std::this_thread::sleep_for(10ms);
  }

  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    // Every damage frame is drawn whole beside it and compared; a
    // difference ends the program with status 3.
    setenv("TARN_LOOP_CHECK", "2", 1);
    WindowSpec spec;
    spec.title = "tarn pulse window";
    spec.size = {400.0f, 300.0f};
    return session_window(
        *this, context, std::move(spec), [] { return pulse_scene(); },
        [this, slot = context.slot](AppHost& host, wsys::EventLoop& loop) {
          turn(host, loop, slot);
        });
  }

  void turn(AppHost& host, wsys::EventLoop& loop, std::uint64_t slot) {
    const GpuWindow* gpu = host.gpu_window();
    if (gpu == nullptr || held == kHeldFrames) return;
    const AppHost::Counters& counters = host.counters();
    const bool drawn_alone = std::exchange(alone_seen, counters.renderer_alone_frames) !=
                             counters.renderer_alone_frames;
    if (said) {
      if (!drawn_alone || !std::filesystem::exists(steps / "hold")) return;
      say("alone " + std::to_string(++held));
      hold_for_grab(held);
      return;
    }
    // The window's size is settled once a size it asked for came: only
    // then may a frame stand for the last one's layout.
    if (gpu->presents > 0 && !size_asked) {
      host.user_event(loop, HostEvent{HostEventKind::SizeRequest, slot,
                                      SizeRequestPayload{SizeRequestKind::ResizeAndPlace, 400.0f, 300.0f, 0, false}});
      size_asked = true;
    }
    armed_seen = armed_seen || std::holds_alternative<swap_wait::Armed>(gpu->waiter.state()) ||
                 gpu->waiter.registered();
    const bool through_damage =
        std::exchange(damage_frames, gpu->damage_frames) != gpu->damage_frames;
    if (drawn_alone && through_damage) {
      const std::vector<Instance>& list = host.hooks().runtime()->paint.display_list.instances;
      layered_seen = layered_seen || std::ranges::any_of(list, [](const Instance& r) {
                       return kind_of(r) == InstanceKind::Layer;
                     });
    }
    // A frame compared with the whole last list records a new one; a
    // loop-only frame keeps it.
    const bool loop_only = drawn_alone && through_damage && gpu->damage.list == list;
    if (drawn_alone) {
      if (loop_only && loop_only_list == list) {
        ++repeats;
        if (gpu->spans.hits > span_hits) ++repeats_kept;
      }
      loop_only_list = loop_only ? std::optional(list) : std::nullopt;
    }
    list = gpu->damage.list;
    span_hits = gpu->spans.hits;
    if (drawn_alone && gpu->frame_note.empty()) {
      const std::size_t records = host.hooks().runtime()->paint.display_list.instances.size();
      for (const std::vector<InstanceRange>& ranges : gpu->frame_damage.ranges) {
        std::size_t drawn = 0;
        for (const InstanceRange& range : ranges)
          drawn += range.end - range.start;
        ranged_seen = ranged_seen || drawn < records;
      }
    }
    // On a loaded machine loop-only frames can each follow one of the
    // runtime's: wait until every kind of frame has shown, and after the
    // time limit say which never did.
    const auto now = std::chrono::steady_clock::now();
    if (counters.cycle_frames > 0 && !first_cycle) first_cycle = now;
    const bool all_seen = ranged_seen && layered_seen && repeats > 0;
    if (counters.cycle_frames >= 5 && counters.renderer_alone_frames >= 5 && armed_seen &&
        (all_seen || now - *first_cycle >= kTimeToSeeAll)) {
      say(!ranged_seen              ? "cycle, every record drawn under each rectangle"
          : !layered_seen           ? "cycle, no damage frame through the layer"
          : repeats == 0            ? "cycle, no loop-only frame followed another"
          : repeats_kept != repeats ? "cycle, a loop-only frame after another scanned its list"
                                    : "cycle");
      said = true;
    }
  }
};

// The dot's centre as the window shows it, once two grabs agree.
std::uint32_t settled_dot_shade(::testing::Xvfb& server, std::uint64_t window) {
  std::uint32_t last = 0xFFFFFFFF;
  for (int i = 0; i < 40; ++i) {
    auto grabbed = server.grab(window);
    if (!grabbed) return 0xFFFFFFFF;
    const std::size_t at = (140 * std::size_t{grabbed->width} + 140) * 4;
    const std::uint32_t shade = std::uint32_t{grabbed->pixels[at]} << 16 |
                                std::uint32_t{grabbed->pixels[at + 1]} << 8 |
                                grabbed->pixels[at + 2];
    if (shade == last) return shade;
    last = shade;
    std::this_thread::sleep_for(50ms);
  }
  return last;
}

// A repeating loop on a GPU window over a real X server, once its size is
// settled: the frames its motion asks for are cycle frames, and while the
// cycle stays live the renderer draws them alone, without the runtime's
// frame, through their damage past a cache layer, from runs of the list
// kept across those frames; every damage frame
// equals the frame drawn whole (the loop pixel
// check, status 0 at the close), every present arms the window's
// swap-chain waiter, the pulse reaches the screen, and each frame the
// renderer drew alone shows a shade of its own there.
TEST(GpuWindowOnX, APulseDrawsCycleFramesThatShowOnTheScreen) {
  auto server = ::testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  ::testing::TempFolder steps;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  PulseSession session;
  session.out = report[1];
  session.steps = steps.path();
  const pid_t child = start_gpu_window_child(
      **server, report[1], [&](WindowBuildContext& context) { return session.build(context); });
  ASSERT_GE(child, 0);
  close(report[1]);
  EXPECT_EQ(read_gpu_window_line(report[0], 120s), "cycle");
  auto window = (*server)->find_window("tarn pulse window");
  ASSERT_TRUE(window) << window.error();
  // The dot's centre, grabbed over more than one period: the pulse shows.
  std::set<std::uint32_t> shades;
  for (int i = 0; i < 30 && shades.size() < 3; ++i) {
    auto grabbed = (*server)->grab(*window);
    ASSERT_TRUE(grabbed) << grabbed.error();
    const std::size_t at = (140 * std::size_t{grabbed->width} + 140) * 4;
    shades.insert(std::uint32_t{grabbed->pixels[at]} << 16 |
                  std::uint32_t{grabbed->pixels[at + 1]} << 8 | grabbed->pixels[at + 2]);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(shades.size(), 3u) << "the dot's shade did not change on screen";
  // Frame by frame, what the renderer drew alone is what the screen shows.
  std::FILE* hold = std::fopen((steps.path() / "hold").c_str(), "w");
  ASSERT_NE(hold, nullptr);
  std::fclose(hold);
  std::vector<std::uint32_t> held;
  for (int frame = 1; frame <= PulseSession::kHeldFrames; ++frame) {
    ASSERT_EQ(read_gpu_window_line(report[0], 60s), "alone " + std::to_string(frame));
    held.push_back(settled_dot_shade(**server, *window));
    std::FILE* grabbed =
        std::fopen((steps.path() / ("grabbed-" + std::to_string(frame))).c_str(), "w");
    ASSERT_NE(grabbed, nullptr);
    std::fclose(grabbed);
  }
  for (std::size_t i = 1; i < held.size(); ++i)
    EXPECT_NE(held[i], held[i - 1]) << "renderer-alone frames " << i << " and " << i + 1
                                    << " show the same shade";
  close_and_expect_clean_exit(**server, *window, child);
  close(report[0]);
}

// A pulsing window that starts on the CPU and hands over to the GPU: it
// counts the loop's turns while a hand-over frame it drew is awaited, and
// says them once the GPU has presented the window's own frames. When the
// frame is first awaited the runtime is left with a deadline due that only
// its next frame serves, as a playing video leaves it.
struct WaitingHandOverSession {
  int out = -1;
  bool said = false;
  bool awaiting = false;
  std::uint64_t awaited_turns = 0;
  int awaited_frames = 0;
  Runtime* runtime = nullptr;

  void say(const std::string& text) const { say_to(out, text); }

  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    WindowSpec spec;
    spec.title = "tarn hand-over window";
    spec.size = {400.0f, 300.0f};
    return session_window(
        *this, context, std::move(spec), [] { return pulse_scene(); },
        [this](AppHost& host, wsys::EventLoop&) { turn(host); }, &runtime);
  }

  void turn(AppHost& host) {
    const FrameMode* mode = host.frame_mode();
    if (said || mode == nullptr) return;
    const auto* handing = std::get_if<frame_mode::HandingOver>(mode);
    const bool awaited = handing != nullptr && handing->hand_over.pending &&
                         host.hooks().runtime()->input.input_queue.empty();
    if (awaited) {
      ++awaited_turns;
      if (!awaiting) {
        ++awaited_frames;
        runtime->frame_state.settle_deadline = runtime->motion.clock;
      }
    }
    awaiting = awaited;
    const GpuWindow* gpu = host.gpu_window();
    if (std::holds_alternative<frame_mode::Composed>(*mode) && gpu != nullptr &&
        gpu->presents > 2) {
      say("handed over after " + std::to_string(awaited_turns) + " turns awaiting " +
          std::to_string(awaited_frames) + " frames");
      said = true;
    }
  }
};

// While the GPU draws a hand-over frame the window's frames wait for it,
// and a deadline only a frame serves stays due: the loop sleeps until the
// frame's end wakes it, rather than turning at once, again and again,
// beside the GPU.
TEST(GpuWindowOnX, TheLoopSleepsWhileAHandOverFrameIsAwaited) {
  auto server = ::testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  WaitingHandOverSession session;
  session.out = report[1];
  const pid_t child = start_gpu_window_child(
      **server, report[1], [&](WindowBuildContext& context) { return session.build(context); },
      FirstFrame::Cpu);
  ASSERT_GE(child, 0);
  close(report[1]);
  const std::string line = read_gpu_window_line(report[0], 120s);
  unsigned long turns = 0;
  unsigned long frames = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "handed over after %lu turns awaiting %lu frames", &turns,
                        &frames),
            2)
      << line;
  EXPECT_GE(frames, 1u);
  // A turn or two for each frame's end and the window system's events;
  // a loop that spins turns thousands of times while lavapipe draws.
  EXPECT_LE(turns, 20 * frames) << line;
  auto window = (*server)->find_window("tarn hand-over window");
  ASSERT_TRUE(window) << window.error();
  close_and_expect_clean_exit(**server, *window, child);
  close(report[0]);
}

// Runs `session`'s window on an X server of its own, expects the session
// to say `lines` in turn, and closes the window titled `title`.
template <class Session>
void expect_window_says(Session& session, const char* title,
                        std::initializer_list<const char*> lines) {
  auto server = ::testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  session.out = report[1];
  const pid_t child = start_gpu_window_child(
      **server, report[1], [&](WindowBuildContext& context) { return session.build(context); });
  ASSERT_GE(child, 0);
  close(report[1]);
  auto limit = 120s;
  for (const char* line : lines) {
    EXPECT_EQ(read_gpu_window_line(report[0], limit), line);
    limit = 60s;
  }
  auto window = (*server)->find_window(title);
  ASSERT_TRUE(window) << window.error();
  close_and_expect_clean_exit(**server, *window, child);
  close(report[0]);
}

// A GPU window whose frame switches the blend while it is built, as a
// handler may: the host's blend loop switches the swap chain after the
// acquire and the frame is drawn and presented for the new blend, in the
// same host frame. Both ways are switched, one after the other.
struct BlendSession {
  int out = -1;
  Runtime* runtime = nullptr;
  std::optional<SrgbColors> switch_to;
  SrgbColors target = SrgbColors::On;
  std::uint64_t frames_before = 0;
  int switched = 0;
  bool waiting = false;

  void say(const std::string& text) const { say_to(out, text); }

  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    WindowSpec spec;
    spec.title = "tarn blend window";
    spec.size = {400.0f, 300.0f};
    return session_window(
        *this, context, std::move(spec),
        [this] {
          if (switch_to) runtime->paint.srgb_colors = *std::exchange(switch_to, std::nullopt);
          return kit_root(El{}.key("ground").background(Color{0.2f, 0.5f, 0.9f, 1.0f}), {});
        },
        [this](AppHost& host, wsys::EventLoop& loop) { turn(host, loop); }, &runtime);
  }

  void turn(AppHost& host, wsys::EventLoop& loop) {
    GpuWindow* gpu = host.gpu_window();
    if (gpu == nullptr || gpu->presents == 0 || switched == 2) return;
    if (waiting) {
      if (host.counters().frames == frames_before) return;
      waiting = false;
      // The frame that switched was presented, for the blend it switched to.
      const bool one_frame = host.counters().frames == frames_before + 1;
      const bool wish = target == SrgbColors::On;
      const bool built = !switch_to && runtime->paint.srgb_colors == target;
      say(std::string(built && blend_matches(*gpu, wish) && gpu->configured ? "switched"
                                                                             : "not switched") +
          (one_frame ? "" : " over more than one frame"));
      ++switched;
      return;
    }
    if (!gpu_window_settled(host)) return;
    frames_before = host.counters().frames;
    target = runtime->paint.srgb_colors == SrgbColors::On ? SrgbColors::Off : SrgbColors::On;
    switch_to = target;
    // The view is built again in the next frame, which switches there.
    runtime->commit.dirty = 1;
    waiting = true;
    host.request_window_redraw(loop);
  }
};

TEST(GpuWindowOnX, ABlendSwitchedWhileTheFrameIsBuiltIsDrawnInThatFrame) {
  BlendSession session;
  expect_window_says(session, "tarn blend window", {"switched", "switched"});
}

// A GPU window whose runtime was told, when the window was made, that it
// is not visible, as a covered or hidden window tells it: the first
// texture the window acquires shows it again, before it has painted.
struct FirstAcquireSession {
  int out = -1;
  Runtime* runtime = nullptr;
  AppHooks* app = nullptr;
  bool said = false;

  void say(const std::string& text) const { say_to(out, text); }

  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    WindowSpec spec;
    spec.title = "tarn first acquire window";
    spec.size = {400.0f, 300.0f};
    spec.on_created = [this](const WindowHandle&, const std::string&) {
      runtime->run_host_hook(*app, false);
    };
    return session_window(
        *this, context, std::move(spec),
        [] { return kit_root(El{}.key("ground").background(Color{0.2f, 0.5f, 0.9f, 1.0f}), {}); },
        [this](AppHost& host, wsys::EventLoop&) { turn(host); }, &runtime, &app);
  }

  void turn(AppHost& host) {
    const GpuWindow* gpu = host.gpu_window();
    if (said || gpu == nullptr || gpu->presents == 0) return;
    say(runtime->activation.state != 0 ? "shown to the runtime" : "hidden from the runtime");
    said = true;
  }
};

TEST(GpuWindowOnX, TheFirstTextureShowsTheWindowToARuntimeThatHasNotPainted) {
  FirstAcquireSession session;
  expect_window_says(session, "tarn first acquire window", {"shown to the runtime"});
}

// A GPU window with a frame observer: each full frame reads the refresh
// rate of the monitor the window is on from the X server, and its present
// reports it, when the server knows one.
struct ObservedSession {
  int out = -1;
  std::optional<double> presented_hz;
  bool presented = false;
  bool said = false;

  void say(const std::string& text) const { say_to(out, text); }

  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    WindowSpec spec;
    spec.title = "tarn observed window";
    spec.size = {400.0f, 300.0f};
    spec.frame_observer = [this](const FrameReport& report) {
      if (report.kind != FrameEventKind::Presented || presented) return;
      presented_hz = report.refresh_hz;
      presented = true;
    };
    return session_window(
        *this, context, std::move(spec),
        [] { return kit_root(El{}.key("ground").background(Color{0.2f, 0.5f, 0.9f, 1.0f}), {}); },
        [this](AppHost&, wsys::EventLoop&) { turn(); });
  }

  void turn() {
    if (said || !presented) return;
    say(presented_hz ? "rate " + std::to_string(*presented_hz) : "no rate");
    said = true;
  }
};

TEST(GpuWindowOnX, AFrameObserverIsToldTheRefreshRateOfTheWindowsMonitor) {
  ObservedSession session;
  // Xvfb's one mode carries no dot clock: RandR tells 0 Hz, which is no
  // rate at all.
  expect_window_says(session, "tarn observed window", {"no rate"});
}

}  // namespace
}  // namespace tarn
