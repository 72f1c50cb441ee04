/*
 * Times commits on a BuildScratch and produces a report when the outermost one runs past its
 * budget. The CommitTimer constructor raises the scratch's depth and clears the phase sums at
 * depth 0, add_phase_time then adds milliseconds to them, and finish lowers the depth and copies
 * the sums out. Nested commits thus add to the outer commit's sums and report nothing themselves.
 */
#include "tarn/runtime/build_scratch.h"

#include <utility>

#include <fmt/format.h>

namespace tarn {
namespace {

double millis(BuildScratch::Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

BuildScratch& tls_build_scratch() {
  thread_local BuildScratch scratch;
  return scratch;
}

CommitTimer::CommitTimer(BuildScratch& scratch, std::optional<double> budget_ms)
    : scratch_(scratch), budget_ms_(budget_ms) {
  // Without a budget `start_` stays empty, which finish reads as a timer that did not touch the
  // depth.
  if (!budget_ms_) return;
  start_ = BuildScratch::Clock::now();
  outermost_ = scratch_.depth++ == 0;
  if (outermost_) scratch_.phases = {};
}

std::optional<CommitReport> CommitTimer::finish(std::uint16_t reasons,
                                                BuildScratch::Clock::time_point now) {
  if (!start_) return std::nullopt;
  // The depth drops before the other early returns, or the next commit would count as nested.
  --scratch_.depth;
  if (!outermost_) return std::nullopt;
  const double elapsed = millis(now - *start_);
  if (*budget_ms_ >= elapsed) return std::nullopt;
  // Within a second of the last report a slow commit is only counted; the next report carries that
  // count and resets it.
  if (scratch_.last_report && now - *scratch_.last_report < std::chrono::seconds(1)) {
    ++scratch_.skipped;
    return std::nullopt;
  }
  scratch_.last_report = now;
  return CommitReport{scratch_.phases, elapsed, *budget_ms_, reasons,
                      std::exchange(scratch_.skipped, 0)};
}

void add_phase_time(BuildScratch& scratch, CommitPhase phase,
                    std::optional<BuildScratch::Clock::time_point> start,
                    BuildScratch::Clock::time_point now) {
  if (!start) return;
  scratch.phases[static_cast<std::size_t>(phase)] += millis(now - *start);
}

std::string commit_report_text(const CommitReport& report) {
  const auto& p = report.phases;
  // The layout sum includes the text time, so it is taken out: sums of 5.0 and 2.0 print as layout
  // 3.0, text 2.0.
  return fmt::format(
      "tarn: commit took {:.1f} ms (budget {:.1f} ms): view {:.1f}, layout {:.1f}, text {:.1f}, "
      "apply {:.1f}; reasons {:#06x}; {} skipped",
      report.elapsed_ms, report.budget_ms, p[0], p[1] - p[2], p[2], p[3], report.reasons,
      report.skipped);
}

}  // namespace tarn
