/*
 * Keeps one process-wide record of how far a quit has come, and answers each event with the steps
 * its caller still has to carry out. quit_sequence_advance runs the event through quit_transition,
 * which touches no shared state, and stores the outcome under a mutex. The event that starts a
 * quit also starts a detached watchdog thread, which prints quit_report at intervals and ends the
 * process if that same quit is still under way after ten seconds. quit_end is the regular way out:
 * it takes the status left by set_quit_status and leaves through _exit.
 */
#include "tarn/window/quit_sequence.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/thread_name.h"
#include "base/thread_priority.h"
#include "tarn-core/trace.h"
#include "tarn/render/loop_pixel_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with && above, because a preprocessor without __has_feature could not
// parse the call.
#define TARN_LEAK_CHECK 1
#endif
#endif
#ifdef TARN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace tarn {

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kReportEvery = std::chrono::seconds(3);
constexpr auto kStuckAfter = std::chrono::seconds(10);
constexpr int kStuckStatus = 3;
// A frame drawn through its damage differed from the same frame drawn
// whole (TARN_LOOP_CHECK=2).
constexpr int kLoopCheckStatus = 3;

struct QuitRun {
  std::mutex mutex;
  QuitRecord record;
};

// Built on first use, which the language makes thread-safe. The record is read and written only
// with the mutex held.
QuitRun& sequence() {
  static QuitRun s;
  return s;
}

// Set once the process is on its way out through quit_end, so that a slow
// leak check there is not taken for a stuck quit.
std::atomic<bool> quit_ending{false};
std::atomic<int> quit_status{0};
// How many quits started; each watchdog watches the one that started it.
std::atomic<std::uint64_t> quit_starts{0};

// A quit that ended, was called off, or was followed by a newer one is
// not this watchdog's to end.
bool quit_stuck(std::uint64_t watched) {
  const QuitPhaseKind kind = quit_phase().kind;
  const bool under_way = kind == QuitPhaseKind::Quitting || kind == QuitPhaseKind::Exiting;
  return under_way && !quit_ending.load() && quit_starts.load() == watched;
}

// The hooks come first, so a caller that works through the list in order runs them before it ends
// the loop.
std::vector<QuitStep> quit_steps(QuitEvent event) {
  std::vector<QuitStep> steps{QuitStep::RunQuitHooks};
  if (event.exit) steps.push_back(QuitStep::ExitLoop);
  return steps;
}

QuitTransition from_running(QuitRecord record, QuitEvent event) {
  switch (event.kind) {
    case QuitEventKind::Quit:
      // The relaunch wish comes from the event alone, so one left in the record by a cancelled
      // quit does not carry over. This is the only transition with starts set, so a further
      // request during the quit adds no second watchdog.
      return {{{QuitPhaseKind::Quitting, false}, event.relaunch}, quit_steps(event), true};
    case QuitEventKind::Ended:
      return {{{QuitPhaseKind::Ended, false}, record.relaunch}, {}, false};
    default:
      return {record, {}, false};
  }
}

QuitTransition from_quitting(QuitRecord record, QuitEvent event) {
  const bool hooks_done = record.phase.hooks_done;
  switch (event.kind) {
    case QuitEventKind::Quit: {
      // The wish only accumulates: after one request with relaunch, a later one without it does
      // not take it back.
      record.relaunch = record.relaunch || event.relaunch;
      // Once the hooks ran a further quit only asks for the exit.
      if (!hooks_done) return {record, quit_steps(event), false};
      if (event.exit) return {record, {QuitStep::ExitLoop}, false};
      return {record, {}, false};
    }
    case QuitEventKind::HooksDone:
      return {{{QuitPhaseKind::Quitting, true}, record.relaunch}, {}, false};
    case QuitEventKind::ExitRequested:
      return {{{QuitPhaseKind::Exiting, false}, record.relaunch}, {}, false};
    case QuitEventKind::Cancelled:
      // Back in Running, the next Quit event counts as a new start, with its own number and
      // watchdog.
      return {{{QuitPhaseKind::Running, false}, record.relaunch}, {}, false};
    case QuitEventKind::Ended: {
      std::vector<QuitStep> steps;
      if (record.relaunch) steps.push_back(QuitStep::Relaunch);
      return {{{QuitPhaseKind::Ended, false}, record.relaunch}, std::move(steps), false};
    }
  }
  return {record, {}, false};
}

// The count goes up before the thread exists, because the watchdog reads it as the number of the
// quit it watches. If quit 1 is cancelled and quit 2 starts, the first watchdog holds 1, finds 2
// and leaves the process alone. The start time is also taken here, so a thread that is slow to
// start does not push the deadlines back.
void start_watchdog() {
  ++quit_starts;
  const Clock::time_point started = Clock::now();
  try {
    std::thread([started] {
      base::set_thread_name("tarn-quit-watch");
      quit_watchdog(started);
    }).detach();
  } catch (const std::system_error&) {
    // A quit without its watchdog still quits.
  }
}

long long ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

QuitTransition quit_transition(QuitRecord record, QuitEvent event) {
  switch (record.phase.kind) {
    case QuitPhaseKind::Running:
      return from_running(record, event);
    case QuitPhaseKind::Quitting:
      return from_quitting(record, event);
    case QuitPhaseKind::Exiting:
      if (event.kind == QuitEventKind::Ended) record.phase = {QuitPhaseKind::Ended, false};
      return {record, {}, false};
    // Ended is final: whatever arrives, the record stays as it is and no step is asked for.
    case QuitPhaseKind::Ended:
      return {record, {}, false};
  }
  return {record, {}, false};
}

std::vector<QuitStep> quit_sequence_advance(QuitEvent event) {
  QuitTransition transition;
  {
    QuitRun& s = sequence();
    // Reading, deciding and storing happen under one lock, so two threads that quit at once cannot
    // both find Running and both start the quit. The lock is gone before the watchdog starts and
    // before the caller runs its steps, which may therefore call quit_phase; the mutex is not
    // recursive.
    const std::lock_guard lock(s.mutex);
    transition = quit_transition(s.record, event);
    s.record = transition.next;
  }
  if (transition.starts) {
    trace_mark("quit.start");
    start_watchdog();
  }
  // A member of a local is not moved implicitly; without std::move the list would be copied.
  return std::move(transition.steps);
}

QuitPhase quit_phase() {
  QuitRun& s = sequence();
  const std::lock_guard lock(s.mutex);
  return s.record.phase;
}

bool quit_phase_is_running() {
  return quit_phase().kind == QuitPhaseKind::Running;
}

namespace {

struct ThreadEntry {
  pid_t tid = 0;
  std::string name;
};

// Each directory under /proc/self/task is one thread, named by its id. With the error_code
// overload, a directory that cannot be opened gives an empty list. A thread that ends before its
// comm is read keeps an empty name.
std::vector<ThreadEntry> process_threads() {
  std::vector<ThreadEntry> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    ThreadEntry entry;
    const std::string id = task.path().filename().string();
    (void)std::from_chars(id.data(), id.data() + id.size(), entry.tid);
    std::getline(std::ifstream(task.path() / "comm"), entry.name);
    threads.push_back(std::move(entry));
  }
  return threads;
}

std::string_view priority_name(base::ThreadPriority priority) {
  return priority == base::ThreadPriority::BelowNormal ? "below normal" : "normal";
}

}  // namespace

std::string describe_thread_list(std::span<const ThreadDescription> threads) {
  std::vector<std::pair<ThreadDescription, int>> seen;
  for (ThreadDescription thread : threads) {
    if (thread.name.empty()) thread.name = "?";
    // A linear search keeps the groups in order of first appearance. Name and priority must both
    // match, so two threads of one name at different priorities stay separate entries.
    auto found = std::ranges::find_if(seen, [&](const auto& group) {
      return group.first.name == thread.name && group.first.priority == thread.priority;
    });
    if (found == seen.end()) {
      seen.emplace_back(std::move(thread), 1);
    } else {
      ++found->second;
    }
  }
  std::string report;
  for (const auto& [thread, count] : seen) {
    if (!report.empty()) report += ", ";
    report += fmt::format("{} ({})", thread.name, priority_name(thread.priority));
    if (count > 1) report += fmt::format(" x{}", count);
  }
  return report;
}

std::string describe_threads() {
  std::vector<ThreadDescription> threads;
  for (ThreadEntry& entry : process_threads())
    threads.push_back({std::move(entry.name), base::thread_priority(entry.tid)});
  return describe_thread_list(threads);
}

std::size_t raise_named_thread_priorities() {
  std::size_t raised = 0;
  for (const ThreadEntry& entry : process_threads()) {
    // Unnamed entries are passed over, which also covers threads that ended while the list was
    // being read.
    if (entry.name.empty() || base::thread_priority(entry.tid) != base::ThreadPriority::BelowNormal)
      continue;
    if (base::set_thread_priority(entry.tid, base::ThreadPriority::Normal)) ++raised;
  }
  return raised;
}

std::string quit_report() {
  std::string step = "no step";
  const std::vector<TraceMark> marks = trace_marks_snapshot();
  if (!marks.empty()) {
    // The age runs from the newest mark to now, so a step that hangs shows a growing number from
    // one report to the next.
    step = fmt::format("last step {}, {} ms ago", marks.back().name,
                       ms_between(marks.back().at, Clock::now()));
  }
  return step + "; threads: " + describe_threads();
}

void quit_watchdog(Clock::time_point quit_started) {
  const std::uint64_t watched = quit_starts.load();
  const Clock::time_point stuck_at = quit_started + kStuckAfter;
  Clock::time_point next_report = quit_started + kReportEvery;
  bool stuck_checked = false;
  for (;;) {
    // Reports fall due 3, 6 and 9 s after the start. The next would be at 12 s, so the stuck check
    // at 10 s comes first and the loop sleeps until then. The check is made once and leaves
    // next_report alone, so if the process lives on, the following line comes at 12 s.
    const bool check_stuck = !stuck_checked && stuck_at <= next_report;
    std::this_thread::sleep_until(check_stuck ? stuck_at : next_report);
    const std::string line = fmt::format("tarn: still quitting {} ms after the quit started: {}\n",
                                         ms_between(quit_started, Clock::now()), quit_report());
    std::fputs(line.c_str(), stderr);
    if (!check_stuck) {
      next_report += kReportEvery;
      continue;
    }
    stuck_checked = true;
    if (quit_stuck(watched)) {
      std::fputs("tarn: the quit is stuck; ending the process\n", stderr);
      // _exit does not flush the stdio streams, so buffered output has to be written out before
      // it.
      std::fflush(nullptr);
      _exit(kStuckStatus);
    }
  }
}

void set_quit_status(int status) {
  quit_status = status;
}

void quit_end() {
  quit_ending = true;
  // A thread lowered for background work must not hold the end back.
  (void)raise_named_thread_priorities();
  trace_mark("quit.end");
  std::fflush(nullptr);
#ifdef TARN_LEAK_CHECK
  // Ending with _exit skips the sanitizer's own check at exit.
  __lsan_do_leak_check();
#endif
  // Worker threads may still run: the process ends without destructors.
  const int status = quit_status.load();
  // The pixel check only replaces a status of 0: with a failed check, 0 becomes 3, while a status
  // of 1 stays 1.
  _exit(status == 0 && loop_pixel_check_failed() ? kLoopCheckStatus : status);
}

}  // namespace tarn
