/*
 * Tests quitting at three levels: the pure transition table, the text describing threads and the
 * last step, and whole runs that end the process. A run builds a small application on a headless
 * loop, starts the quit in one of three ways, and passes through the quit hook and the last steps.
 * Since such a run never returns, it happens in a death test's child process, and the parent
 * judges it by exit status and stderr. The child's trace marks show the order of the steps.
 */
#include "tarn/window/quit_sequence.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_name.h"
#include "platform/wsys/headless.h"
#include "tarn-core/trace.h"
#include "tarn/app/app_window.h"
#include "tarn/app/quit_last_steps.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host_event.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Kind = QuitPhaseKind;
using Event = QuitEventKind;
using Step = QuitStep;

// The phase carries the hooks-done flag, while the relaunch wish sits beside it and so survives a
// change of phase.
QuitRecord at(Kind kind, bool hooks_done = false, bool relaunch = false) {
  return QuitRecord{QuitPhase{kind, hooks_done}, relaunch};
}

QuitEvent quit(bool exit, bool relaunch = false) {
  return {Event::Quit, exit, relaunch};
}
QuitEvent event(Event kind) {
  return {kind, false, false};
}

// One row of the table: a record and an event in, and the next record, the ordered steps and the
// start flag out.
struct TransitionCase {
  const char* name;
  QuitRecord from;
  QuitEvent event;
  QuitRecord to;
  std::vector<QuitStep> steps;
  bool starts;
};

TEST(QuitSequence, EveryPhaseTakesEveryEventAsTheTableSays) {
  // The start flag is true just for a quit that leaves Running. A repeated quit asks for the hooks
  // again until they are reported done, and a relaunch once asked for is kept even if a later quit
  // does not ask. Ending from Quitting with that wish yields the relaunch step, but ending from
  // Exiting does not. Where hooks and loop exit are both due, the hooks come first.
  const TransitionCase cases[] = {
      {"first quit runs the hooks",
       at(Kind::Running),
       quit(false),
       at(Kind::Quitting),
       {Step::RunQuitHooks},
       true},
      {"first quit with exit",
       at(Kind::Running),
       quit(true, true),
       at(Kind::Quitting, false, true),
       {Step::RunQuitHooks, Step::ExitLoop},
       true},
      {"hooks done while running",
       at(Kind::Running),
       event(Event::HooksDone),
       at(Kind::Running),
       {},
       false},
      {"exit requested while running",
       at(Kind::Running),
       event(Event::ExitRequested),
       at(Kind::Running),
       {},
       false},
      {"cancelled while running",
       at(Kind::Running),
       event(Event::Cancelled),
       at(Kind::Running),
       {},
       false},
      {"ended without a quit", at(Kind::Running), event(Event::Ended), at(Kind::Ended), {}, false},
      {"second quit before the hooks",
       at(Kind::Quitting),
       quit(true),
       at(Kind::Quitting),
       {Step::RunQuitHooks, Step::ExitLoop},
       false},
      {"second quit keeps a relaunch",
       at(Kind::Quitting, false, true),
       quit(false),
       at(Kind::Quitting, false, true),
       {Step::RunQuitHooks},
       false},
      {"quit after the hooks asks only the exit",
       at(Kind::Quitting, true),
       quit(true, true),
       at(Kind::Quitting, true, true),
       {Step::ExitLoop},
       false},
      {"quit after the hooks without exit",
       at(Kind::Quitting, true),
       quit(false),
       at(Kind::Quitting, true),
       {},
       false},
      {"hooks done",
       at(Kind::Quitting),
       event(Event::HooksDone),
       at(Kind::Quitting, true),
       {},
       false},
      {"exit requested",
       at(Kind::Quitting, true),
       event(Event::ExitRequested),
       at(Kind::Exiting),
       {},
       false},
      {"a session end called off",
       at(Kind::Quitting, true),
       event(Event::Cancelled),
       at(Kind::Running),
       {},
       false},
      {"ended with a relaunch",
       at(Kind::Quitting, true, true),
       event(Event::Ended),
       at(Kind::Ended, false, true),
       {Step::Relaunch},
       false},
      {"ended without a relaunch",
       at(Kind::Quitting),
       event(Event::Ended),
       at(Kind::Ended),
       {},
       false},
      {"exiting ends",
       at(Kind::Exiting, false, true),
       event(Event::Ended),
       at(Kind::Ended, false, true),
       {},
       false},
      {"exiting ignores a quit", at(Kind::Exiting), quit(true), at(Kind::Exiting), {}, false},
      {"exiting ignores a cancel",
       at(Kind::Exiting),
       event(Event::Cancelled),
       at(Kind::Exiting),
       {},
       false},
      {"ended is final", at(Kind::Ended), quit(true, true), at(Kind::Ended), {}, false},
  };
  for (const TransitionCase& c : cases) {
    const QuitTransition t = quit_transition(c.from, c.event);
    EXPECT_EQ(t.next, c.to) << c.name;
    EXPECT_EQ(t.steps, c.steps) << c.name;
    EXPECT_EQ(t.starts, c.starts) << c.name;
  }
}

TEST(QuitSequence, ThreadsAreGroupedByNameAndPriority) {
  using base::ThreadPriority;
  // Groups are keyed by name and priority together and listed in order of first appearance, so the
  // below-normal paint thread stands apart from the three normal ones. An empty name prints as a
  // question mark, and a group of one has no count.
  const std::vector<ThreadDescription> threads{
      {"morvex", ThreadPriority::Normal},
      {"tarn-cpu-paint-1", ThreadPriority::Normal},
      {"", ThreadPriority::Normal},
      {"tarn-cpu-paint-1", ThreadPriority::Normal},
      {"tarn-gpu-window", ThreadPriority::BelowNormal},
      {"tarn-cpu-paint-1", ThreadPriority::BelowNormal},
      {"", ThreadPriority::Normal},
      {"tarn-cpu-paint-1", ThreadPriority::Normal},
  };
  EXPECT_EQ(describe_thread_list(threads),
            "morvex (normal), tarn-cpu-paint-1 (normal) x3, ? (normal) x2, tarn-gpu-window (below "
            "normal), tarn-cpu-paint-1 (below normal)");
}

TEST(QuitSequence, TheThreadReportCountsThreadsThatShareAName) {
  std::mutex mutex;
  std::condition_variable changed;
  int named = 0;
  bool done = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      // The name is set before the count is raised, so once the main thread sees 2, both names are
      // in place.
      base::set_thread_name("quit-probe");
      std::unique_lock lock(mutex);
      ++named;
      // Main and worker threads wait on the same condition variable, so waking just one could wake
      // the other worker and leave the main thread asleep.
      changed.notify_all();
      changed.wait(lock, [&] { return done; });
    });
  }
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return named == 2; });
  }
  // Taken while both workers are blocked waiting for the done flag, so both are sure to be alive
  // and listed. The mutex is already released here.
  const std::string report = describe_threads();
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  changed.notify_all();
  // Joined before the checks, because destroying a thread object that is still joinable terminates
  // the process.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_NE(report.find("quit-probe (normal) x2"), std::string::npos) << report;
  // The report names the latest trace mark as the last step, so the mark has to be set right
  // before it.
  trace_mark("quit.probe");
  EXPECT_TRUE(quit_report().starts_with("last step quit.probe, ")) << quit_report();
}

// A described application with one window; its quit hook is the test's.
struct Probe {
  int value = 0;
};

// A plain function pointer, so the tests can assign lambdas without captures. It must be set
// before a run starts, as the builder's quit hook calls it without a null check.
void (*probe_quit_hook)(Probe&, HandlerCx&) = nullptr;

// How the quit starts: the last window's close, a session end posted to
// the loop while the window stays open, or the application's own request.
enum class QuitStart { Close, SessionEnd, Handler };

AppBuilder<Probe> probe_builder(QuitStart start) {
  AppSpec<Probe> spec;
  spec.title = "Probe";
  spec.init = [] { return Probe{}; };
  spec.view = [](Probe&, ViewCx&) { return El{}; };
  spec.size = {320.0f, 200.0f};
  // Here the application asks for the quit itself, from its update callback, so the loop's script
  // has nothing to send.
  if (start == QuitStart::Handler) {
    spec.update = [](Probe&, double, HandlerCx& cx) {
      cx.request_exit(ExitRequest::Quit);
      return false;
    };
  }
  AppBuilder<Probe> builder(std::move(spec));
  builder.on_quit = [](Probe& state, HandlerCx& cx) { probe_quit_hook(state, cx); };
  return builder;
}

// Runs the application on a headless loop, starts the quit on the loop's
// first script step, and ends through the last steps the real run ends in.
[[noreturn]] void run_and_quit(QuitStart start, std::function<void()> final_step) {
  wsys::HeadlessLoop loop;
  // Bounds how long the loop may sit idle, so a quit that never starts does not hang the test.
  loop.set_idle_limit(5s);
  loop.push(wsys::HeadlessLoop::CallStep{[start](wsys::HeadlessLoop& l) {
    if (l.windows().empty()) {
      std::fputs("no window\n", stderr);
      // Statuses 9 and 8 differ from the 0 and 3 the tests expect, so a run that goes wrong cannot
      // pass as a proper quit.
      _exit(9);
    }
    if (start == QuitStart::Handler) return;
    if (start == QuitStart::Close) {
      l.push_window_event(wsys::WindowId{l.windows().begin()->first},
                          wsys::window_event::CloseRequested{});
    } else {
      (void)l.proxy().send(std::make_unique<PostedHostEvent>(
          HostEvent{HostEventKind::Quit, 0, QuitCause::SessionEnds}));
    }
  }});
  // Held through a shared pointer so the lambda stays copyable and can still move the builder out.
  // That move makes the window factory good for a single call.
  auto owned = std::make_shared<AppBuilder<Probe>>(probe_builder(start));
  (void)run_event_loop_on(
      loop,
      [owned](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> windows;
        windows.push_back(std::make_unique<AppWindow<Probe>>(std::move(*owned)));
        return windows;
      },
      {}, [final_step] { quit_last_steps(final_step); });
  // Reached if the loop returns instead of ending the process in its last steps; the function may
  // not return, so it exits here with its own status.
  std::fputs("the loop returned\n", stderr);
  _exit(8);
}

// Runs as the final step, after the last-step mark is set, and prints the quit marks in recorded
// order. Each name is followed by a space, hence the space before the newline in the expected
// text.
void print_quit_marks() {
  std::string marks;
  for (const TraceMark& mark : trace_marks_snapshot()) {
    if (mark.name.starts_with("quit.") || mark.name == "loop.exiting")
      marks += std::string(mark.name) + " ";
  }
  std::fprintf(stderr, "marks: %s\n", marks.c_str());
}

TEST(QuitSequenceDeathTest, TheLastWindowsCloseQuitsThroughEveryStepWithStatusZero) {
  // In this style the child starts the test binary afresh and runs the test again up to the death
  // statement, so the hook assigned below is set in the child too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  probe_quit_hook = [](Probe& state, HandlerCx&) { ++state.value; };
  EXPECT_EXIT(run_and_quit(QuitStart::Close, print_quit_marks), ::testing::ExitedWithCode(0),
              "marks: quit.hidden quit.start quit.hooks loop.exiting quit.last \n");
}

TEST(QuitSequenceDeathTest, AQuitTheApplicationAsksForQuitsThroughEveryStepWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The hook writes to stderr, so its line must appear directly before the marks, which places it
  // ahead of the final step.
  probe_quit_hook = [](Probe& state, HandlerCx&) {
    ++state.value;
    std::fputs("quit hook\n", stderr);
  };
  EXPECT_EXIT(run_and_quit(QuitStart::Handler, print_quit_marks), ::testing::ExitedWithCode(0),
              "quit hook\nmarks: quit.hidden quit.start quit.hooks loop.exiting quit.last \n");
}

TEST(QuitSequenceDeathTest, AQuitHookThatNeverReturnsEndsTheProcessWithStatusThree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The hook blocks the quit for good, so the process can end only from another thread; the
  // expected report lists a watch thread among those running. No final step is passed because the
  // last steps are not reached.
  probe_quit_hook = [](Probe&, HandlerCx&) {
    for (;;)
      std::this_thread::sleep_for(1s);
  };
  // Times and the last step's name vary from run to run, so the pattern fixes just their form.
  // Status 3 tells a stuck quit from a completed one.
  EXPECT_EXIT(run_and_quit(QuitStart::SessionEnd, {}), ::testing::ExitedWithCode(3),
              "tarn: still quitting [0-9]+ ms after the quit started: last step [a-z._0-9]+, "
              "[0-9]+ ms ago; threads: .*tarn-quit-watch.*"
              "tarn: the quit is stuck; ending the process");
}

}  // namespace
}  // namespace tarn
