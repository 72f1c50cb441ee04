#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tarn/runtime/tooling/interaction/commit_reason.h"

namespace tarn {

enum class CommitPhase : std::uint8_t { View = 0, Layout = 1, Text = 2, Apply = 3 };

// One thread's timings of the build-and-commit under a commit budget. Text
// measuring runs inside layout, so layout's time includes it.
struct BuildScratch {
  using Clock = std::chrono::steady_clock;

  std::int32_t depth = 0;
  std::array<double, 4> phases{};  // milliseconds
  std::optional<Clock::time_point> last_report;
  std::uint32_t skipped = 0;
};

[[nodiscard]] BuildScratch& tls_build_scratch();

// What an over-budget outermost commit reports.
struct CommitReport {
  std::array<double, 4> phases{};
  double elapsed_ms = 0.0;
  double budget_ms = 0.0;
  CommitReasons reasons;
  std::uint32_t skipped = 0;
};

// Brackets one build-and-commit. Without a budget it reads no clock and
// keeps no count.
class CommitTimer {
 public:
  CommitTimer(BuildScratch& scratch, std::optional<double> budget_ms);
  CommitTimer(const CommitTimer&) = delete;
  CommitTimer& operator=(const CommitTimer&) = delete;

  // Ends the commit; answers the report to print, if any (at most one a
  // second, the ones between counted as skipped).
  std::optional<CommitReport> finish(CommitReasons reasons, BuildScratch::Clock::time_point now);
  [[nodiscard]] std::optional<BuildScratch::Clock::time_point> start() const { return start_; }

 private:
  BuildScratch& scratch_;
  std::optional<double> budget_ms_;
  std::optional<BuildScratch::Clock::time_point> start_;
  bool outermost_ = false;
};

// Adds the time since `start` to a phase; a timer never started adds
// nothing.
void add_phase_time(BuildScratch& scratch, CommitPhase phase,
                    std::optional<BuildScratch::Clock::time_point> start,
                    BuildScratch::Clock::time_point now);

// The over-budget line, with its line break.
// Times one phase of the commit under way on this thread into its scratch;
// outside a timed commit it reads no clock.
class PhaseTimer {
 public:
  explicit PhaseTimer(CommitPhase phase);
  ~PhaseTimer();
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  CommitPhase phase_;
  std::optional<BuildScratch::Clock::time_point> start_;
};

[[nodiscard]] std::string commit_report_text(const CommitReport& report);
void print_commit_report(std::FILE* out, const CommitReport& report);

}  // namespace tarn
