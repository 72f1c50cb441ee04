// A worker's wake through the window host's loop, against its peer: the
// bare SDL round trip it is built on (SDL_PushEvent from the worker,
// SDL_WaitEvent on the loop's thread), both under one private Xvfb. Also
// counts what the host's per-turn pacing steps allocate, times a
// history-shaped window from its creation to its first copy on the X
// server against the same first frame painted into plain memory, times
// the copy of a label's damage against the whole frame's, and times and
// counts the pointer moves the host takes over the screen and its caption,
// and times the occlusion question against one X round trip.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bench/counting_new.h"
#include "bench/history_tree.h"
#include "bench/window/history_hooks.h"
#include "bench/ratio_reporter.h"
#include "platform/wsys/headless.h"
#include "platform/wsys/sdl.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/testing/watched_host.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;

// The loop thread's answer to each wake: a count the worker waits on.
struct Answer {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t count = 0;

  void give() {
    {
      const std::lock_guard lock(mutex);
      ++count;
    }
    changed.notify_one();
  }
  void await(std::uint64_t target) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return count >= target; });
  }
};

std::unique_ptr<tarn::AppHooks> hooks_with_runtime(int& state) {
  auto hooks =
      std::make_unique<tarn::testing::ScriptedHooks>(tarn::testing::ScriptedHooks::of(state));
  hooks->held_runtime =
      std::make_unique<tarn::Runtime>(400.0f, 300.0f, 1.0f, 0, tarn::TextContext::empty());
  return hooks;
}

// The one window of the benchmark's loop; `watch` sees its host and handle.
struct BenchDecl final : tarn::WindowDecl {
  using Watch = std::function<void(tarn::testing::WatchedHost&, const tarn::WindowHandle&)>;
  explicit BenchDecl(Watch watch) : watch(std::move(watch)) {}
  std::string key() const override { return "main"; }
  std::unique_ptr<tarn::WindowHost> build_host(tarn::DevOptions,
                                               tarn::WindowBuildContext& context) override {
    tarn::WindowSpec spec;
    spec.title = "bench window";
    spec.size = {200.0f, 100.0f};
    spec.keep_alive_when_closed = true;
    const tarn::WindowHandle handle = spec.handle;
    auto host = std::make_unique<tarn::testing::WatchedHost>(tarn::open_window(
        std::move(spec), hooks_with_runtime(state), context.sender, context.slot));
    watch(*host, handle);
    return host;
  }
  Watch watch;
  int state = 0;
};

void BM_HostWake(benchmark::State& state) {
  Answer answer;
  std::mutex published_mutex;
  std::shared_ptr<tarn::WakeTarget> wake;
  std::optional<tarn::WindowHandle> handle;
  std::thread ui([&] {
    auto loop = wsys::make_sdl_loop();
    if (!loop) {
      std::fprintf(stderr, "bench_window: %s\n", loop.error().c_str());
      std::abort();
    }
    const auto builder = [&](const tarn::MonitorList&) {
      std::vector<std::unique_ptr<tarn::WindowDecl>> decls;
      decls.push_back(std::make_unique<BenchDecl>(
          [&](tarn::testing::WatchedHost& host, const tarn::WindowHandle& window) {
            host.on_user_event = [&](tarn::HostEventKind kind) {
              if (kind == tarn::HostEventKind::RuntimeWake) answer.give();
            };
            const std::lock_guard lock(published_mutex);
            wake = host.host->hooks().runtime()->wake.slot.target;
            handle = window;
          }));
      return decls;
    };
    (void)tarn::run_event_loop_on(**loop, builder, {}, [] {});
  });
  std::shared_ptr<tarn::WakeTarget> target;
  std::optional<tarn::WindowHandle> window;
  while (!target) {
    std::this_thread::sleep_for(1ms);
    const std::lock_guard lock(published_mutex);
    target = wake;
    window = handle;
  }
  std::uint64_t sent = 0;
  for (auto _ : state) {
    target->wake();
    answer.await(++sent);
  }
  // Closing the only window ends the loop.
  window->post(tarn::WindowRequest::Close);
  ui.join();
}

void BM_SdlPushWait(benchmark::State& state) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const std::uint32_t type = SDL_RegisterEvents(1);
  Answer answer;
  std::atomic<bool> ready{false};
  std::thread loop([&] {
    ready = true;
    SDL_Event event;
    while (SDL_WaitEvent(&event) == 1) {
      if (event.type != type) continue;
      answer.give();
      if (event.user.code == 1) break;
    }
  });
  while (!ready)
    std::this_thread::sleep_for(1ms);
  std::uint64_t sent = 0;
  SDL_Event event{};
  event.type = type;
  for (auto _ : state) {
    SDL_PushEvent(&event);
    answer.await(++sent);
  }
  event.user.code = 1;
  SDL_PushEvent(&event);
  loop.join();
  SDL_Quit();
}

// The host's per-turn pacing: what the loop asks of every host on every
// turn must allocate nothing.
void BM_NextWakeAndFrameTick(benchmark::State& state) {
  wsys::HeadlessLoop loop;
  int app = 0;
  auto host = tarn::open_window(tarn::WindowSpec{}, hooks_with_runtime(app), loop.proxy(), 0);
  host->resume(loop);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const bench::AllocationCount before = bench::counted_allocations;
    bench::counted_allocations.on = true;
    benchmark::DoNotOptimize(host->next_wake(loop));
    host->frame_tick(loop, loop.now());
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations - before.allocations;
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

tarn::WindowSpec history_spec() {
  tarn::WindowSpec spec;
  spec.title = "bench history";
  spec.size = {1200.0f, 800.0f};
  return spec;
}

// Opens the window, whose creation paints, copies and shows its first
// frame, and closes it again outside the timing.
template <class Loop>
void first_pixel(benchmark::State& state, Loop& loop) {
  for (auto _ : state) {
    state.PauseTiming();
    bench::HistoryApp app;
    auto hooks = bench::history_hooks(app);
    state.ResumeTiming();
    auto host = tarn::open_window(history_spec(), std::move(hooks), loop.proxy(), 0);
    host->resume(loop);
    state.PauseTiming();
    if (host->counters().copies == 0) state.SkipWithError("the window got no copy");
    const auto id = host->window_id();
    host.reset();
    if (id) loop.destroy_window(*id);
    state.ResumeTiming();
  }
}

void BM_FirstPixelXvfb(benchmark::State& state) {
  auto loop = wsys::make_sdl_loop();
  if (!loop) {
    state.SkipWithError(loop.error().c_str());
    return;
  }
  first_pixel(state, **loop);
}

void BM_FirstFramePlainMemory(benchmark::State& state) {
  wsys::HeadlessLoop loop;
  loop.set_monitors({wsys::Monitor{"bench", 0, 0, 0, 1200, 800, 1.0, true, 0}});
  first_pixel(state, loop);
}

// The copy of one box of a shown window's painted frame into the window:
// a 200 × 40 label's, or the whole frame's.
void BM_PresentBox(benchmark::State& state) {
  auto loop = wsys::make_sdl_loop();
  if (!loop) {
    state.SkipWithError(loop.error().c_str());
    return;
  }
  bench::HistoryApp app;
  auto host = tarn::open_window(history_spec(), bench::history_hooks(app), (*loop)->proxy(), 0);
  host->resume(**loop);
  const tarn::CpuFrame* frame = host->cpu_frame();
  if (frame == nullptr || !frame->bitmap) {
    state.SkipWithError("the window has no frame");
    return;
  }
  const wsys::PhysicalSize client{1200, 800};
  const tarn::PixelBounds label{100, 100, 300, 140};
  const std::span<const tarn::PixelBounds> damage(&label, 1);
  const bool whole = state.range(0) == 1;
  for (auto _ : state) {
    const tarn::CpuCopy copy =
        tarn::copy_cpu_frame_to_window(*frame->bitmap, client, whole ? nullptr : &damage);
    if (copy.outcome != tarn::CopyOutcome::Copied) state.SkipWithError("the copy failed");
  }
  const auto id = host->window_id();
  host.reset();
  if (id) (*loop)->destroy_window(*id);
}

// Pointer moves through the host's window events on the headless back
// end, in rounds of 1,000 along a line: across the history-shaped screen
// (0), or along the caption strip of the same window drawing its own
// 48-point caption (1), where every move also mirrors the caption's hover.
// The moves come faster than frames, as they do from a real pointer; what
// they allocate is counted per move.
void BM_PointerMoves(benchmark::State& state) {
  constexpr int kMoves = 1000;
  wsys::HeadlessLoop loop;
  loop.set_monitors({wsys::Monitor{"bench", 0, 0, 0, 1200, 800, 1.0, true, 0}});
  bench::HistoryApp app;
  tarn::WindowSpec spec = history_spec();
  const bool caption = state.range(0) == 1;
  if (caption) spec.custom_frame = tarn::CustomFrame{48.0f};
  auto host = tarn::open_window(std::move(spec), bench::history_hooks(app), loop.proxy(), 0);
  host->resume(loop);
  const std::optional<wsys::WindowId> id = host->window_id();
  if (!id) {
    state.SkipWithError("the window did not open");
    return;
  }
  const double y = caption ? 24.0 : 400.0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const bench::AllocationCount before = bench::counted_allocations;
    bench::counted_allocations.on = true;
    for (int i = 0; i < kMoves; ++i)
      host->window_event(loop, *id, wsys::window_event::CursorMoved{100.0 + i % 500, y});
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations - before.allocations;
  }
  const double moves = static_cast<double>(state.iterations()) * kMoves;
  state.SetItemsProcessed(static_cast<std::int64_t>(moves));
  state.counters["time_per_move"] =
      benchmark::Counter(moves, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_move"] = static_cast<double>(allocations) / moves;
  host.reset();
  loop.destroy_window(*id);
}

// Whether a window shows, with 20 opaque windows of another program
// above it that leave part of it seen, so that the walk reads them all:
// its requests go out together and cost about one round trip each batch.
// The peer is one bare XQueryTree round trip.
struct HiddenFixture {
  std::unique_ptr<testing::Xvfb> server;
  std::unique_ptr<wsys::EventLoop> loop;
  wsys::WindowId id{};
};

std::optional<HiddenFixture> hidden_fixture(benchmark::State& state) {
  auto server = testing::Xvfb::start();
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return std::nullopt;
  }
  setenv("DISPLAY", (*server)->display().c_str(), 1);
  HiddenFixture f{std::move(*server), nullptr, {}};
  auto loop = wsys::make_sdl_loop();
  if (!loop) {
    state.SkipWithError(loop.error().c_str());
    return std::nullopt;
  }
  f.loop = std::move(*loop);
  wsys::WindowAttributes attributes;
  attributes.title = "bench hidden";
  attributes.position = wsys::PhysicalPosition{100, 100};
  attributes.inner_size = {400.0, 300.0, true};
  auto id = f.loop->create_window(attributes);
  auto found = f.server->find_window("bench hidden");
  if (!id || !found || !f.server->wait_mapped(*found)) {
    state.SkipWithError("the window did not show");
    return std::nullopt;
  }
  f.id = *id;
  for (int i = 0; i < 20; ++i)
    (void)f.server->map_cover(100 + 10 * i, 100, 10, 250);
  return f;
}

void BM_WindowHidden(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  const std::string outer = display != nullptr ? display : "";
  {
    std::optional<HiddenFixture> f = hidden_fixture(state);
    if (f) {
      if (f->loop->is_covered(f->id)) state.SkipWithError("the covers hide all of it");
      for (auto _ : state)
        benchmark::DoNotOptimize(f->loop->is_covered(f->id));
    }
  }
  setenv("DISPLAY", outer.c_str(), 1);
}

void BM_QueryTreeRoundTrip(benchmark::State& state) {
  auto server = testing::Xvfb::start();
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  for (int i = 0; i < 20; ++i)
    (void)(*server)->map_cover(100 + 10 * i, 100, 10, 250);
  for (auto _ : state)
    benchmark::DoNotOptimize((*server)->root_children());
}

}  // namespace

BENCHMARK(BM_HostWake)->UseRealTime();
BENCHMARK(BM_SdlPushWait)->UseRealTime();
BENCHMARK(BM_NextWakeAndFrameTick);
BENCHMARK(BM_FirstPixelXvfb)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFramePlainMemory)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentBox)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerMoves)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowHidden)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryTreeRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  auto server = testing::Xvfb::start();
  if (!server) {
    std::fprintf(stderr, "bench_window: %s\n", server.error().c_str());
    return 1;
  }
  setenv("DISPLAY", (*server)->display().c_str(), 1);
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  // A line is printed only when both of its rows ran (a filter may leave one out).
  const auto ratio_line = [&](const char* text, const char* mine, const char* peer) {
    const double ratio = reporter.time_of(mine) / reporter.time_of(peer);
    if (!std::isnan(ratio)) std::printf(text, ratio);
  };
  ratio_line("host wake / SDL round trip: %.2fx (at most 1.5x)\n", "BM_HostWake/real_time",
             "BM_SdlPushWait/real_time");
  ratio_line("first pixel on the X server / first frame in memory: %.2fx (at most 1.2x)\n",
             "BM_FirstPixelXvfb/real_time", "BM_FirstFramePlainMemory/real_time");
  ratio_line(
      "Morvex from exec to its first window / to its first frame in memory: %.2fx (at most "
      "1.2x)\n",
      "BM_MorvexReady/iterations:9/manual_time",
      "BM_MorvexFirstFrameInMemory/iterations:9/manual_time");
  ratio_line(
      "Morvex started again by a player, to its first window / to its first frame in memory: "
      "%.2fx (at most 1.2x)\n",
      "BM_MorvexReadyAsPlayer/iterations:9/manual_time",
      "BM_MorvexFirstFrameInMemoryAsPlayer/iterations:9/manual_time");
  ratio_line("window_hidden, 20 windows above / one XQueryTree round trip: %.2fx (at most 3x)\n",
             "BM_WindowHidden/real_time", "BM_QueryTreeRoundTrip/real_time");
  const double damage = reporter.time_of("BM_PresentBox/0/real_time") / 1e3;
  const double whole = reporter.time_of("BM_PresentBox/1/real_time") / 1e3;
  if (!std::isnan(damage + whole)) {
    std::printf("label damage present: %.4f ms (at most 0.05 ms), whole frame %.4f ms\n", damage,
                whole);
  }
  return 0;
}
