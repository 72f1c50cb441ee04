// Spelling as a field's paint asks for it: a text whose ranges are cached
// (the frame after the worker answered), against hashing the text once,
// the least a cache lookup keyed by the text can cost; and a text of 200
// words none has seen (post, the worker's batch through Enchant, the wake,
// taking the answer in), against Enchant checking the same words in a loop.
// Both sides use the system's en_US hunspell dictionary.
#include <benchmark/benchmark.h>
#include <enchant.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench/ratio_reporter.h"
#include "tarn-spell/spelling_languages.h"
#include "tarn-spell/spelling_service.h"

namespace {

constexpr int kColdWords = 200;

// A prose text of about 2,000 bytes with a misspelt word in every line.
std::string cached_text() {
  std::string text;
  while (text.size() < 2000)
    text += "the player recorded a ranked game and cut a clip of the best recordign play\n";
  return text.substr(0, 2000);
}

// Asks until the worker's answer is in: `want` ranges, or 10 s.
bool answered(const std::string& text, std::size_t want) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (tarn::spelling_ranges(text)->size() >= want) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return false;
}

// 200 words no run has checked yet, each misspelt, so every one comes back
// as a range.
std::string cold_words(std::uint64_t round) {
  std::string text;
  for (int n = 0; n < kColdWords; ++n) {
    if (n > 0) text += ' ';
    text += "zq" + std::to_string(round) + "x" + std::to_string(n);
  }
  return text;
}

void BM_CachedSpellingRanges(benchmark::State& state) {
  const std::string text = cached_text();
  if (!answered(text, 1)) state.SkipWithError("no en_US dictionary answered");
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::spelling_ranges(text));
}
BENCHMARK(BM_CachedSpellingRanges);

void BM_HashTextOnce(benchmark::State& state) {
  const std::string text = cached_text();
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::spell_text_hash(text));
}
BENCHMARK(BM_HashTextOnce);

// As a window waits for the worker: asleep until the wake, then one
// take-in.
struct ColdWake {
  std::mutex lock;
  std::condition_variable woken;
  bool done = false;
};

void BM_Cold200Words(benchmark::State& state) {
  static std::uint64_t round = 0;
  ColdWake cold;
  const auto target = std::make_shared<tarn::WakeTarget>([&cold] {
    const std::lock_guard hold(cold.lock);
    cold.done = true;
    cold.woken.notify_one();
  });
  for (auto _ : state) {
    state.PauseTiming();
    const std::string text = cold_words(++round);
    cold.done = false;
    (void)target->take_pending();
    state.ResumeTiming();
    (void)tarn::spelling_ranges(text, target);
    std::unique_lock hold(cold.lock);
    if (!cold.woken.wait_for(hold, std::chrono::seconds(10), [&] { return cold.done; }))
      state.SkipWithError("the worker did not answer");
    hold.unlock();
    if (tarn::spelling_ranges(text)->size() != kColdWords)
      state.SkipWithError("the answer came in short");
  }
}
BENCHMARK(BM_Cold200Words)->Unit(benchmark::kMicrosecond);

void BM_EnchantCheck200Words(benchmark::State& state) {
  EnchantBroker* broker = enchant_broker_init();
  enchant_broker_set_ordering(broker, "*", "hunspell");
  EnchantDict* dict = enchant_broker_request_dict(broker, "en_US");
  if (dict == nullptr) {
    state.SkipWithError("no en_US dictionary");
    enchant_broker_free(broker);
    return;
  }
  static std::uint64_t round = 1'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string text = cold_words(++round);
    state.ResumeTiming();
    std::size_t start = 0;
    int misspelt = 0;
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      misspelt +=
          enchant_dict_check(dict, text.data() + start, static_cast<ssize_t>(end - start)) != 0;
      start = end + 1;
    }
    benchmark::DoNotOptimize(misspelt);
  }
  enchant_broker_free_dict(broker, dict);
  enchant_broker_free(broker);
}
BENCHMARK(BM_EnchantCheck200Words)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  tarn::set_spelling_languages({"en-US"});
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("cached ranges / hashing once: %.2f (goal <= 1.5)\n",
              reporter.time_of("BM_CachedSpellingRanges") / reporter.time_of("BM_HashTextOnce"));
  std::printf("cold 200 words / Enchant in a loop: %.2f (goal <= 1.3)\n",
              reporter.time_of("BM_Cold200Words") / reporter.time_of("BM_EnchantCheck200Words"));
  benchmark::Shutdown();
  return 0;
}
