// The history loader's work: listing a timelines folder of 1,000 finished
// games and reading every file into a history row, against reading the same
// files and parsing them with nlohmann::json::parse. Rows per second are the
// items per second.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/json/fixtures.h"
#include "src/history.h"

namespace {
namespace fs = std::filesystem;

constexpr int kGames = 1000;

// A folder of kGames timelines of about 12 KB each, written once.
const fs::path& fixture_folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / "morvex-bench-history";
    fs::remove_all(f);
    fs::create_directories(f);
    std::string text = bench::timeline_document(12 * 1024);
    for (int i = 0; i < kGames; ++i) {
      std::ofstream(f / ("game-" + std::to_string(i) + ".json"), std::ios::binary) << text;
    }
    return f;
  }();
  return folder;
}

void ListAndReadRows_Ours(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t rows = 0;
    for (const fs::path& path : morvex::list_timelines(fixture_folder())) {
      rows += morvex::read_history_entry(path).has_value();
    }
    if (rows != kGames) state.SkipWithError("a fixture did not read");
  }
  state.SetItemsProcessed(state.iterations() * kGames);
}

void ListAndParse_Nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t rows = 0;
    for (const fs::path& path : morvex::list_timelines(fixture_folder())) {
      std::ifstream in(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto doc = nlohmann::json::parse(text, nullptr, false);
      rows += !doc.is_discarded();
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kGames);
}

BENCHMARK(ListAndReadRows_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ListAndParse_Nlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
