// A CPU-first history window (1200 × 800) handing over to the GPU on Xvfb
// and lavapipe, through the real event loop: the longest main-thread turn
// from the adoption of the started GPU to the commit that shows its frame,
// against one CPU-first step of the same frame (its view rebuilt,
// committed, laid out and painted into the display list, which the CPU
// painter then draws and copies as far as it changed), forced while the
// GPU starts. The start thread's pipelines would show in those turns as a
// hundredfold one.
// A program of its own: its windows must start on the CPU, which the
// environment decides once per process, and GPU-first windows would not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bench/history_tree.h"
#include "bench/ratio_reporter.h"
#include "bench/window/history_hooks.h"
#include "platform/wsys/sdl.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/watched_host.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/handover.h"
#include "tarn/window/run_on_runtime.h"
#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A session gives up when the commit has not come by then.
constexpr auto kSessionLimit = 120s;

// What one window's life from its first frame to the GPU's commit showed.
struct HandOverTurns {
  // The longest turn from the adoption's to the commit's, both included.
  double longest_hand_over = 0.0;
  int hand_over_turns = 0;
  // The CPU-first steps forced while the GPU started, each a whole
  // runtime frame with its paint and copy.
  std::vector<double> cpu_steps;
  std::optional<std::string> failure;
};

enum class Phase : std::uint8_t { CpuBoot, HandingOver, Committed };

Phase phase_of(const tarn::AppHost& host) {
  const tarn::FrameMode* mode = host.frame_mode();
  if (mode == nullptr || std::holds_alternative<tarn::frame_mode::CpuBoot>(*mode))
    return Phase::CpuBoot;
  if (std::holds_alternative<tarn::frame_mode::HandingOver>(*mode)) return Phase::HandingOver;
  return Phase::Committed;
}

// The window's application and its watch over each loop turn; it lives
// through the loop's run.
struct HandOverWatch {
  HandOverWatch(HandOverTurns& turns, bool force_cpu_steps)
      : turns(turns), force_cpu_steps(force_cpu_steps) {}

  std::unique_ptr<tarn::WindowHost> build(tarn::WindowBuildContext& context) {
    tarn::WindowSpec spec;
    spec.title = "bench hand-over";
    spec.size = {1200.0f, 800.0f};
    spec.keep_alive_when_closed = true;
    handle = spec.handle;
    auto watched = std::make_unique<tarn::testing::WatchedHost>(
        tarn::open_window(std::move(spec), bench::history_hooks(app), context.sender, context.slot));
    tarn::AppHost& host = *watched->host;
    watched->before_turn = [this, &host](wsys::EventLoop&) {
      turn_start = Clock::now();
      phase_before = phase_of(host);
      frames_before = host.counters().frames;
    };
    watched->after_turn = [this, &host](wsys::EventLoop& loop) { end_turn(host, loop); };
    // The commit is the answer to the GPU's end of the hand-over frame:
    // the turn counts up to it, not the GPU's frames that follow in it.
    watched->on_user_event = [this, &host](tarn::HostEventKind kind) {
      if (kind != tarn::HostEventKind::GpuStarted || committed || phase_of(host) != Phase::Committed)
        return;
      committed = true;
      count_hand_over_turn(std::chrono::duration<double>(Clock::now() - turn_start).count());
    };
    return watched;
  }

  void end_turn(tarn::AppHost& host, wsys::EventLoop& loop) {
    const double took = std::chrono::duration<double>(Clock::now() - turn_start).count();
    const Phase phase = phase_of(host);
    if (closing) return;
    const bool handing_over =
        phase_before != Phase::Committed && (phase_before != Phase::CpuBoot || phase != Phase::CpuBoot);
    if (handing_over) {
      // A commit the GPU's wake made was counted up to it.
      if (!committed) count_hand_over_turn(took);
    } else if (cpu_step_forced && host.counters().frames > frames_before) {
      turns.cpu_steps.push_back(took);
      cpu_step_forced = false;
    }
    if (phase == Phase::Committed) return close();
    if (Clock::now() - opened > kSessionLimit) {
      turns.failure = "the GPU did not take the window over within two minutes";
      return close();
    }
    // While the GPU starts, the CPU draws the frame whole again.
    if (force_cpu_steps && phase == Phase::CpuBoot && host.counters().frames > 0 &&
        !cpu_step_forced) {
      tarn::run_on_runtime(host.hooks(),
                           [](tarn::Runtime& rt, tarn::AppHooks&) { rt.commit.dirty = 1; });
      host.request_window_redraw(loop);
      cpu_step_forced = true;
    }
  }

  void count_hand_over_turn(double took) {
    turns.longest_hand_over = std::max(turns.longest_hand_over, took);
    ++turns.hand_over_turns;
  }

  void close() {
    closing = true;
    handle.post(tarn::WindowRequest::Close);
  }

  HandOverTurns& turns;
  // Left out of the hand-over's own sessions: a step forced just before
  // the adoption would be served in the adoption's turn.
  bool force_cpu_steps = false;
  bench::HistoryApp app;
  tarn::WindowHandle handle;
  Clock::time_point opened = Clock::now();
  Clock::time_point turn_start;
  Phase phase_before = Phase::CpuBoot;
  std::uint64_t frames_before = 0;
  bool cpu_step_forced = false;
  bool committed = false;
  bool closing = false;
};

struct HandOverDecl final : tarn::WindowDecl {
  explicit HandOverDecl(HandOverWatch& watch) : watch(watch) {}
  std::string key() const override { return "main"; }
  std::unique_ptr<tarn::WindowHost> build_host(tarn::DevOptions,
                                               tarn::WindowBuildContext& context) override {
    return watch.build(context);
  }
  HandOverWatch& watch;
};

HandOverTurns run_hand_over_session(bool force_cpu_steps) {
  HandOverTurns turns;
  HandOverWatch watch(turns, force_cpu_steps);
  auto loop = wsys::make_sdl_loop();
  if (!loop) {
    turns.failure = loop.error();
    return turns;
  }
  const auto builder = [&](const tarn::MonitorList&) {
    std::vector<std::unique_ptr<tarn::WindowDecl>> decls;
    decls.push_back(std::make_unique<HandOverDecl>(watch));
    return decls;
  };
  if (auto ran = tarn::run_event_loop_on(**loop, builder, {}, [] {}); !ran)
    turns.failure = ran.error();
  return turns;
}

void BM_HandOverLongestTurn(benchmark::State& state) {
  int turns_counted = 0;
  for (auto _ : state) {
    const HandOverTurns turns = run_hand_over_session(false);
    if (turns.failure) {
      state.SkipWithError(turns.failure->c_str());
      return;
    }
    state.SetIterationTime(turns.longest_hand_over);
    turns_counted += turns.hand_over_turns;
  }
  state.counters["turns"] =
      benchmark::Counter(static_cast<double>(turns_counted), benchmark::Counter::kAvgIterations);
}

void BM_CpuFirstStep(benchmark::State& state) {
  int steps = 0;
  for (auto _ : state) {
    const HandOverTurns turns = run_hand_over_session(true);
    if (turns.failure || turns.cpu_steps.empty()) {
      state.SkipWithError(turns.failure ? turns.failure->c_str() : "no CPU-first step was drawn");
      return;
    }
    double sum = 0.0;
    for (const double step : turns.cpu_steps)
      sum += step;
    state.SetIterationTime(sum / static_cast<double>(turns.cpu_steps.size()));
    steps += static_cast<int>(turns.cpu_steps.size());
  }
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_HandOverLongestTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CpuFirstStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  auto server = testing::Xvfb::start();
  if (!server) {
    std::fprintf(stderr, "bench_window_handover: %s\n", server.error().c_str());
    return 1;
  }
  setenv("DISPLAY", (*server)->display().c_str(), 1);
  setenv("TARN_GPU_ADAPTER", "llvmpipe", 1);
  unsetenv("TARN_CPU_FIRST");
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  const double ratio =
      reporter.time_of("BM_HandOverLongestTurn/iterations:2/manual_time") /
      reporter.time_of("BM_CpuFirstStep/iterations:2/manual_time");
  if (std::isfinite(ratio) && ratio > 0)
    std::printf("longest hand-over turn / one CPU-first step: %.2fx (at most 2x)\n", ratio);
  return 0;
}
