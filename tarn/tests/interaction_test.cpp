/*
 * Follows input events on their way into a frame: queueing them with or without an arrival time,
 * merging in drag ends that were reported from outside, and naming each interaction with its class
 * and target. merge_drag_ends both returns the new event list and updates the caller's count of
 * open drags, so the tests check the two together. The result of interaction_kind is passed on to
 * interaction_target_key, which is why a row without a kind stops there.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/interaction/drag_ends.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/interaction_kind.h"

namespace tarn {
namespace {

QueuedInput queued(InputEvent event) {
  return QueuedInput{std::move(event), std::nullopt, true};
}

// Each event as a short text: "start", "end:KEY", "press:KEY".
std::vector<std::string> texts(const std::vector<QueuedInput>& events) {
  // Events of other kinds add no text, so a comparison of these lists says nothing about them.
  std::vector<std::string> out;
  for (const QueuedInput& q : events) {
    if (const auto* end = std::get_if<input::DragEnd>(&q.event))
      out.push_back("end:" + end->path);
    else if (std::holds_alternative<input::DragStart>(q.event))
      out.push_back("start");
    else if (const auto* press = std::get_if<input::Press>(&q.event))
      out.push_back("press:" + press->path);
  }
  return out;
}

// An end that names its drag. The end without a key, which the merge treats differently, is built
// in the test itself.
ExternalDragEnd ended(std::string key) {
  return ExternalDragEnd{std::move(key), input::DragOutcome::Moved};
}

TEST(MergeDragEnds, WaitingEndsCloseOpenDrags) {
  struct Case {
    const char* name;
    std::uint32_t open;
    std::vector<InputEvent> events;
    std::vector<ExternalDragEnd> ends;
    std::vector<std::string> merged;
    std::uint32_t open_after;
  };
  const ExternalDragEnd keyless{std::nullopt, input::DragOutcome::Cancelled};
  // While drags are open, waiting ends go before the frame's first start, since they belong to
  // older drags: 2 open, minus 2 ends, plus 1 start leaves 1. With nothing open the end can only
  // belong to the new start and follows it. Without a start the ends come after the frame's own
  // events. A keyless end delivers nothing, leaves the count as it is and drops the ends behind
  // it.
  const Case cases[] = {
      {"two waiting ends go before a new start",
       2,
       {input::DragStart{"s"}},
       {ended("a"), ended("b")},
       {"end:a", "end:b", "start"},
       1},
      {"one end of three open drags cancels out with the start",
       3,
       {input::DragStart{"s"}},
       {ended("a")},
       {"end:a", "start"},
       3},
      {"a keyless end stops delivery and drops the later ends",
       2,
       {input::Press{"p"}},
       {ended("a"), keyless, ended("b")},
       {"press:p", "end:a"},
       1},
      {"a keyless end before a start counts the start and ends delivery",
       1,
       {input::DragStart{"s"}, input::DragStart{"t"}},
       {keyless, ended("a")},
       {"start", "start"},
       3},
      {"the first start with nothing open",
       0,
       {input::DragStart{"s"}},
       {ended("a")},
       {"start", "end:a"},
       0},
      {"an end inside the frame lowers the count",
       1,
       {input::DragEnd{"d", input::DragOutcome::Copied}},
       {},
       {"end:d"},
       0},
      {"with no end waiting each start counts one more open drag",
       2,
       {input::DragStart{"s"}, input::Press{"p"}, input::DragStart{"t"}},
       {},
       {"start", "press:p", "start"},
       4},
      {"with no end waiting the first start opens one",
       0,
       {input::DragStart{"s"}, input::DragEnd{"d", input::DragOutcome::Moved}},
       {},
       {"start", "end:d"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QueuedInput> events;
    for (const InputEvent& e : c.events)
      events.push_back(queued(e));
    // The merge writes the count through a reference, so it works on a copy and the table row
    // stays as written.
    std::uint32_t open = c.open;
    const std::vector<QueuedInput> merged = merge_drag_ends(std::move(events), c.ends, open);
    EXPECT_EQ(texts(merged), c.merged);
    EXPECT_EQ(open, c.open_after);
  }
}

// The frame hands the merged events' buffer back to the input queue, so
// a merge with nothing to add keeps the buffer it was given.
TEST(MergeDragEnds, NoWaitingEndKeepsTheEventsBuffer) {
  std::vector<QueuedInput> events;
  events.reserve(8);
  events.push_back(queued(input::Press{"p"}));
  // The address is taken before the move. Moving a vector hands over its allocation, so an equal
  // address afterwards shows that no second buffer was filled.
  const QueuedInput* buffer = events.data();
  std::uint32_t open = 0;
  const std::vector<QueuedInput> merged = merge_drag_ends(std::move(events), {}, open);
  EXPECT_EQ(merged.data(), buffer);
  EXPECT_EQ(texts(merged), std::vector<std::string>{"press:p"});
}

TEST(MergeDragEnds, DeliveredEndsCarryTheOutcomeAndCountAsUserInput) {
  std::uint32_t open = 1;
  // An end is delivered even when the frame has no events of its own, and it still lowers the
  // count from 1 to 0.
  const std::vector<QueuedInput> merged = merge_drag_ends({}, {ended("a")}, open);
  ASSERT_EQ(merged.size(), 1u);
  const auto& end = std::get<input::DragEnd>(merged[0].event);
  EXPECT_EQ(end.outcome, input::DragOutcome::Moved);
  EXPECT_FALSE(merged[0].arrival.has_value());
  EXPECT_TRUE(merged[0].user_input);
  EXPECT_EQ(open, 0u);
}

TEST(InputQueue, UserInputFollowsArrivalForKindsTheRuntimeQueuesItself) {
  struct Case {
    const char* name;
    InputEvent event;
    bool without_arrival;
  };
  // The last column is the user_input flag expected when no arrival is known. A keyboard state is
  // judged by its report: a reset does not count as user input, while a key header does.
  const Case cases[] = {
      {"window focus", input::WindowFocus{true}, false},
      {"selection change", input::SelectionChange{"s", std::nullopt, false, false}, false},
      {"visibility", input::Visible{"v", true}, false},
      {"finish composition", input::FinishComposition{}, false},
      {"clipboard read", input::ClipboardRead{}, false},
      {"composition state", input::KeyboardState{KeyEvent{}, KeysReset{}}, false},
      {"modifier state", input::KeyboardState{KeyEvent{}, KeyHeader{.shift = 1}}, true},
      {"press", input::Press{"b"}, true},
      {"key", input::Key{}, true},
      {"dialog result", input::DialogResult{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QueuedInput> queue;
    queue_input_event(queue, c.event);
    {
      // The inner braces end the scope after one call. Without them the arrival would still be in
      // force for whatever the same round queued later.
      const ArrivalScope arrival(std::chrono::steady_clock::now());
      queue_input_event(queue, c.event);
    }
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_FALSE(queue[0].arrival.has_value());
    EXPECT_EQ(queue[0].user_input, c.without_arrival);
    // Inside the scope every kind counts as user input, including those that do not count without
    // an arrival.
    EXPECT_TRUE(queue[1].arrival.has_value());
    EXPECT_TRUE(queue[1].user_input);
  }
}

TEST(InputQueue, PrependedEventsGoFirstInTheirOrder) {
  std::vector<QueuedInput> queue;
  queue_input_event(queue, input::Press{"q"});
  std::vector<QueuedInput> front{queued(input::Press{"a"}), queued(input::Press{"b"})};
  // Putting the events in front one at a time would turn them into b, a, q. The source vector is
  // left empty, so its events cannot be queued twice.
  prepend_input_events(queue, front);
  EXPECT_EQ(texts(queue), (std::vector<std::string>{"press:a", "press:b", "press:q"}));
  EXPECT_TRUE(front.empty());
}

TEST(InteractionKind, NamesClassesAndTargets) {
  struct Case {
    const char* name;
    InputEvent event;
    bool editor_focused;
    std::optional<std::string_view> focused;
    std::optional<std::string_view> kind_name;
    InteractionClass kind_class;
    std::optional<std::string_view> target;
  };
  using enum InteractionClass;
  // A wheel event takes the first key of its chain as target and has none when the chain is empty,
  // even with "field" focused. Dropped files have no target either, while keys and a finished
  // composition fall back on the focused key.
  const Case cases[] = {
      {"key with nothing focused", input::Key{}, false, std::nullopt, "key", Discrete,
       std::nullopt},
      {"key into a focused field", input::Key{}, true, "field", "key_edit", Discrete, "field"},
      {"wheel with an empty chain", input::Wheel{}, false, "field", "on_wheel", Continuous,
       std::nullopt},
      {"wheel over a chain", input::Wheel{{"list", "page"}, {}}, false, std::nullopt, "on_wheel",
       Continuous, "list"},
      {"hover change", input::HoverChange{"b", true}, false, std::nullopt, "on_hover_change",
       HoverLike, "b"},
      {"press", input::Press{"b"}, false, std::nullopt, "on_press", Discrete, "b"},
      {"finish composition", input::FinishComposition{}, false, "field", "key_edit", Discrete,
       "field"},
      {"dropped files", input::FileDrop{}, false, "field", "on_drop_files", Discrete, std::nullopt},
      {"key up is not traced", input::KeyUp{}, false, std::nullopt, std::nullopt, Discrete,
       std::nullopt},
      {"visibility is not traced", input::Visible{"v", true}, false, std::nullopt, std::nullopt,
       Discrete, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<InteractionKind> kind = interaction_kind(c.event, c.editor_focused);
    ASSERT_EQ(kind.has_value(), c.kind_name.has_value());
    // An untraced event has no kind to read, so the class and target in its row are fillers that
    // are not compared.
    if (!kind) continue;
    EXPECT_EQ(kind->name, *c.kind_name);
    EXPECT_EQ(kind->kind_class, c.kind_class);
    EXPECT_EQ(interaction_target_key(c.event, kind->target, c.focused), c.target);
  }
}

}  // namespace
}  // namespace tarn
