// Reading recorder replies and timelines: our strict reader into records
// against nlohmann::json::parse and RapidJSON's DOM reader on the same text.
// After the table, each peer's time is printed as a multiple of ours.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>

#include "bench/json/fixtures.h"
#include "bench/ratio_reporter.h"
#include "platform/json/reader.h"
#include "src/ipc_response.h"
#include "src/settings.h"
#include "src/timeline.h"

namespace {

const std::string& reply_text() {
  static const std::string text = bench::settings_reply();
  return text;
}

const std::string& timeline_text() {
  static const std::string text = bench::timeline_document(200 * 1024);
  return text;
}

void count_bytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void SettingsReply_Ours(benchmark::State& state) {
  for (auto _ : state) {
    auto reply = morvex::parse_ipc_response(reply_text());
    auto settings = morvex::parse_settings_reply(*reply->data);
    benchmark::DoNotOptimize(settings);
  }
  count_bytes(state, reply_text());
}

void SettingsReply_OursValueOnly(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(json::parse(reply_text()));
  count_bytes(state, reply_text());
}

void SettingsReply_Nlohmann(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(reply_text()));
  count_bytes(state, reply_text());
}

void SettingsReply_RapidJson(benchmark::State& state) {
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(reply_text().data(), reply_text().size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
  count_bytes(state, reply_text());
}

void Timeline_Ours(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(morvex::parse_timeline(timeline_text()));
  count_bytes(state, timeline_text());
}

void Timeline_OursValueOnly(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(json::parse(timeline_text()));
  count_bytes(state, timeline_text());
}

void Timeline_Nlohmann(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(timeline_text()));
  count_bytes(state, timeline_text());
}

void Timeline_RapidJson(benchmark::State& state) {
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(timeline_text().data(), timeline_text().size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
  count_bytes(state, timeline_text());
}

BENCHMARK(SettingsReply_Ours);
BENCHMARK(SettingsReply_OursValueOnly);
BENCHMARK(SettingsReply_Nlohmann);
BENCHMARK(SettingsReply_RapidJson);
BENCHMARK(Timeline_Ours);
BENCHMARK(Timeline_OursValueOnly);
BENCHMARK(Timeline_Nlohmann);
BENCHMARK(Timeline_RapidJson);

}  // namespace

int main(int argc, char** argv) {
  if (!morvex::parse_timeline(timeline_text())) {
    std::fprintf(stderr, "the timeline fixture does not read\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* doc : {"SettingsReply", "Timeline"}) {
    double ours = reporter.times[std::string(doc) + "_Ours"];
    if (ours <= 0) continue;
    for (const char* peer : {"OursValueOnly", "Nlohmann", "RapidJson"}) {
      double theirs = reporter.times[std::string(doc) + "_" + peer];
      if (theirs > 0) std::printf("%s: %s takes %.2fx our time\n", doc, peer, theirs / ours);
    }
  }
  benchmark::Shutdown();
  return 0;
}
