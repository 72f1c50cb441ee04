/*
 * Checks how one input event finds its handler and what the dispatch answers. An event names its
 * target by path; the dispatch looks the node up, tests that it and its ancestors are present,
 * runs the matching slot with a context of its own, and merges that context into the frame's. Most
 * tests build a small window, set a slot on "root/item", dispatch events and read the app's calls,
 * the frame context and the runtime. The later ones cover focus, the queue that pointer and key
 * input goes through, and the fixed order of the event kinds.
 */
#include <gtest/gtest.h>

#include <utility>
#include <variant>
#include <vector>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/dispatch.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;
using test::paint_hit;

struct App {
  std::vector<std::string> calls;
  bool change_state = false;
};

// A window whose root holds one keyed element, "root/item".
struct Window {
  // The hooks are bound to `app`, so `app` must stay declared above them: members are built in the
  // order of their declaration, not of this list.
  Window() : rt(make_runtime()), hooks(testing::ScriptedHooks::of(app)) {
    root = add_node(*rt, std::nullopt, "root");
    item = add_node(*rt, root, "item");
  }

  // The records are taken from the runtime anew on each call, so a test may change nodes or
  // presence between two dispatches. `frame` is shared by all of them, and requests and urgency
  // add up in it.
  bool dispatch(InputEvent event) {
    return dispatch_input_event(dispatch_entry_records(*rt), hooks, std::move(event), frame);
  }

  template <class Sig, class F>
  static SharedStateFn<Sig> handler(F f) {
    // `f` takes the App first and may leave out the slot's further arguments, as the lambdas from
    // note() do.
    return shared_typed_handler<Sig>(std::move(f));
  }

  App app;
  std::unique_ptr<Runtime> rt;
  testing::ScriptedHooks hooks;
  HandlerCx frame;
  std::uint32_t root = 0, item = 0;
};

// Every kind delivered straight to a context-taking slot.
TEST(InputDispatch, DirectKindsReachTheirSlots) {
  Window w;
  Handlers& h = handlers_of(*w.rt, w.item);
  // The name is captured by value because the handler outlives the call that made it.
  const auto note = [](std::string name) {
    return [name](App& app) { app.calls.push_back(name); };
  };
  h.on_pointer_move_local = Window::handler<void(const Point&, HandlerCx&)>(note("move"));
  h.on_hover = Window::handler<void(HandlerCx&)>(note("hover"));
  h.on_layout_tx = Window::handler<void(const Rect&, HandlerCx&)>(note("layout"));
  h.on_drawn_layout_tx = Window::handler<void(const Rect&, HandlerCx&)>(note("drawn"));
  h.on_screen_layout_tx = Window::handler<void(const Rect&)>(note("screen"));
  h.on_visible = Window::handler<void(bool, HandlerCx&)>(note("visible"));
  h.on_press = Window::handler<void(HandlerCx&)>(note("press"));
  h.on_double_press = Window::handler<void(HandlerCx&)>(note("double"));
  h.on_middle_press = Window::handler<void(HandlerCx&)>(note("middle"));
  h.on_secondary_press = Window::handler<void(const Point&, HandlerCx&)>(note("secondary"));
  h.on_drag_start = Window::handler<void(HandlerCx&)>(note("drag-start"));
  h.on_drag_end = Window::handler<void(std::uint8_t, HandlerCx&)>(note("drag-end"));
  h.on_selection_change =
      Window::handler<void(const std::optional<base::Rc<SelectionSnapshot>>&, HandlerCx&)>(
          note("selection"));
  h.dismiss = Window::handler<void(HandlerCx&)>(note("dismiss"));
  // A Dismiss event still runs the slot in this mode.
  h.dismiss_mode = DismissMode::EscapeOnly;
  h.on_hover_change = Window::handler<void(bool, HandlerCx&)>(note("hover-change"));
  const std::string path = "root/item";
  // The events stand in the order of the slots above, so the calls recorded at the end show both
  // that each slot ran and that no event reached another's slot.
  const std::vector<InputEvent> events = {
      input::PointerMoveLocal{path, 1, 2, 3, 4},
      input::Hover{path},
      input::LayoutTransform{path, {}},
      input::DrawnLayoutTransform{path, {}},
      input::ScreenLayout{path, {}},
      input::Visible{path, true},
      input::Press{path},
      input::DoublePress{path},
      input::MiddlePress{path},
      input::SecondaryPress{path, {}, {}},
      input::DragStart{path},
      input::DragEnd{path, input::DragOutcome::Moved},
      input::SelectionChange{path, std::nullopt, false, false},
      input::Dismiss{path},
      input::HoverChange{path, true},
  };
  for (const InputEvent& event : events) {
    // The list is const and dispatch() takes its event by value, so a copy is made to be moved in.
    InputEvent copy = event;
    EXPECT_TRUE(w.dispatch(std::move(copy))) << event.index();
  }
  EXPECT_EQ(w.app.calls,
            (std::vector<std::string>{"move", "hover", "layout", "drawn", "screen", "visible",
                                      "press", "double", "middle", "secondary", "drag-start",
                                      "drag-end", "selection", "dismiss", "hover-change"}));
}

// Here the handler's own bool becomes the dispatch's answer, whereas a slot returning void answers
// true for having run. The range handler says yes when the range starts at 0, so 0 to 5 gives
// true.
TEST(InputDispatch, AnsweringSlotsGiveTheResult) {
  Window w;
  Handlers& h = handlers_of(*w.rt, w.item);
  h.on_scroll_end = Window::handler<bool(bool)>([](App&, bool at_end) { return at_end; });
  h.on_visible_range = Window::handler<bool(std::uint64_t, std::uint64_t)>(
      [](App&, std::uint64_t first, std::uint64_t) { return first == 0; });
  // The near-end handler is the one that ScrollAwayChange reaches; it hands the event's flag back,
  // so false and true come out as they went in.
  h.rare_mut().near_end = NearEndGroup{
      std::nullopt, 10.0f, Window::handler<bool(bool)>([](App&, bool more) { return more; })};
  EXPECT_TRUE(w.dispatch(input::ScrollEndChange{"root/item", true}));
  EXPECT_FALSE(w.dispatch(input::ScrollEndChange{"root/item", false}));
  EXPECT_TRUE(w.dispatch(input::VisibleRange{"root/item", 0, 5}));
  EXPECT_FALSE(w.dispatch(input::ScrollAwayChange{"root/item", false}));
  EXPECT_TRUE(w.dispatch(input::ScrollAwayChange{"root/item", true}));
}

TEST(InputDispatch, MissingExitingAndAbsentTargetsRunNothing) {
  Window w;
  handlers_of(*w.rt, w.item).on_press =
      Window::handler<void(HandlerCx&)>([](App& app, HandlerCx& cx) {
        app.calls.push_back("press");
        cx.push_reveal("x");
      });
  EXPECT_FALSE(w.dispatch(input::Press{"root/gone"}));
  EXPECT_FALSE(w.dispatch(input::Hover{"root/item"}));  // no hover slot

  w.rt->motion.presence[w.rt->tree.nodes[w.item].node_id] = PresenceState::Exiting;
  EXPECT_FALSE(w.dispatch(input::Press{"root/item"}));
  // The item is made present again so that the next refusal rests on its root alone: a node counts
  // as absent when an ancestor has no presence entry.
  w.rt->motion.presence[w.rt->tree.nodes[w.item].node_id] = PresenceState::Present;
  w.rt->motion.presence.erase(w.rt->tree.nodes[w.root].node_id);
  EXPECT_FALSE(w.dispatch(input::Press{"root/item"}));
  EXPECT_TRUE(w.app.calls.empty());
  // The handler also asks for a reveal, so an empty list shows that no context was merged for a
  // refused press.
  EXPECT_TRUE(w.frame.reveal_requests.empty());
}

TEST(InputDispatch, PressFillsTheButtonAndMergesTheContext) {
  Window w;
  w.rt->input.input_log_on = true;
  handlers_of(*w.rt, w.item).on_press =
      Window::handler<void(HandlerCx&)>([](App& app, HandlerCx& cx) {
        app.calls.push_back(std::to_string(static_cast<int>(cx.pointer_button)) + "/" +
                            std::to_string(cx.pointer_button_id));
        cx.push_reveal("x");
      });
  // The button and its id reach the handler through its context: Other prints as 5 and the id as
  // 9, giving "5/9". The reveal asked for there ends up in the frame's context.
  EXPECT_TRUE(w.dispatch(input::Press{"root/item", PointerButton::Other, 9, 1}));
  EXPECT_EQ(w.app.calls, std::vector<std::string>{"5/9"});
  EXPECT_EQ(w.frame.reveal_requests.size(), 1u);
  EXPECT_EQ(w.rt->input.input_log, std::vector<std::string>{"press root/item"});
}

// The handler's scratch value is kept between the events of one drag. A start hands it 0, the
// handler stores 7.5, and the move and the up see 7.5; the next start is back at 0.
TEST(InputDispatch, DragCarryUrgencyAndLog) {
  Window w;
  w.rt->input.input_log_on = true;
  std::vector<float> seen;
  std::vector<std::uint8_t> urgency;
  handlers_of(*w.rt, w.item).on_drag =
      Window::handler<void(DragRecord&, HandlerCx&)>([&](App&, DragRecord& d, HandlerCx& cx) {
        seen.push_back(d.scratch);
        urgency.push_back(cx.urgency);
        if (d.phase == DragRecord::kStart) d.scratch = 7.5f;
      });
  const auto drag = [&](DragRecord::Phase phase) {
    DragRecord record;
    record.phase = phase;
    // A value that must not reach the handler: the dispatch puts the kept one, or 0 at a start, in
    // its place.
    record.scratch = 99.0f;
    return input::Drag{"root/item", record};
  };
  EXPECT_TRUE(w.dispatch(drag(DragRecord::kStart)));
  EXPECT_TRUE(w.dispatch(drag(DragRecord::kMove)));
  EXPECT_TRUE(w.dispatch(drag(DragRecord::kUp)));
  EXPECT_TRUE(w.dispatch(drag(DragRecord::kStart)));
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 7.5f, 7.5f, 0.0f}));
  // A move alone comes in with its urgency raised to 2. The frame's context keeps that 2 although
  // the events after it carry 0.
  EXPECT_EQ(urgency, (std::vector<std::uint8_t>{0, 2, 0, 0}));
  EXPECT_EQ(w.frame.urgency, 2);
  // Moves are left out of the log, so four events give three lines.
  EXPECT_EQ(w.rt->input.input_log,
            (std::vector<std::string>{"drag Down root/item", "drag Up root/item",
                                      "drag Down root/item"}));
}

TEST(InputDispatch, RaisedUrgencyKeepsThree) {
  // Raising lifts a lower urgency to 2 and must not pull a 3 back down.
  for (const auto& [before, after] : {std::pair{0, 2}, {2, 2}, {3, 3}}) {
    HandlerCx cx;
    cx.urgency = static_cast<std::uint8_t>(before);
    cx.raise_urgency();
    EXPECT_EQ(cx.urgency, after);
  }
}

// An element that has gone may still owe its handler a leave. Such handlers wait in hover_off
// under their path, and the leave takes the entry out, so it runs once; an enter for the same path
// then finds nothing.
TEST(InputDispatch, DepartedHoverHandlers) {
  Window w;
  std::vector<bool> departed_calls;
  w.rt->pointer.state.hover_off.push_back(DepartedHover{
      "root/left", Window::handler<void(bool, HandlerCx&)>([&](App&, bool hovered, HandlerCx&) {
        departed_calls.push_back(hovered);
      })});
  EXPECT_TRUE(w.dispatch(input::HoverChange{"root/left", false}));
  EXPECT_EQ(departed_calls, std::vector<bool>{false});
  EXPECT_TRUE(w.rt->pointer.state.hover_off.empty());
  EXPECT_FALSE(w.dispatch(input::HoverChange{"root/left", true}));

  // A node no longer present still answers a leave through its own slot.
  const auto gone = add_node(*w.rt, w.root, "gone");
  handlers_of(*w.rt, gone).on_hover_change = Window::handler<void(bool, HandlerCx&)>(
      [](App& app, bool, HandlerCx&) { app.calls.push_back("gone"); });
  w.rt->motion.presence.erase(w.rt->tree.nodes[gone].node_id);
  // Without presence an enter is refused while a leave still runs, so `calls` holds one "gone"
  // after the two events.
  EXPECT_FALSE(w.dispatch(input::HoverChange{"root/gone", true}));
  EXPECT_TRUE(w.dispatch(input::HoverChange{"root/gone", false}));
  EXPECT_EQ(w.app.calls, std::vector<std::string>{"gone"});
}

TEST(InputDispatch, WindowFocusGoesToTheContentRoot) {
  auto rt = make_runtime();
  App app;
  auto hooks = testing::ScriptedHooks::of(app);
  const auto frame_node = add_node(*rt, std::nullopt, "tarn-frame");
  const auto content = add_node(*rt, frame_node, "content");
  handlers_of(*rt, content).on_window_focus = shared_typed_handler<void(bool, HandlerCx&)>(
      [](App& a, bool focused, HandlerCx&) { a.calls.push_back(focused ? "in" : "out"); });
  HandlerCx frame;
  EXPECT_TRUE(
      dispatch_input_event(dispatch_entry_records(*rt), hooks, input::WindowFocus{true}, frame));
  // With the frame node named as content root the event goes there. It has no focus slot, so
  // nothing runs and "out" is not recorded.
  rt->tree.content_root = frame_node;
  EXPECT_FALSE(
      dispatch_input_event(dispatch_entry_records(*rt), hooks, input::WindowFocus{false}, frame));
  EXPECT_EQ(app.calls, std::vector<std::string>{"in"});
}

TEST(InputDispatch, StateChangeCountsAndAnswersFalse) {
  Window w;
  handlers_of(*w.rt, w.item).on_press =
      Window::handler<void(HandlerCx&)>([](App& app, HandlerCx& cx) {
        // The flag is copied from the app, so the same handler serves both presses: one that
        // changes nothing and answers true, and one that reports a change.
        cx.state_changed = app.change_state;
        cx.urgency = 2;
      });
  EXPECT_TRUE(w.dispatch(input::Press{"root/item"}));
  EXPECT_EQ(w.rt->input.state_change_count, 0u);
  w.app.change_state = true;
  // False here does not mean that no handler ran. The change is noted on the runtime instead, by
  // the count and the dirty mark, and is not passed on in the frame's context.
  EXPECT_FALSE(w.dispatch(input::Press{"root/item"}));
  EXPECT_EQ(w.rt->input.state_change_count, 1u);
  EXPECT_EQ(w.rt->commit.dirty, 1);
  EXPECT_FALSE(w.frame.state_changed);
}

TEST(InputDispatch, LogIsBoundedAndOffByDefault) {
  Window w;
  handlers_of(*w.rt, w.item).on_press = Window::handler<void(HandlerCx&)>([](App&) {});
  w.dispatch(input::Press{"root/item"});
  EXPECT_TRUE(w.rt->input.input_log.empty());
  w.rt->input.input_log_on = true;
  for (int i = 0; i < 600; ++i)
    w.dispatch(input::Press{"root/item"});
  // An upper bound is checked, not an exact size: 600 presses must leave at most 512 lines,
  // whichever way the log is cut.
  EXPECT_LE(w.rt->input.input_log.size(), 512u);
}

// These kinds are handled by the dispatch itself rather than by a slot. False is the answer when
// there is nothing to do: no focus to blur, no composition to finish, no node at the path.
TEST(InputDispatch, RoutedKindsAnswerFalse) {
  Window w;
  EXPECT_FALSE(w.dispatch(input::Blur{}));
  EXPECT_FALSE(w.dispatch(input::FinishComposition{}));
  EXPECT_FALSE(w.dispatch(input::FocusPath{"root/gone"}));
}

TEST(InputDispatch, FocusPathAndBlurMoveFocusWithoutTheRing) {
  Window w;
  // Starts at 1 so that the 0 below can come from nothing but the FocusPath event.
  w.rt->focus_state.focus.focus_visible = 1;
  EXPECT_TRUE(w.dispatch(input::FocusPath{"root/item"}));
  EXPECT_EQ(w.rt->focus_state.focus.focused_key, "root/item");
  EXPECT_EQ(w.rt->focus_state.focus.focus_visible, 0);
  // The blur answers true this time because an element holds the focus.
  EXPECT_TRUE(w.dispatch(input::Blur{}));
  EXPECT_FALSE(w.rt->focus_state.focus.focused_key);
}

TEST(InputDispatch, PressAtAPointQueuesThePressOfTheTopmostHandler) {
  Window w;
  const auto over = add_node(*w.rt, w.root, "over");
  paint_hit(*w.rt, w.root, Rect{0, 0, 100, 100});
  paint_hit(*w.rt, w.item, Rect{0, 0, 50, 50});
  // `over` covers the item but has no press handler, so the first click passes through it to the
  // item. The second click, at (80, 80), hits the root alone, which has none either, so one press
  // is queued for two clicks.
  paint_hit(*w.rt, over, Rect{0, 0, 50, 50});
  handlers_of(*w.rt, w.item).on_press =
      Window::handler<void(HandlerCx&)>([](App& app, HandlerCx&) { app.calls.push_back("item"); });
  const auto click = [&](Point p) {
    host_pointer_press(*w.rt, p, 0.0);
    host_pointer_release(*w.rt, p, 0.0);
  };
  click({10, 10});
  click({80, 80});
  std::vector<InputEvent> presses;
  // A click may queue other kinds too, so the presses are picked out by their type.
  for (QueuedInput& q : w.rt->input.input_queue)
    if (std::holds_alternative<input::Press>(q.event)) presses.push_back(std::move(q.event));
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_TRUE(w.dispatch(std::move(presses[0])));
  EXPECT_EQ(w.app.calls, std::vector<std::string>{"item"});
}

TEST(InputDispatch, KeysQueueAsKeyEvents) {
  auto rt = make_runtime();
  HandlerCx cx;
  KeyEvent key;
  key.key = Key::named(Key::Kind::Enter);
  // Keys given to a context are not dispatched at once: applying its requests puts them in the
  // input queue, marked as the user's input.
  cx.key_events.push_back(key);
  test::apply_requests(*rt, cx);
  ASSERT_EQ(rt->input.input_queue.size(), 1u);
  EXPECT_EQ(std::get<input::Key>(rt->input.input_queue[0].event).key.key,
            Key::named(Key::Kind::Enter));
  EXPECT_TRUE(rt->input.input_queue[0].user_input);
}

// The kinds, by their place in the event, that run without a window.
template <std::size_t... Kind>
std::vector<std::size_t> dispatch_test_windowless_kinds(std::index_sequence<Kind...>) {
  // The fold runs from left to right, so the kinds come out in ascending order, each tested on an
  // event with default contents. void() gives both branches the same type, as push_back() returns
  // void.
  std::vector<std::size_t> kinds;
  ((runs_without_window(InputEvent(std::in_place_index<Kind>)) ? kinds.push_back(Kind) : void()),
   ...);
  return kinds;
}

// Pins the place of some kinds in the variant. A kind put in between shifts those after it, and
// both the indices and the list below must follow; in that list 0 is WindowFocus, 27 is Key and 35
// is DialogResult.
TEST(InputEventRecord, KindsInOrder) {
  EXPECT_EQ(InputEvent(input::WindowFocus{}).index(), 0u);
  EXPECT_EQ(InputEvent(input::Press{}).index(), 16u);
  EXPECT_EQ(InputEvent(input::FrameDrag{}).index(), 23u);
  EXPECT_EQ(InputEvent(input::Key{}).index(), 27u);
  EXPECT_EQ(InputEvent(input::DialogResult{}).index(), 35u);
  EXPECT_EQ(InputEvent(input::A11yAction{}).index(), 39u);
  EXPECT_EQ(
      dispatch_test_windowless_kinds(std::make_index_sequence<std::variant_size_v<InputEvent>>{}),
      (std::vector<std::size_t>{0, 1, 26, 27, 28, 35}));
}

}  // namespace
}  // namespace tarn
