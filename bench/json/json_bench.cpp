// Reading recorder replies and timelines: our strict reader into records
// against nlohmann::json::parse and RapidJSON's DOM reader on the same text,
// RapidJSON both as it comes and with the checks we make (valid UTF-8, exact
// doubles). The settings reply is read as the app reads it, straight into
// Settings, and also through a value first, as it was read before. After the table, our CPU time
// (the median of the repetitions) is printed as a multiple of each peer's.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "bench/json/fixtures.h"
#include "bench/ratio_reporter.h"
#include "platform/json/reader.h"
#include "src/ipc.h"
#include "src/settings.h"
#include "src/settings_reply.h"
#include "src/timeline.h"

namespace {

// By default RapidJSON does not validate the encoding of strings and converts doubles by a faster,
// slightly inexact method, so its plain figure covers less work than this one.
constexpr unsigned kSameChecks =
    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

// The text is built on the first call and the same object is returned from then on. main makes
// that first call before the benchmarks run, which keeps the building out of the timed loops.
const std::string& reply_text() {
  static const std::string text = bench::settings_reply();
  return text;
}

const std::string& timeline_text() {
  static const std::string text = bench::timeline_document(200 * 1024);
  return text;
}

// Call this after the timing loop, when the iteration count is final. The throughput is the whole
// text times that count, so a run that stopped partway through the text would still be credited
// with all of it.
void count_bytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The flags are a template parameter because Parse takes them at compile time. The document is
// made and destroyed inside the loop, so its allocations and their release are part of the time,
// as they are for the values the other benchmarks discard on each pass.
template <unsigned Flags>
void rapidjson_dom(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse<Flags>(text.data(), text.size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
  count_bytes(state, text);
}

void SettingsReply_Ours(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(morvex::read_settings_reply(reply_text()));
  count_bytes(state, reply_text());
}

// The data value is dereferenced without a test, so the settings fixture has to be one that
// reply_data accepts. Set against the value-only case below, this shows what the steps beyond
// plain parsing cost.
void SettingsReply_OursThroughValue(benchmark::State& state) {
  for (auto _ : state) {
    auto data = morvex::reply_data(reply_text());
    auto settings = morvex::parse_settings_reply(*data);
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
  rapidjson_dom<rapidjson::kParseDefaultFlags>(state, reply_text());
}

void SettingsReply_RapidJsonChecked(benchmark::State& state) {
  rapidjson_dom<kSameChecks>(state, reply_text());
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
  rapidjson_dom<rapidjson::kParseDefaultFlags>(state, timeline_text());
}

void Timeline_RapidJsonChecked(benchmark::State& state) {
  rapidjson_dom<kSameChecks>(state, timeline_text());
}

// The registered names are also lookup keys: main joins the document name, an underscore and a
// reader name, as in Timeline_RapidJson. Renaming a function here without changing the strings
// there drops its figure from the table.
BENCHMARK(SettingsReply_Ours);
BENCHMARK(SettingsReply_OursThroughValue);
BENCHMARK(SettingsReply_OursValueOnly);
BENCHMARK(SettingsReply_Nlohmann);
BENCHMARK(SettingsReply_RapidJson);
BENCHMARK(SettingsReply_RapidJsonChecked);
BENCHMARK(Timeline_Ours);
BENCHMARK(Timeline_OursValueOnly);
BENCHMARK(Timeline_Nlohmann);
BENCHMARK(Timeline_RapidJson);
BENCHMARK(Timeline_RapidJsonChecked);

}  // namespace

int main(int argc, char** argv) {
  // Both checks come before any measuring, so a fixture that our reader rejects ends the program
  // with code 1 instead of yielding the time of an early failure.
  if (!morvex::parse_timeline(timeline_text())) {
    std::fprintf(stderr, "the timeline fixture does not read\n");
    return 1;
  }
  // This tests the straight path itself, not the read_settings_reply call that is timed, so a
  // changed fixture must still be readable by that path.
  if (!morvex::read_settings_straight(reply_text())) {
    std::fprintf(stderr, "the settings reply fixture does not read straight\n");
    return 1;
  }
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  std::printf("\n%-14s %-13s %11s %12s %14s\n", "document", "ours", "/ nlohmann", "/ rapidjson",
              "/ same checks");
  for (const char* doc : {"SettingsReply", "Timeline"}) {
    auto time = [&](const char* name) {
      return reporter.cpu_time_of(std::string(doc) + "_" + name);
    };
    struct Row {
      const char* name;
      const char* label;
    };
    for (Row ours : {Row{"Ours", "into records"}, Row{"OursThroughValue", "through value"},
                     Row{"OursValueOnly", "value only"}}) {
      // Rows without a positive time are skipped. Timeline has no OursThroughValue benchmark, so
      // it gets two rows where SettingsReply gets three.
      if (time(ours.name) <= 0) continue;
      // Our time is the numerator: 300 against a peer's 600 prints 0.50, and a figure below 1
      // means ours took less. A peer without a positive time gives 0 instead of a division by
      // zero.
      auto ratio = [&](const char* peer) {
        return time(peer) > 0 ? time(ours.name) / time(peer) : 0;
      };
      std::printf("%-14s %-13s %11.2f %12.2f %14.2f\n", doc, ours.label, ratio("Nlohmann"),
                  ratio("RapidJson"), ratio("RapidJsonChecked"));
    }
  }
  benchmark::Shutdown();
  return 0;
}
