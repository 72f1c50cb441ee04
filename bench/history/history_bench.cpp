// The history loader's work: listing a timelines folder of 1,000 finished
// games and reading every file into a history row, against reading the same
// files and parsing them whole: with our reader (the like-for-like figure),
// nlohmann::json::parse, and RapidJSON's DOM reader as it comes and with the
// checks we make. Every reader gets its files the loader's way. Rows per
// second are the items per second. After the table, our CPU times (medians
// of the repetitions) are printed as multiples of each peer's.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/json/fixtures.h"
#include "bench/ratio_reporter.h"
#include "platform/json/reader.h"
#include "platform/os/read_file.h"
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

// Every peer reads its files as the history loader does, so that the
// figures differ by parsing alone.
std::string read_whole(const fs::path& path) {
  auto text = os::read_file(path);
  return text ? std::move(*text) : std::string();
}

// Lists the folder and hands each file's text to parse, which says whether
// it read.
template <class Parse>
void list_and_parse(benchmark::State& state, Parse parse) {
  for (auto _ : state) {
    std::size_t read = 0;
    for (const fs::path& path : morvex::list_timelines(fixture_folder()))
      read += parse(read_whole(path));
    if (read != kGames) state.SkipWithError("a fixture did not read");
  }
  state.SetItemsProcessed(state.iterations() * kGames);
}

template <unsigned Flags>
bool rapidjson_dom(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse<Flags>(text.data(), text.size());
  return !doc.HasParseError();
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

void ListAndParse_Ours(benchmark::State& state) {
  list_and_parse(state, [](const std::string& text) { return json::parse(text).has_value(); });
}

void ListAndParse_Nlohmann(benchmark::State& state) {
  list_and_parse(state, [](const std::string& text) {
    return !nlohmann::json::parse(text, nullptr, false).is_discarded();
  });
}

void ListAndParse_RapidJson(benchmark::State& state) {
  list_and_parse(state, rapidjson_dom<rapidjson::kParseDefaultFlags>);
}

void ListAndParse_RapidJsonChecked(benchmark::State& state) {
  list_and_parse(
      state,
      rapidjson_dom<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag>);
}

BENCHMARK(ListAndReadRows_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ListAndParse_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ListAndParse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(ListAndParse_RapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(ListAndParse_RapidJsonChecked)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  std::printf("\n%-20s %11s %12s %14s\n", "ours", "/ nlohmann", "/ rapidjson", "/ same checks");
  for (const char* ours : {"ListAndReadRows_Ours", "ListAndParse_Ours"}) {
    double time = reporter.cpu_time_of(ours);
    if (time <= 0) continue;
    auto ratio = [&](const char* peer) {
      double theirs = reporter.cpu_time_of(std::string("ListAndParse_") + peer);
      return theirs > 0 ? time / theirs : 0;
    };
    std::printf("%-20s %11.2f %12.2f %14.2f\n",
                ours == std::string("ListAndReadRows_Ours") ? "history rows" : "parse only",
                ratio("Nlohmann"), ratio("RapidJson"), ratio("RapidJsonChecked"));
  }
  benchmark::Shutdown();
  return 0;
}
