/*
 * Runs the window event loop without real windows: a HeadlessLoop plays the events and call steps
 * a test has queued, and fake hosts write down what is asked of them. Session::run passes prepared
 * hosts to the loop through FakeDecl, so hosts and steps must be ready before it is called. Tests
 * that need the handler itself build a LoopHandler and call resumed or about_to_wait directly. The
 * results are read from the shared log, the loop's recorded waits, the trace marks or the
 * process-wide launch state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn-core/trace.h"
#include "tarn/runtime/open_url/incoming.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/launch_forwarding.h"
#include "tarn/window/loop_handler.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using wsys::HeadlessLoop;

// A host that writes down what the loop asks of it.
struct FakeHost final : WindowHost {
  FakeHost(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}

  // Entries read as host name, dot and call, such as "h0.hide". All hosts of a session share one
  // log, so positions in it also give the order of calls between hosts.
  void note(const std::string& what) { log.push_back(name + "." + what); }

  void new_events(wsys::EventLoop&, const wsys::StartCause&) override {}
  std::optional<wsys::Instant> next_wake(wsys::EventLoop&) override { return wake; }
  void resume(wsys::EventLoop&) override { note("resume"); }
  void user_event(wsys::EventLoop&, HostEvent event) override {
    // The kind is logged as its number, so a Wake appears as "user2". Reordering HostEventKind
    // changes the entries that the tests look for.
    note("user" + std::to_string(static_cast<int>(event.kind)));
  }
  bool owns_window(wsys::WindowId id) const override { return id == window; }
  void window_event(wsys::EventLoop&, wsys::WindowId, wsys::WindowEvent event) override {
    // A close request is just remembered here and not logged; the loop learns of it when it asks
    // is_closed.
    if (std::holds_alternative<wsys::window_event::CloseRequested>(event)) closed = true;
  }
  bool about_to_wait(wsys::EventLoop&) override { return poll; }
  void frame_tick(wsys::EventLoop&, wsys::Instant) override {}
  bool is_closed() const override { return closed; }
  void on_exit(wsys::EventLoop&) override { note("exit"); }
  void run_quit_hook(wsys::EventLoop&) override { note("quit_hook"); }
  void hide(wsys::EventLoop&) override { note("hide"); }
  void mark_close_requested() override { note("close_requested"); }
  void dismiss_popups() override { note("dismiss"); }
  bool keep_alive_when_closed() const override { return keep_alive; }
  const std::string& label() const override { return name; }
  HostStatus status(wsys::EventLoop&) override { return host_status; }
  bool activate(wsys::EventLoop&, bool) override { return false; }
  void sync_if_dirty(wsys::EventLoop&) override {}
  void reopen_window(wsys::EventLoop&) override { note("reopen"); }

  std::string name;
  // A reference to the session's vector, which must outlive the host because calls such as on_exit
  // still write to it.
  std::vector<std::string>& log;
  wsys::WindowId window{0};
  std::optional<wsys::Instant> wake;
  HostStatus host_status;
  bool poll = false;
  bool closed = false;
  bool keep_alive = true;
};

// Declares one window whose host the test set up beforehand.
struct FakeDecl final : WindowDecl {
  FakeDecl(std::string k, std::unique_ptr<FakeHost> h) : key_(std::move(k)), host_(std::move(h)) {}
  std::string key() const override { return key_; }
  // Gives the host away, so it works once for each declaration; a second call would return null.
  std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext&) override {
    return std::move(host_);
  }
  std::string key_;
  std::unique_ptr<FakeHost> host_;
};

// A session: hosts made from `setups`, run over a scripted loop.
struct Session {
  HeadlessLoop loop;
  std::vector<std::string> log;
  std::vector<FakeHost*> hosts;
  bool last_step_ran = false;

  // Host i is named "h" plus i and owns window id i + 1, so an event for WindowId{1} goes to h0.
  // The set-up functions run right here, before the loop starts, and may therefore capture locals
  // of the calling test.
  WindowBuilder builder(std::vector<std::function<void(FakeHost&)>> setups) {
    std::vector<std::unique_ptr<FakeHost>> made;
    for (std::size_t i = 0; i < setups.size(); ++i) {
      auto host = std::make_unique<FakeHost>("h" + std::to_string(i), log);
      host->window = wsys::WindowId{i + 1};
      setups[i](*host);
      hosts.push_back(host.get());
      made.push_back(std::move(host));
    }
    // Held through a shared_ptr, the hosts leave the lambda copyable although they cannot be
    // copied themselves. The lambda moves them out when called, so the builder can serve only one
    // call.
    auto shared = std::make_shared<std::vector<std::unique_ptr<FakeHost>>>(std::move(made));
    return [shared](const MonitorList&) {
      std::vector<std::unique_ptr<WindowDecl>> decls;
      for (auto& host : *shared) {
        // Copied first because the name lives inside the host that the next line gives away.
        std::string key = host->name;
        decls.push_back(std::make_unique<FakeDecl>(key, std::move(host)));
      }
      return decls;
    };
  }

  // Returns after the scripted loop has ended, so events have to be queued beforehand. Unless
  // closing windows ends the session, one of the queued steps must call exit.
  base::Result<void> run(std::vector<std::function<void(FakeHost&)>> setups) {
    return run_event_loop_on(loop, builder(std::move(setups)), {},
                             [this] { last_step_ran = true; });
  }

  [[nodiscard]] long count(const std::string& entry) const {
    return std::count(log.begin(), log.end(), entry);
  }
};

std::size_t mark_position(const std::vector<TraceMark>& marks, std::string_view name) {
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].name == name) return i;
  }
  // Records a failure but does not stop the test; the size returned then is a position past all
  // marks.
  ADD_FAILURE() << "no mark " << name;
  return marks.size();
}

TEST(EventLoopSession, TheLastCloseHidesRunsTheQuitHooksOnceAndExits) {
  Session s;
  s.loop.push_window_event(wsys::WindowId{1}, wsys::window_event::CloseRequested{});
  ASSERT_TRUE(s.run({[](FakeHost&) {}}));
  EXPECT_TRUE(s.last_step_ran);
  EXPECT_EQ(s.count("h0.close_requested"), 1);
  EXPECT_EQ(s.count("h0.quit_hook"), 1);
  const auto marks = trace_marks_snapshot();
  const std::size_t hidden = mark_position(marks, "quit.hidden");
  const std::size_t hooks = mark_position(marks, "quit.hooks");
  const std::size_t exiting = mark_position(marks, "loop.exiting");
  EXPECT_LT(hidden, hooks);
  EXPECT_LT(hooks, exiting);
  // Hidden, hooks, exit steps, then the loop's exit.
  const auto at = [&](const std::string& entry) {
    return std::find(s.log.begin(), s.log.end(), entry) - s.log.begin();
  };
  EXPECT_LT(at("h0.hide"), at("h0.quit_hook"));
  EXPECT_LT(at("h0.quit_hook"), at("h0.exit"));
}

TEST(EventLoopSession, ACloseWhileAnotherWindowKeepsTheAppAliveDropsOnlyThatHost) {
  Session s;
  s.loop.push_window_event(wsys::WindowId{1}, wsys::window_event::CloseRequested{});
  // The second window is still open after the close, so the session does not end by itself. This
  // step ends it, and that exit is what runs the quit hook of h1.
  s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) { l.exit(); }});
  ASSERT_TRUE(s.run({[](FakeHost&) {}, [](FakeHost&) {}}));
  EXPECT_EQ(s.count("h0.close_requested"), 0) << "the other window keeps the app alive";
  EXPECT_EQ(s.count("h0.dismiss"), 1);
  EXPECT_EQ(s.count("h0.quit_hook"), 0) << "dropped before the quit";
  EXPECT_EQ(s.count("h1.quit_hook"), 1);
}

TEST(EventLoopSession, TheLoopSleepsUntilTheEarliestHostDeadline) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::chrono::milliseconds>> wakes;
    bool poll;
    // Empty means no deadline; the flag above decides whether that is a plain wait or a poll.
    std::optional<std::chrono::milliseconds> until;
  };
  // For wakes of none, 40 ms and 25 ms the wait must end at start + 25 ms: a host without a
  // deadline takes no part, and the order of hosts does not matter. A host that asks to poll
  // overrides its own deadline of 10 ms.
  const std::vector<Case> cases = {
      {"nothing due waits without a deadline", {std::nullopt, std::nullopt}, false, std::nullopt},
      {"two hosts, one deadline", {30ms, 30ms}, false, 30ms},
      {"the earliest of two", {std::nullopt, 40ms, 25ms}, false, 25ms},
      {"a host that asks to poll", {10ms}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    Session s;
    // Taken from the loop's own clock, so that the recorded deadline can be compared exactly,
    // without a tolerance.
    const wsys::Instant start = s.loop.now();
    std::vector<std::function<void(FakeHost&)>> setups;
    for (const auto& wake : c.wakes) {
      setups.push_back([&, wake](FakeHost& h) {
        if (wake) h.wake = start + *wake;
        h.poll = c.poll;
      });
    }
    s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) { l.exit(); }});
    ASSERT_TRUE(s.run(setups)) << c.name;
    const wsys::ControlFlow& first = s.loop.waits().front();
    if (c.poll) {
      EXPECT_TRUE(std::holds_alternative<wsys::ControlFlowPoll>(first)) << c.name;
    } else if (c.until) {
      ASSERT_TRUE(std::holds_alternative<wsys::ControlFlowWaitUntil>(first)) << c.name;
      EXPECT_EQ(std::get<wsys::ControlFlowWaitUntil>(first).deadline, start + *c.until) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<wsys::ControlFlowWait>(first)) << c.name;
    }
  }
}

// Counts the loop's user events on the way to the handler.
struct CountingHandler final : wsys::LoopHandler {
  explicit CountingHandler(tarn::LoopHandler& inner) : inner(inner) {}
  // The event is looked at before it is moved on to the inner handler, which still does all the
  // real work.
  void on_event(wsys::EventLoop& loop, wsys::LoopEvent event) override {
    if (std::holds_alternative<wsys::loop_event::User>(event)) ++user_events;
    inner.on_event(loop, std::move(event));
  }
  tarn::LoopHandler& inner;
  int user_events = 0;
};

TEST(EventLoopSession, AThousandWakesFromAThreadAreOneWakeEvent) {
  Session s;
  s.loop.set_idle_limit(5s);
  tarn::LoopHandler handler({}, s.loop.proxy(), s.builder({[](FakeHost&) {}}), nullptr);
  CountingHandler counting(handler);
  // The worker is joined inside the step, so all 1000 wakes have been sent before the loop gets to
  // handle another event. The count of one thus rests on the waker merging them and not on timing.
  s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) {
    const LoopWaker waker(l.proxy());
    std::thread worker([&] {
      for (int i = 0; i < 1000; ++i)
        waker.wake();
    });
    worker.join();
  }});
  s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) { l.exit(); }});
  ASSERT_TRUE(s.loop.run(counting));
  EXPECT_EQ(counting.user_events, 1);
}

TEST(EventLoopSession, HostEventsReachTheirSlotAndEmptySlotsDropThem) {
  Session s;
  // The number in a host event is a slot index counted from 0. The Wake for slot 1 reaches h1; the
  // Sync for slot 7 finds no host among two and vanishes without an error.
  s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) {
    const wsys::Proxy proxy = l.proxy();
    proxy.send(std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::Wake, 1, {}}));
    proxy.send(std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::Sync, 7, {}}));
  }});
  s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) { l.exit(); }});
  ASSERT_TRUE(s.run({[](FakeHost&) {}, [](FakeHost&) {}}));
  EXPECT_EQ(s.count("h1.user2"), 1);
  EXPECT_EQ(s.count("h0.user2") + s.count("h0.user3") + s.count("h1.user3"), 0);
}

TEST(EventLoopSession, AnActivationReopensTheMostRecentlyHiddenWindow) {
  Session s;
  s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) {
    l.proxy().send(std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::Activate, 0, {}}));
  }});
  s.loop.push(HeadlessLoop::CallStep{[](HeadlessLoop& l) { l.exit(); }});
  // The first status field ranks the hidings: 8 is the highest of 3, 8 and 5, so h1 was hidden
  // last. It sits in the middle, so picking simply the first or the last slot would fail.
  ASSERT_TRUE(s.run({[](FakeHost& h) {
                       h.host_status = {3, true, false, false, true};
                     },
                     [](FakeHost& h) {
                       h.host_status = {8, true, false, false, true};
                     },
                     [](FakeHost& h) {
                       h.host_status = {5, true, false, false, true};
                     }}));
  EXPECT_EQ(s.count("h1.reopen"), 1);
  EXPECT_EQ(s.count("h0.reopen") + s.count("h2.reopen"), 0);
}

TEST(EventLoopSession, ASecondResumeDoesNothing) {
  Session s;
  int builds = 0;
  // This builder has hosts for one call only. The counter in the wrapper below shows whether the
  // second resume asked for windows again.
  WindowBuilder inner = s.builder({[](FakeHost&) {}});
  tarn::LoopHandler handler(
      {}, s.loop.proxy(),
      [&](const MonitorList& monitors) {
        ++builds;
        return inner(monitors);
      },
      nullptr);
  handler.resumed(s.loop);
  handler.resumed(s.loop);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(s.count("h0.resume"), 1);
  EXPECT_EQ(handler.slots(), 1u);
}

// Without an open-URL handler the launch URLs queued before the loop are
// dropped at its first resume.
TEST(EventLoopSession, ResumingClosesAnUnclaimedLaunchQueue) {
  Session s;
  // The queue belongs to the process and not to the session, so it is started before the handler
  // resumes and can be seen going from Queueing to Closed.
  incoming_start({"app", "morvex://queued"});
  ASSERT_EQ(incoming_state(), IncomingState::Queueing);
  tarn::LoopHandler handler({}, s.loop.proxy(), s.builder({[](FakeHost&) {}}), nullptr);
  handler.resumed(s.loop);
  EXPECT_EQ(incoming_state(), IncomingState::Closed);
}

// A handed-over launch waits until a window is shown and visible; the
// resume's launch waker brings the windows forward.
TEST(EventLoopSession, APendingLaunchIsAnsweredOnceAWindowShows) {
  Session s;
  // Points into a host that the handler comes to own. Through it the test changes the status
  // between two passes, which is valid while the handler lives.
  FakeHost* host = nullptr;
  tarn::LoopHandler handler({}, s.loop.proxy(), s.builder({[&](FakeHost& h) { host = &h; }}),
                            nullptr);
  handler.resumed(s.loop);
  set_launch_links(LaunchLinks{[] { return true; }, call_launch_waker, nullptr});
  // Accepting the launch does not answer it: it stays pending until a later about_to_wait finds a
  // window that shows.
  ASSERT_TRUE(act_on_launch({"--hidden"}));
  ASSERT_TRUE(launches_pending());
  handler.about_to_wait(s.loop);
  EXPECT_TRUE(launches_pending()) << "no window shows yet";
  // Unlike the hidden hosts in the activation test, this status has an empty first field and a
  // true third one. The next pass takes that as a window on show and clears the pending launch.
  host->host_status = {std::nullopt, true, true, false, true};
  handler.about_to_wait(s.loop);
  EXPECT_FALSE(launches_pending());
  EXPECT_TRUE(pending_launches().empty());
  // The links are process-wide, so they are emptied for the tests that run later in the same
  // process.
  set_launch_links({});
}

TEST(EventLoopSessionDeathTest, EmptyOrRepeatedWindowKeysStopTheProgram) {
  // EXPECT_DEATH runs this in a child process, so neither the abort nor the half-started session
  // touches the other tests.
  const auto resume_with = [](std::vector<std::string> keys) {
    Session s;
    std::vector<std::unique_ptr<FakeHost>> hosts;
    // Session::builder always names its hosts h0, h1 and so on and could not produce a repeated
    // key, so the declarations are made here from the given keys.
    tarn::LoopHandler handler(
        {}, s.loop.proxy(),
        [&](const MonitorList&) {
          std::vector<std::unique_ptr<WindowDecl>> decls;
          for (const std::string& key : keys) {
            decls.push_back(
                std::make_unique<FakeDecl>(key, std::make_unique<FakeHost>(key, s.log)));
          }
          return decls;
        },
        nullptr);
    handler.resumed(s.loop);
  };
  EXPECT_DEATH(resume_with({"main", "main"}), "empty or duplicate window key: main");
  EXPECT_DEATH(resume_with({"main", ""}), "window keys: empty or duplicate window key: ");
}

}  // namespace
}  // namespace tarn
