// One frame of the application on the demo data, in its parts: the update
// callback, the view callback, the view built and committed on a runtime of
// the main window's size, and the whole frame (update, then view and
// commit). The scenes are the longest lists, "many" (60 history cards) and
// "clips-many" (36 clips); the history list is no virtual list, so 100, 500
// and 1,000 cards show how a frame grows with it against the 16 ms of a
// frame, once the screen is open and as it opens, and as the wheel scrolls
// it. The review's highlights ("details"), the live recording
// ("recording-live") and the settings screen's fullest tabs ("settings",
// "daemon") are the richest fixed screens, each held to 4 ms. No outside
// program runs Morvex's callbacks, so the peer is bench/frame's frame of the
// history tree. The resident row puts 30 clips with hostile thumbnails
// (8192 × 8192 PNGs, JPEGs claiming 8192 × 8192 in a kilobyte) on the
// Clips screen and gives the process's resident size after their decodes
// as a ratio to the size before.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string_view>
#include <thread>

#include "bench/program_env.h"
#include "src/app/app_init.h"
#include "src/app/app_state.h"
#include "src/app/demo/demo.h"
#include "src/app/lists.h"
#include "src/app/process_args.h"
#include "src/app/scenes.h"
#include "src/app/update.h"
#include "src/palette.h"
#include "src/screens/app_view.h"
#include "src/screens/clips_view.h"
#include "tarn-image/image_cache.h"
#include "tarn-text/context.h"
#include "tarn/app/app_spec.h"
#include "tarn/runtime/app_view.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"
#include "testing/hostile_images.h"
#include "testing/temp_folder.h"

namespace {

using morvex::AppState;

AppState scene_state(std::string_view scene) {
  morvex::set_process_args({"morvex", "--snap=bench"});
  AppState state = morvex::app_init();
  for (const auto& s : morvex::app_scenes())
    if (s.name == scene) s.build(state);
  return state;
}

class AppRootView final : public tarn::AppView {
 public:
  explicit AppRootView(AppState& state) : state_(state) {}
  tarn::El view() override { return morvex::app_view(state_, cx_); }

 private:
  AppState& state_;
  tarn::ViewCx cx_;
};

void BM_Update(benchmark::State& bench, std::string_view scene) {
  AppState state = scene_state(scene);
  double clock = 0.0;
  for (auto _ : bench) {
    tarn::HandlerCx cx;
    clock += 1.0 / 60.0;
    benchmark::DoNotOptimize(morvex::app_update(state, clock, cx));
  }
}

void BM_View(benchmark::State& bench, std::string_view scene) {
  AppState state = scene_state(scene);
  tarn::ViewCx cx;
  for (auto _ : bench) {
    tarn::El root = morvex::app_view(state, cx);
    benchmark::DoNotOptimize(root);
  }
}

void BM_Commit(benchmark::State& bench, std::string_view scene) {
  AppState state = scene_state(scene);
  testing::use_private_font_folder();
  tarn::Runtime runtime(1200.0f, 800.0f, 1.0f, 1, tarn::TextContext::create({}, "Inter", "Inter"));
  AppRootView view(state);
  for (auto _ : bench) {
    tarn::HandlerCx cx;
    runtime.commit.force_full_build = 1;
    runtime.build_and_commit(view, cx, {});
  }
}

// Update, then the view built and committed: what one frame of the app
// costs beside paint.
void BM_Frame(benchmark::State& bench, std::string_view scene) {
  AppState state = scene_state(scene);
  testing::use_private_font_folder();
  tarn::Runtime runtime(1200.0f, 800.0f, 1.0f, 1, tarn::TextContext::create({}, "Inter", "Inter"));
  AppRootView view(state);
  double clock = 0.0;
  for (auto _ : bench) {
    tarn::HandlerCx cx;
    clock += 1.0 / 60.0;
    benchmark::DoNotOptimize(morvex::app_update(state, clock, cx));
    runtime.commit.force_full_build = 1;
    runtime.build_and_commit(view, cx, {});
  }
}

AppState history_of(std::int64_t cards) {
  AppState state = scene_state("many");
  state.history = morvex::demo_history_rows({}, 0, static_cast<std::size_t>(cards) / 2, {});
  return state;
}

// One update, view and commit of the history on `runtime`.
void history_frame(AppState& state, tarn::Runtime& runtime, AppRootView& view, double clock) {
  tarn::HandlerCx cx;
  benchmark::DoNotOptimize(morvex::app_update(state, clock, cx));
  runtime.commit.force_full_build = 1;
  runtime.build_and_commit(view, cx, {});
}

// The frame of a history of `range(0)` cards, after the first frame has
// made its nodes: a frame of the open History screen. (The first frame,
// which costs several of these at 1,000 cards, once fell inside the timed
// loop and made the row's mean of a few iterations read as the first
// frame's.)
void BM_HistoryCards(benchmark::State& bench) {
  AppState state = history_of(bench.range(0));
  testing::use_private_font_folder();
  tarn::Runtime runtime(1200.0f, 800.0f, 1.0f, 1, tarn::TextContext::create({}, "Inter", "Inter"));
  AppRootView view(state);
  double clock = 0.0;
  history_frame(state, runtime, view, clock);
  for (auto _ : bench) {
    clock += 1.0 / 60.0;
    history_frame(state, runtime, view, clock);
  }
}

// The first frame of a history of `range(0)` cards on a fresh runtime: the
// History screen as it opens. The text context goes from runtime to
// runtime, so its texts stay shaped, as they do when a window's view is
// replaced; the first iteration shapes them.
void BM_HistoryCardsFirst(benchmark::State& bench) {
  AppState state = history_of(bench.range(0));
  testing::use_private_font_folder();
  std::unique_ptr<tarn::TextContext> text = tarn::TextContext::create({}, "Inter", "Inter");
  AppRootView view(state);
  for (auto _ : bench) {
    bench.PauseTiming();
    auto runtime = std::make_unique<tarn::Runtime>(1200.0f, 800.0f, 1.0f, 1, std::move(text));
    bench.ResumeTiming();
    history_frame(state, *runtime, view, 0.0);
    bench.PauseTiming();
    text = std::move(runtime->texts.text);
    runtime.reset();
    bench.ResumeTiming();
  }
}

// A long History scrolled by the wheel halfway down its list: a notch,
// then the frames of its glide, each with its update, commit, layout and
// paint. The time is a notch's; the frames' cost is to follow what is on
// screen, the same at 100 cards as at 1,000.
void BM_HistoryScroll(benchmark::State& bench) {
  AppState state = history_of(bench.range(0));
  testing::use_private_font_folder();
  tarn::Runtime runtime(1200.0f, 800.0f, 1.0f, 1, tarn::TextContext::create({}, "Inter", "Inter"));
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(state);
  tarn::ViewCx view_cx;
  hooks.on_view = [&] { return morvex::app_view(state, view_cx); };
  hooks.on_tick = [&](double clock, tarn::HandlerCx& cx) {
    return morvex::app_update(state, clock, cx);
  };
  constexpr double kStep = 1.0 / 60.0;
  // The frames until nothing moves, the first one always.
  const auto glide = [&] {
    int frames = 1;
    while (runtime.run_frame(hooks, kStep, 0.0) && frames < 240)
      ++frames;
    return frames;
  };
  const tarn::Point over_list{600.0f, 500.0f};
  runtime.commit.dirty = 1;
  glide();
  // About 110 points a notch, against about 110 a card.
  for (std::int64_t i = 0; i < bench.range(0) / 2; i += 5) {
    tarn::host_wheel_notches(runtime, over_list, {.dy = -5.0f}, runtime.motion.clock);
    glide();
  }
  std::int64_t frames = 0;
  float notch = -1.0f;
  for (auto _ : bench) {
    tarn::host_wheel_notches(runtime, over_list, {.dy = notch}, runtime.motion.clock);
    frames += glide();
    notch = -notch;
  }
  bench.counters["frames_per_notch"] =
      static_cast<double>(frames) / static_cast<double>(bench.iterations());
  bench.counters["nodes"] = static_cast<double>(runtime.tree.nodes.size());
}

void BM_HostileThumbnailsResident(benchmark::State& bench) {
  const ::testing::TempFolder folder;
  const std::vector<uint8_t> png = ::testing::huge_png(8192, false);
  const std::vector<uint8_t> jpeg = ::testing::jpeg_claiming_8192();
  AppState state = scene_state("clips-many");
  state.clips.clear();
  for (int i = 0; i < 30; ++i) {
    morvex::ClipEntry clip;
    clip.name = "hostile-" + std::to_string(i);
    clip.thumbnail = folder.path() / (clip.name + ".jpg");
    const std::vector<uint8_t>& bytes = i % 2 == 0 ? png : jpeg;
    std::ofstream(*clip.thumbnail, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    state.clips.push_back(std::move(clip));
  }
  state.image_cache = std::make_shared<tarn::ImageCache>([] {});
  const morvex::AppPalette palette = morvex::AppPalette::make(1);
  double before = 0.0, after = 0.0, cache = 0.0;
  for (auto _ : bench) {
    before = bench::resident_mb(getpid());
    std::vector<tarn::El> overlays;
    const tarn::El view = morvex::clips_view(state, palette, overlays);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // 30 chains of 360 × 360 with their mips, 691,040 bytes each.
    while (state.image_cache->held_bytes() < 30u * 691'040 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    after = bench::resident_mb(getpid());
    cache = static_cast<double>(state.image_cache->held_bytes()) / (1 << 20);
  }
  bench.counters["resident_before_mb"] = before;
  bench.counters["resident_after_mb"] = after;
  bench.counters["ratio"] = after / before;
  bench.counters["cache_mb"] = cache;
}

BENCHMARK_CAPTURE(BM_Update, many, "many");
BENCHMARK_CAPTURE(BM_Update, clips_many, "clips-many");
BENCHMARK_CAPTURE(BM_View, many, "many");
BENCHMARK_CAPTURE(BM_View, clips_many, "clips-many");
BENCHMARK_CAPTURE(BM_Commit, many, "many")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Commit, clips_many, "clips-many")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, many, "many")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, clips_many, "clips-many")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, details, "details")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, recording_live, "recording-live")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_View, settings, "settings");
BENCHMARK_CAPTURE(BM_View, daemon, "daemon");
BENCHMARK_CAPTURE(BM_Commit, settings, "settings")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Commit, daemon, "daemon")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, settings, "settings")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, daemon, "daemon")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryCards)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryCardsFirst)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryScroll)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileThumbnailsResident)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
