/*
 * Times a commit against a budget in milliseconds and words the line printed when it runs over. A
 * CommitTimer raises its scratch's depth, PhaseTimers add their time to the thread's phases while
 * the depth is above 0, and finish lowers it and answers the outermost commit's figures for
 * commit_report_text. A timer with a budget therefore needs one finish call, or later commits on
 * the thread would count as nested.
 */
#include "tarn/runtime/commit/build_scratch.h"

#include <algorithm>
#include <string_view>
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
  if (!budget_ms_) return;
  start_ = BuildScratch::Clock::now();
  // Only the commit that finds depth 0 clears the phases; a nested one adds to the same sums.
  outermost_ = scratch_.depth++ == 0;
  if (outermost_) scratch_.phases = {};
}

std::optional<CommitReport> CommitTimer::finish(CommitReasons reasons,
                                                BuildScratch::Clock::time_point now) {
  if (!start_) return std::nullopt;
  --scratch_.depth;
  if (!outermost_) return std::nullopt;
  const double elapsed = millis(now - *start_);
  if (*budget_ms_ >= elapsed) return std::nullopt;
  // With a report at 0 s, over-budget commits at 0.4 s and 0.9 s only raise skipped, and one at
  // 1.2 s reports with a count of 2. A skipped commit leaves last_report alone, so a steady run of
  // slow ones still gets reported.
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

PhaseTimer::PhaseTimer(CommitPhase phase) : phase_(phase) {
  if (tls_build_scratch().depth > 0) start_ = BuildScratch::Clock::now();
}

// A timer that read no clock at its start reads none at its end either: the
// commit's text measure brackets each of its thousands of asks.
PhaseTimer::~PhaseTimer() {
  if (start_) add_phase_time(tls_build_scratch(), phase_, start_, BuildScratch::Clock::now());
}

std::string commit_report_text(const CommitReport& report) {
  const auto& p = report.phases;
  const double view = p[0];
  const double text = p[2];
  const double apply = p[3];
  std::string line = fmt::format(
      "tarn: commit took {:.1f} ms, over TARN_COMMIT_BUDGET_MS={}: view {:.1f}, layout "
      "{:.1f} (text {:.1f}), apply {:.1f} ms",
      report.elapsed_ms, report.budget_ms, view, p[1], text, apply);
  // Layout's time includes its text part, which competes on its own.
  const double layout_alone = std::max(p[1] - text, 0.0);
  // Ties go to the later test. With view 4, layout 10, text 7 and apply 5, layout alone is 3, so
  // the view leads until text's 7 beats it; apply's 5 does not, and of 20 ms elapsed text is 35%.
  std::string_view most = view > layout_alone ? "the view" : "layout";
  double largest = std::max(view, layout_alone);
  if (text >= largest) {
    most = "text";
    largest = text;
  }
  if (apply >= largest) {
    most = "apply";
    largest = apply;
  }
  // When no phase took any time, no largest part is named.
  if (largest > 0.0)
    line += fmt::format("; most in {} ({:.0f}%)", most, largest / report.elapsed_ms * 100.0);
  std::string reasons;
  for (std::size_t bit = 0; bit < kCommitReasonNames.size(); ++bit) {
    if ((report.reasons.bits() & (1u << bit)) == 0) continue;
    if (!reasons.empty()) reasons += ", ";
    reasons += kCommitReasonNames[bit];
  }
  if (!reasons.empty()) line += "; committed for " + reasons;
  if (report.skipped != 0)
    line += fmt::format(" ({} more over budget since the last line)", report.skipped);
  line += '\n';
  return line;
}

void print_commit_report(std::FILE* out, const CommitReport& report) {
  // A diagnostic that cannot be written is dropped; it never stops the UI.
  const std::string line = commit_report_text(report);
  if (std::fwrite(line.data(), 1, line.size(), out) == line.size()) std::fflush(out);
}

}  // namespace tarn
