// Stepping many active springs per frame. The motion store evaluates every
// lane in closed form from its last retarget; the peer is the classic
// per-frame integration of the same damped springs (semi-implicit Euler over
// plain arrays), which is what an integrating animation system pays at least.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn-motion/spring.h"
#include "tarn-motion/store/store.h"

namespace {

constexpr int kSprings = 10000;
constexpr double kFrame = 1.0 / 60.0;

// Keeps every track moving: each one is retargeted before it can settle.
void BM_StoreStepActiveSprings(benchmark::State& state) {
  const auto lanes = static_cast<std::size_t>(state.range(0));
  const int tracks = kSprings / static_cast<int>(lanes);
  tarn::MotionStore store;
  std::vector<std::uint32_t> ids;
  std::array<float, 4> start{};
  for (int i = 0; i < tracks; ++i) {
    ids.push_back(store.open_track(static_cast<tarn::NodeId>(i + 1), 1, tarn::ValueKind::Geometry,
                                   std::span<const float>(start).first(lanes)));
  }
  tarn::MotionRequest request = tarn::MotionRequest::spring(0.5f, 0.2f);
  double t = 0;
  int frame = 0;
  auto retarget_all = [&] {
    float goal = (frame / 30) % 2 == 0 ? 200.0f : -200.0f;
    std::array<float, 4> goals{goal, goal, goal, goal};
    for (int i = 0; i < tracks; ++i) {
      goals[0] = goal + static_cast<float>(i % 17);
      store.animate(ids[static_cast<std::size_t>(i)], std::span<const float>(goals).first(lanes),
                    request);
    }
  };
  retarget_all();
  for (auto _ : state) {
    t += kFrame;
    store.advance_time(t);
    benchmark::DoNotOptimize(store.step());
    if (++frame % 30 == 0) {
      state.PauseTiming();
      retarget_all();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * kSprings);
  state.counters["active_tracks"] = static_cast<double>(store.active_count());
}
BENCHMARK(BM_StoreStepActiveSprings)->Arg(1)->Arg(4);

// The whole scene step: 2,500 nodes whose frames (four lanes each) spring
// between two layouts, with their frame records.
void BM_SceneStepMovingFrames(benchmark::State& state) {
  tarn::Scene scene;
  constexpr int kNodes = kSprings / 4;
  for (int i = 0; i < kNodes; ++i) {
    tarn::MountDesc d;
    d.frame = {static_cast<float>(i % 50) * 20.0f, static_cast<float>(i / 50) * 20.0f, 18, 18};
    scene.mount(static_cast<tarn::NodeId>(i + 1), d, false, 0);
  }
  double t = 0;
  int frame = 0;
  auto relayout = [&] {
    float dx = (frame / 30) % 2 == 0 ? 100.0f : 0.0f;
    for (int i = 0; i < kNodes; ++i) {
      tarn::Rect r{static_cast<float>(i % 50) * 20.0f + dx, static_cast<float>(i / 50) * 20.0f, 18,
                   18};
      scene.layout_pass(static_cast<tarn::NodeId>(i + 1), r, tarn::LayoutMotion::remount());
    }
  };
  relayout();
  for (auto _ : state) {
    t += kFrame;
    scene.advance_time(t);
    benchmark::DoNotOptimize(scene.step().records.size());
    if (++frame % 30 == 0) {
      state.PauseTiming();
      relayout();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * kSprings);
}
BENCHMARK(BM_SceneStepMovingFrames);

// Peer: integrating the same springs frame by frame.
void BM_PeerEulerIntegration(benchmark::State& state) {
  std::vector<float> x(kSprings, 0.0f), v(kSprings, 0.0f), goal(kSprings, 200.0f);
  tarn::SpringParams p = tarn::spring_params(0.5f, 0.2f);
  const float k = p.omega0 * p.omega0;
  const float c = 2.0f * p.zeta * p.omega0;
  const auto dt = static_cast<float>(kFrame);
  for (auto _ : state) {
    for (int i = 0; i < kSprings; ++i) {
      float a = -k * (x[i] - goal[i]) - c * v[i];
      v[i] += a * dt;
      x[i] += v[i] * dt;
    }
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * kSprings);
}
BENCHMARK(BM_PeerEulerIntegration);

// Peer: the closed form evaluated directly per spring, without a store.
void BM_PeerDirectSpringSample(benchmark::State& state) {
  std::vector<float> out(kSprings);
  float t = 0;
  for (auto _ : state) {
    t += static_cast<float>(kFrame);
    if (t > 0.5f) t = 0;
    for (int i = 0; i < kSprings; ++i) {
      out[i] =
          tarn::spring_sample(0.5f, 0.2f, 0.0f, 0.0f, 200.0f + static_cast<float>(i % 17), t)[0];
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSprings);
}
BENCHMARK(BM_PeerDirectSpringSample);

}  // namespace

BENCHMARK_MAIN();
