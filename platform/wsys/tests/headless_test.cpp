/*
 * Drives the headless loop with scripted steps, its own clock and a real thread, and checks the
 * order of the events it reports. A recorder notes each event as a word, then hands it to the
 * test's callback, which answers as an application would: it creates windows, asks for redraws,
 * sets the wait or exits. The last test uses no events and asks the loop directly about its
 * windows.
 */
#include "platform/wsys/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/overload.h"

namespace {

using namespace std::chrono_literals;
using wsys::HeadlessLoop;

struct Wake : wsys::UserEvent {};

// Writes each event as a short word and lets the test act on it.
struct Recorder : wsys::LoopHandler {
  std::vector<std::string> seen;
  // May be left empty; the recorder then only records and never asks the loop to exit.
  std::function<void(wsys::EventLoop&, const wsys::LoopEvent&)> act;

  void on_event(wsys::EventLoop& loop, wsys::LoopEvent event) override {
    // No overload takes just any type, so a new kind of event or cause does not compile until it
    // has a word here. Window events other than a redraw are written as their index in the
    // variant.
    seen.push_back(std::visit(
        base::Overload{
            [](const wsys::loop_event::NewEvents& e) -> std::string {
              return std::visit(
                  base::Overload{[](const wsys::ResumeTimeReached&) { return "new:time"; },
                                 [](const wsys::WaitCancelled&) { return "new:cancelled"; },
                                 [](const wsys::Poll&) { return "new:poll"; },
                                 [](const wsys::Init&) { return "new:init"; }},
                  e.cause);
            },
            [](const wsys::loop_event::Window& e) -> std::string {
              return std::holds_alternative<wsys::window_event::RedrawRequested>(e.event)
                         ? "redraw"
                         : "window:" + std::to_string(e.event.index());
            },
            [](const wsys::loop_event::User&) -> std::string { return "user"; },
            [](const wsys::loop_event::Resumed&) -> std::string { return "resumed"; },
            [](const wsys::loop_event::AboutToWait&) -> std::string { return "wait"; },
            [](const wsys::loop_event::Exiting&) -> std::string { return "exiting"; },
        },
        event));
    // Called after the word is stored, so whatever the callback sets off is recorded behind the
    // event that caused it.
    if (act) act(loop, event);
  }
};

TEST(HeadlessLoop, ATurnIsNewEventsThenEventsThenRedrawsThenAboutToWait) {
  HeadlessLoop loop;
  // Filled in at Resumed and read by the scripted step through a reference, so the step must not
  // run before the window exists.
  wsys::WindowId id;
  Recorder recorder;
  recorder.act = [&](wsys::EventLoop& l, const wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::Resumed>(event)) {
      id = *l.create_window(wsys::WindowAttributes{});
    }
    if (const auto* w = std::get_if<wsys::loop_event::Window>(&event)) {
      if (std::holds_alternative<wsys::window_event::Focused>(w->event)) {
        // Asked for twice on purpose: the window counts two requests, yet the turn holds a single
        // redraw.
        l.request_redraw(w->id);
        l.request_redraw(w->id);
      }
      if (std::holds_alternative<wsys::window_event::CloseRequested>(w->event)) l.exit();
    }
  };
  // Runs once the first turn has reached its wait. Both events are pushed together, but each is
  // delivered in a turn of its own.
  loop.push(HeadlessLoop::CallStep{[&](HeadlessLoop& l) {
    l.push_window_event(id, wsys::window_event::Focused{true});
    l.push_window_event(id, wsys::window_event::CloseRequested{});
  }});
  ASSERT_TRUE(loop.run(recorder));
  // The index is taken from the variant itself, so the test does not depend on the order of its
  // types.
  const std::string focused =
      "window:" + std::to_string(wsys::WindowEvent(wsys::window_event::Focused{}).index());
  const std::string closed =
      "window:" + std::to_string(wsys::WindowEvent(wsys::window_event::CloseRequested{}).index());
  // Three turns: start, focus with its redraw, and close. The exit asked for during the close does
  // not cut its turn short: "wait" still comes before "exiting".
  const std::vector<std::string> expected = {"new:init", "resumed", "wait",   "new:cancelled",
                                             focused,    "redraw",  "wait",   "new:cancelled",
                                             closed,     "wait",    "exiting"};
  EXPECT_EQ(recorder.seen, expected);
  EXPECT_EQ(loop.window(id)->redraw_requests, 2u);
}

TEST(HeadlessLoop, WaitingUntilADeadlineMovesTheClockToIt) {
  HeadlessLoop loop;
  const wsys::Instant start = loop.now();
  Recorder recorder;
  int turns = 0;
  recorder.act = [&](wsys::EventLoop& l, const wsys::LoopEvent& event) {
    if (!std::holds_alternative<wsys::loop_event::AboutToWait>(event)) return;
    // The first two turns each ask for 16 ms and the third exits, so the clock moves by 2 × 16 =
    // 32 ms and two turns begin because the time was reached. The equality can be exact because
    // the loop's clock jumps to the deadline.
    if (++turns == 3) return l.exit();
    l.set_control_flow(wsys::ControlFlowWaitUntil{l.now() + 16ms});
  };
  ASSERT_TRUE(loop.run(recorder));
  EXPECT_EQ(loop.now() - start, 32ms);
  EXPECT_EQ(std::count(recorder.seen.begin(), recorder.seen.end(), "new:time"), 2);
}

// Nothing is scripted and the recorder never exits, so no event could ever end the wait. The run
// reports this as an error instead of hanging.
TEST(HeadlessLoop, WaitingForEverWithNothingLeftEndsTheRunWithAnError) {
  HeadlessLoop loop;
  Recorder recorder;
  const auto result = loop.run(recorder);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "headless loop: the script ended while the loop waited");
}

TEST(HeadlessLoop, AThreadsWakeEndsAWaitWithAUserEvent) {
  HeadlessLoop loop;
  // Lets the loop wait in real time for a wake from outside its script. The worker needs about 20
  // ms, so 10 s leaves room for a slow machine.
  loop.set_idle_limit(10s);
  Recorder recorder;
  std::thread worker;
  recorder.act = [&](wsys::EventLoop& l, const wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::Resumed>(event)) {
      // The thread holds a copy of the proxy and does not touch the loop itself.
      worker = std::thread([proxy = l.proxy()] {
        std::this_thread::sleep_for(20ms);
        proxy.send(std::make_unique<Wake>());
      });
    }
    if (std::holds_alternative<wsys::loop_event::User>(event)) l.exit();
  };
  ASSERT_TRUE(loop.run(recorder));
  worker.join();
  const std::vector<std::string> expected = {"new:init", "resumed", "wait",   "new:cancelled",
                                             "user",     "wait",    "exiting"};
  EXPECT_EQ(recorder.seen, expected);
}

TEST(HeadlessLoop, WindowsKeepWhatWasAskedOfThem) {
  HeadlessLoop loop;
  loop.set_scale(1.5);
  wsys::WindowAttributes attributes;
  // The `false` marks the size as logical, so the scale applies: 400 × 1.5 = 600 and 300 × 1.5 =
  // 450.
  attributes.inner_size = {400.0, 300.0, false};
  attributes.title = "Morvex";
  attributes.visible = false;
  const wsys::WindowId id = *loop.create_window(attributes);
  EXPECT_EQ(loop.inner_size(id), (wsys::PhysicalSize{600, 450}));
  loop.set_visible(id, true);
  loop.set_minimized(id, true);
  loop.set_title(id, "Clips");
  EXPECT_TRUE(loop.is_minimized(id));
  EXPECT_TRUE(loop.window(id)->visible);
  EXPECT_EQ(loop.window(id)->title, "Clips");
  loop.destroy_window(id);
  // The id of a destroyed window may still be asked about: it has no size and is not minimised.
  EXPECT_FALSE(loop.inner_size(id));
  EXPECT_FALSE(loop.is_minimized(id));
  loop.fail_window_creation("no windows here");
  EXPECT_EQ(loop.create_window(attributes).error(), "no windows here");
}

}  // namespace
