/*
 * Checks how a HandlerCx collects requests and how absorb folds a second context into it. The
 * first tests push requests and read the queues back; the absorb tests fill a target and another
 * context, move the other in and look at the target. Each kind of member has its own merge rule:
 * queues append, keyed bits are ORed, exit levels take the larger, and frames, clipboard and
 * render marks follow rules of their own. A member that is added needs such a rule, or a decision
 * that it stays with the target, as state_changed does.
 */
#include "tarn/states/handler_cx.h"

#include <gtest/gtest.h>

// GCC 12 at -O2 follows absorb's moves of optional strings out of a
// context made a few lines above and calls them maybe uninitialised,
// though every member of the context has its initialiser.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace tarn {
namespace {

// Bits pushed twice under one key share an entry, 1 | 2 = 3, while "a", "ab" and "abc" stay apart
// because keys are compared whole. The keys arrive in alphabetical order, so the indexes below fit
// both insertion order and sorted order.
TEST(HandlerCx, MergeKeyedStateOrsBitsPerKey) {
  HandlerCx cx;
  cx.merge_keyed_state("a", 1);
  cx.merge_keyed_state("a", 2);
  cx.merge_keyed_state("ab", 4);
  cx.merge_keyed_state("abc", 8);
  cx.merge_keyed_state("b", 1);
  ASSERT_EQ(cx.keyed_states.size(), 4u);
  EXPECT_EQ(cx.keyed_states[0].key, "a");
  EXPECT_EQ(cx.keyed_states[0].bits, 3);
  EXPECT_EQ(cx.keyed_states[1].key, "ab");
  EXPECT_EQ(cx.keyed_states[2].key, "abc");
  EXPECT_EQ(cx.keyed_states[3].key, "b");
}

TEST(HandlerCx, ScrollAndRevealPushes) {
  HandlerCx cx;
  cx.push_reveal("row-3");
  cx.push_scroll_to_end("list", true);
  cx.push_scroll_to("list", 1.0f, 2.0f);
  // Lands in the same queue as push_scroll_to. The entry differs in carrying a spring, which the
  // plain request leaves unset.
  cx.push_keyed_request("", 0.0f, 120.0f);

  ASSERT_EQ(cx.reveal_requests.size(), 1u);
  EXPECT_EQ(cx.reveal_requests[0].name, "row-3");
  EXPECT_FALSE(cx.reveal_requests[0].scope);
  EXPECT_FALSE(cx.reveal_requests[0].center);
  EXPECT_FALSE(cx.reveal_requests[0].animate);
  ASSERT_EQ(cx.scroll_to_end_requests.size(), 1u);
  EXPECT_EQ(cx.scroll_to_end_requests[0].name, "list");
  EXPECT_TRUE(cx.scroll_to_end_requests[0].animate);

  ASSERT_EQ(cx.scroll_to_requests.size(), 2u);
  const ScrollToRequest& plain = cx.scroll_to_requests[0];
  EXPECT_EQ(plain.x, 1.0f);
  EXPECT_EQ(plain.y, 2.0f);
  EXPECT_FALSE(plain.spring);
  EXPECT_EQ(plain.rule, ScrollToRule::Offsets);
  const ScrollToRequest& animated = cx.scroll_to_requests[1];
  EXPECT_EQ(animated.name, "");
  EXPECT_EQ(animated.x, 0.0f);
  EXPECT_EQ(animated.y, 120.0f);
  // An assertion that stops the test, since the next lines dereference the spring.
  ASSERT_TRUE(animated.spring);
  EXPECT_EQ(animated.spring->response, 0.32f);
  EXPECT_EQ(animated.spring->bounce, 0.0f);
  EXPECT_EQ(animated.rule, ScrollToRule::Offsets);
}

// Plays the part of the application state that a typed handler gets by reference.
struct App {
  std::string chosen;
};

TEST(HandlerCx, FileDialogsQueueInOrderWithTheirCompletion) {
  HandlerCx cx;
  // The wrapped handler is later called with a StatesView and passes the App on to the lambda. The
  // result is a variant, and a result that holds no path leaves chosen as it was.
  auto done = typed_handler_or_skip<void(FileDialogResult)>([](App& app, FileDialogResult r) {
    if (auto* p = std::get_if<std::filesystem::path>(&r)) app.chosen = p->string();
  });
  cx.push_boxed_request(FileDialogKind::Folder,
                        FileDialogRequest{"Choose a folder", {}, "/tmp", std::nullopt},
                        std::move(done));
  // A dialog may be queued without a completion, so on_done has to be checked before it is called.
  cx.push_boxed_request(FileDialogKind::Open, FileDialogRequest{"Second", {}, {}, std::nullopt},
                        nullptr);
  ASSERT_EQ(cx.file_dialogs.size(), 2u);
  const QueuedFileDialog& first = *cx.file_dialogs[0];
  EXPECT_FALSE(first.borrowed);
  EXPECT_EQ(first.kind, FileDialogKind::Folder);
  ASSERT_TRUE(first.request);
  EXPECT_EQ(first.request->title, "Choose a folder");
  EXPECT_EQ(first.request->start_dir, "/tmp");
  EXPECT_EQ(cx.file_dialogs[1]->request->title, "Second");

  // The App is created after the dialogs were queued: the handler holds no state object and gets
  // one when it is called.
  App app;
  first.on_done(StatesView::of(app), std::filesystem::path("/home/x"));
  EXPECT_EQ(app.chosen, "/home/x");
}

// Absorbing appends, so what the target already held is served before what the other context
// brings, and the other's own order is kept: a, then b and c. Timers follow the same rule.
TEST(HandlerCxAbsorb, ListsKeepOlderRequestsFirst) {
  HandlerCx target;
  target.push_reveal("a");
  target.timers.push_back(std::chrono::seconds(1));
  HandlerCx other;
  other.push_reveal("b");
  other.push_reveal("c");
  other.timers.push_back(std::chrono::seconds(2));
  other.open_urls.push_back(OpenUrlRequest{"https://x", 0});
  target.absorb(std::move(other));
  ASSERT_EQ(target.reveal_requests.size(), 3u);
  EXPECT_EQ(target.reveal_requests[0].name, "a");
  EXPECT_EQ(target.reveal_requests[1].name, "b");
  EXPECT_EQ(target.reveal_requests[2].name, "c");
  EXPECT_EQ(target.timers, (std::vector<std::chrono::nanoseconds>{std::chrono::seconds(1),
                                                                  std::chrono::seconds(2)}));
  EXPECT_EQ(target.open_urls.size(), 1u);
}

// The merged level is the larger of the two on either side: QuitAndRelaunch in the target outlasts
// an absorbed CloseWindow, and an absorbed None changes nothing.
TEST(HandlerCxAbsorb, ExitLevels) {
  struct Case {
    ExitRequest target, other, merged;
  };
  const Case cases[] = {
      {ExitRequest::None, ExitRequest::CloseWindow, ExitRequest::CloseWindow},
      {ExitRequest::CloseWindow, ExitRequest::Quit, ExitRequest::Quit},
      {ExitRequest::Quit, ExitRequest::QuitAndRelaunch, ExitRequest::QuitAndRelaunch},
      {ExitRequest::QuitAndRelaunch, ExitRequest::CloseWindow, ExitRequest::QuitAndRelaunch},
      {ExitRequest::Quit, ExitRequest::None, ExitRequest::Quit},
      {ExitRequest::None, ExitRequest::None, ExitRequest::None},
  };
  for (const Case& c : cases) {
    HandlerCx target;
    target.exit_request = c.target;
    HandlerCx other;
    other.exit_request = c.other;
    target.absorb(std::move(other));
    EXPECT_EQ(target.exit_request, c.merged)
        << static_cast<int>(c.target) << " + " << static_cast<int>(c.other);
  }
}

// ResizeAndPlace beats Place from either side and keeps its own a and b, but d is carried over
// from the Place request: v1 has 0 there and v0 has 4, and both merges end with 4.
TEST(HandlerCxAbsorb, WindowFrames) {
  const WindowFrameRequest v1{SizeRequestKind::ResizeAndPlace, 10, 20, 30, 1, 0};
  const WindowFrameRequest v0{SizeRequestKind::Place, 1, 2, 3, 1, 4};
  {
    HandlerCx target;
    HandlerCx other;
    other.window_frame = v0;
    target.absorb(std::move(other));
    ASSERT_TRUE(target.window_frame);
    EXPECT_EQ(target.window_frame->variant, SizeRequestKind::Place);
    EXPECT_EQ(target.window_frame->a, 1u);
    // Even into an empty slot a Place request is not taken over whole: a survives, while b, 2 in
    // v0, and animate come out as 0.
    EXPECT_EQ(target.window_frame->b, 0u);
    EXPECT_EQ(target.window_frame->animate, 0);
  }
  {
    HandlerCx target;
    target.window_frame = v1;
    HandlerCx other;
    other.window_frame = v0;
    target.absorb(std::move(other));
    EXPECT_EQ(target.window_frame->variant, SizeRequestKind::ResizeAndPlace);
    EXPECT_EQ(target.window_frame->a, 10u);
    EXPECT_EQ(target.window_frame->b, 20u);
    EXPECT_EQ(target.window_frame->d, 4);
  }
  {
    // The reverse direction: the older Place gives way to the newer ResizeAndPlace, yet its d of 4
    // is not overwritten by the newer 0.
    HandlerCx target;
    target.window_frame = v0;
    HandlerCx other;
    other.window_frame = v1;
    target.absorb(std::move(other));
    EXPECT_EQ(target.window_frame->variant, SizeRequestKind::ResizeAndPlace);
    EXPECT_EQ(target.window_frame->a, 10u);
    EXPECT_EQ(target.window_frame->d, 4);
  }
}

// A key present on both sides is merged in place, 1 | 4 = 5, and a key new to the target is added
// after it.
TEST(HandlerCxAbsorb, KeyedStatesMergeByKey) {
  HandlerCx target;
  target.merge_keyed_state("a", 1);
  HandlerCx other;
  other.merge_keyed_state("a", 4);
  other.merge_keyed_state("b", 2);
  target.absorb(std::move(other));
  ASSERT_EQ(target.keyed_states.size(), 2u);
  EXPECT_EQ(target.keyed_states[0].bits, 5);
  EXPECT_EQ(target.keyed_states[1].key, "b");
}

TEST(HandlerCxAbsorb, ClipboardClearDropsOnlyATimedWrite) {
  for (const bool timed : {true, false}) {
    HandlerCx target;
    target.clipboard_write = ClipboardContent{};
    target.clipboard_write->text = "copied";
    // clear_after is what makes a write timed. An absorbed clear removes a timed write that is
    // still pending but leaves an untimed one, and the clear flag is set in both cases.
    if (timed) target.clipboard_write->clear_after = std::chrono::seconds(30);
    HandlerCx other;
    other.clipboard_clear = true;
    target.absorb(std::move(other));
    EXPECT_EQ(target.clipboard_write.has_value(), !timed);
    EXPECT_TRUE(target.clipboard_clear);
  }
}

TEST(HandlerCxAbsorb, RenderMarkTable) {
  using enum RenderMark;
  // The same order indexes the rows of the table, for the target, and its columns, for the
  // absorbed context, so a new mark has to go into both at the same position.
  constexpr RenderMark kMarks[] = {None, Raised, Marked, MarkedWithSecond, SecondOnly};
  // The table is symmetric, so the result does not depend on which side absorbs. Raised never
  // comes out: even Raised with None gives Marked. SecondOnly joined with Raised or Marked gives
  // MarkedWithSecond, so neither half is lost.
  const RenderMark expected[5][5] = {
      {None, Marked, Marked, MarkedWithSecond, SecondOnly},
      {Marked, Marked, Marked, MarkedWithSecond, MarkedWithSecond},
      {Marked, Marked, Marked, MarkedWithSecond, MarkedWithSecond},
      {MarkedWithSecond, MarkedWithSecond, MarkedWithSecond, MarkedWithSecond, MarkedWithSecond},
      {SecondOnly, MarkedWithSecond, MarkedWithSecond, MarkedWithSecond, SecondOnly},
  };
  for (std::size_t t = 0; t < 5; ++t) {
    for (std::size_t o = 0; o < 5; ++o) {
      HandlerCx target;
      target.render_mark = kMarks[t];
      HandlerCx other;
      other.render_mark = kMarks[o];
      target.absorb(std::move(other));
      EXPECT_EQ(target.render_mark, expected[t][o]) << t << " + " << o;
    }
  }
}

// The writers of the mark: a changed state and a focus ring, and what the
// frame reads back (whether reveals are served, whether they animate).
TEST(RenderMark, WritersAndReads) {
  using enum RenderMark;
  // A changed state takes None straight to Marked, while the focus ring takes it to Raised first
  // and only a Raised mark on to Marked. Both turn SecondOnly into MarkedWithSecond, and a mark
  // that is already Marked or MarkedWithSecond stays.
  struct Case {
    RenderMark mark;
    RenderMark state_marked;
    RenderMark ring_raised;
    bool level;
    bool second;
  };
  const Case cases[] = {
      {None, Marked, Raised, false, false},
      {Raised, Marked, Marked, true, false},
      {Marked, Marked, Marked, true, false},
      {MarkedWithSecond, MarkedWithSecond, MarkedWithSecond, true, true},
      {SecondOnly, MarkedWithSecond, MarkedWithSecond, false, true},
  };
  for (const Case& c : cases) {
    HandlerCx cx;
    cx.render_mark = c.mark;
    cx.mark_state_render();
    EXPECT_EQ(cx.render_mark, c.state_marked) << int(c.mark);
    // Returns the new mark instead of storing it, and works from the case's mark, so the call to
    // mark_state_render above does not affect it.
    EXPECT_EQ(raised_render_mark(c.mark), c.ring_raised) << int(c.mark);
    EXPECT_EQ(carries_level(c.mark), c.level) << int(c.mark);
    EXPECT_EQ(has_second_mark(c.mark), c.second) << int(c.mark);
  }
}

// The other context sets no text render mode or colour setting, so the target's values stay.
// Activation and urgency are exceptions to the newer value winning: 7 and 3 stay although 5 and 2
// come in.
TEST(HandlerCxAbsorb, SlotsTakeTheNewerValueAndFlagsOr) {
  HandlerCx target;
  target.window_title = "old";
  target.text_render_mode = TextRenderMode::OutlineHinted;
  target.srgb_colors = SrgbColors::On;
  target.activation = 7;
  target.urgency = 3;
  HandlerCx other;
  other.window_title = "new";
  other.blur = true;
  other.toggle_maximize = true;
  other.no_layout_motion = true;
  other.activation = 5;
  other.urgency = 2;
  other.state_changed = true;
  other.pointer_button = PointerButton::Middle;
  other.motion_trace = MotionTraceLines{{"line"}, {}};
  target.absorb(std::move(other));
  EXPECT_EQ(target.window_title, "new");
  EXPECT_EQ(target.text_render_mode, TextRenderMode::OutlineHinted);
  EXPECT_EQ(target.srgb_colors, SrgbColors::On);
  EXPECT_EQ(target.activation, 7u);
  EXPECT_EQ(target.urgency, 3);
  EXPECT_TRUE(target.blur);
  EXPECT_TRUE(target.toggle_maximize);
  EXPECT_TRUE(target.no_layout_motion);
  // Per-event members stay the target's own.
  EXPECT_FALSE(target.state_changed);
  EXPECT_EQ(target.pointer_button, PointerButton::Primary);
  ASSERT_TRUE(target.motion_trace);
  EXPECT_EQ(target.motion_trace->lines, std::vector<std::string>{"line"});
}

}  // namespace
}  // namespace tarn
