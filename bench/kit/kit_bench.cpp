// The kit's per-frame costs: a view that places kit widgets builds a theme
// every frame, and an open select builds a row per option. No outside peer
// builds these elements; the figures stand against the frame budget.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tarn-kit/select.h"
#include "tarn-kit/theme.h"

namespace {

void BM_KitTheme(benchmark::State& state) {
  for (auto _ : state) {
    tarn::kit::KitTheme theme = tarn::kit::kit_theme(true);
    benchmark::DoNotOptimize(theme);
  }
}
BENCHMARK(BM_KitTheme);

void BM_OpenSelectOfFiftyOptions(benchmark::State& state) {
  const tarn::kit::KitTheme theme = tarn::kit::kit_theme(true);
  std::vector<std::string> labels;
  for (int i = 0; i < 50; ++i)
    labels.push_back("Option " + std::to_string(i));
  for (auto _ : state) {
    tarn::kit::SelectSpec spec("encoder", labels);
    spec.open = true;
    spec = std::move(spec).value("Option 7");
    std::vector<tarn::El> overlays;
    tarn::El trigger = tarn::kit::kit_select(std::move(spec), theme, overlays);
    benchmark::DoNotOptimize(trigger);
    benchmark::DoNotOptimize(overlays);
  }
}
BENCHMARK(BM_OpenSelectOfFiftyOptions);

}  // namespace

BENCHMARK_MAIN();
