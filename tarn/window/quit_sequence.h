#pragma once

// The process-wide order of a quit. Every way a quit starts (the last
// window closing, a quit the application asks for, the session ending, the
// loop exiting) reports its events here, and carries out the steps each
// event still needs; the quit hooks run once per quit and a relaunch asked
// by any request of the quit happens when it ends.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/thread_priority.h"

namespace tarn {

enum class QuitPhaseKind : std::uint8_t { Running, Quitting, Exiting, Ended };

struct QuitPhase {
  QuitPhaseKind kind = QuitPhaseKind::Running;
  // While quitting: whether the quit hooks have run.
  bool hooks_done = false;
  bool operator==(const QuitPhase&) const = default;
};

enum class QuitEventKind : std::uint8_t { Quit, HooksDone, ExitRequested, Cancelled, Ended };

struct QuitEvent {
  QuitEventKind kind = QuitEventKind::Quit;
  // A quit: whether the event loop is to end, and whether the application
  // starts again once the quit is over.
  bool exit = false;
  bool relaunch = false;
};

enum class QuitStep : std::uint8_t { RunQuitHooks = 0, ExitLoop = 1, Relaunch = 2 };

struct QuitRecord {
  QuitPhase phase;
  bool relaunch = false;
  bool operator==(const QuitRecord&) const = default;
};

struct QuitTransition {
  QuitRecord next;
  std::vector<QuitStep> steps;
  // The quit starts here: marked and watched.
  bool starts = false;
};

// One event on a record, with nothing carried out.
[[nodiscard]] QuitTransition quit_transition(QuitRecord record, QuitEvent event);

// The process's quit takes the event: the steps to carry out, in order.
// The first quit marks "quit.start" and starts the watchdog.
[[nodiscard]] std::vector<QuitStep> quit_sequence_advance(QuitEvent event);
[[nodiscard]] QuitPhase quit_phase();
[[nodiscard]] bool quit_phase_is_running();

// One thread as the description of the process's threads gives it.
struct ThreadDescription {
  std::string name;
  base::ThreadPriority priority = base::ThreadPriority::Normal;
};
// Groups by name and priority in order of first appearance:
// "tarn-tray (normal), ? (normal) x2"; a thread without a name is "?".
[[nodiscard]] std::string describe_thread_list(std::span<const ThreadDescription> threads);
// The process's threads, named from /proc/self/task/*/comm.
[[nodiscard]] std::string describe_threads();
// Every named thread below normal priority goes to normal; how many did.
std::size_t raise_named_thread_priorities();
// Where the quit stands: its newest trace mark and the threads still alive.
[[nodiscard]] std::string quit_report();

// The body of "tarn-quit-watch": every 3 s a line on the standard error
// stream. A quit that has not ended 10 s after it started is stuck (a quit
// hook or worker that never returns) and would keep answering launches
// forever: the watchdog then ends the process with status 3.
[[noreturn]] void quit_watchdog(std::chrono::steady_clock::time_point quit_started);

// The status the process ends with when the window system went away
// under it: the quit ran, but not as the user asked.
constexpr int kWindowSystemLostStatus = 1;

// The status quit_end ends the process with; 0 unless set.
void set_quit_status(int status);

// The process ends here: "quit.end", the standard streams flushed, then
// the quit's status whatever threads still run.
[[noreturn]] void quit_end();

}  // namespace tarn
