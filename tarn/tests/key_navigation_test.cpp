/*
 * Sends keys through the runtime and checks who receives them and where focus ends up. Most tests
 * build a small tree in a harness, set the focus, and then pass keys through the key entry into
 * the input queue and from there through the dispatch, as a frame would. The outcome is read from
 * the runtime's focus and scroll state, from the application's log of calls, and from the handler
 * context that collects requests such as clipboard writes. The tests of the side chord, the repeat
 * guard and the key entry's bookkeeping call those functions directly instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tarn-edit/ime.h"
#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/dispatch.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/input/navigate.h"
#include "tarn/runtime/input/side_chord.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;

// The state that handlers reach. The log is compared as a whole, so an extra call or a changed
// order fails a test just as a missing call does.
struct NavigationApp {
  std::vector<std::string> calls;
  EditBuffer buffer;
};

// Key headers store the physical key as a byte, so the enumerator has to be converted explicitly.
constexpr auto code(PhysicalKey key) {
  return static_cast<std::uint8_t>(key);
}

KeyEvent text(std::string t) {
  return KeyEvent{Key::text_key(std::move(t))};
}
KeyEvent named(Key::Kind kind) {
  return KeyEvent{Key::named(kind)};
}

// A window whose keys go through the host's key entry and then the
// frame's dispatch, as the window host and the frame step do it.
struct Keys {
  // Members are initialised in the order of their declaration, so app already exists when the
  // hooks take hold of it. Moving app below hooks in the member list would break that.
  Keys() : rt(make_runtime()), hooks(testing::ScriptedHooks::of(app)) {
    root = node(std::nullopt, "root");
  }
  // The hooks and the app script hold the addresses of its members.
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;

  std::uint32_t node(std::optional<std::uint32_t> parent, std::string key) {
    const std::uint32_t i = add_node(*rt, parent, std::move(key));
    // A node needs an area to be a Tab stop, since one of zero width is passed over. Every node
    // therefore gets a size here, and tests that need another set it afterwards.
    rt->tree.nodes[i].size = Point{10, 10};
    return i;
  }
  // Creates the semantics on first use and returns them for writing, so repeated calls for one
  // node add to what is already there.
  Semantics& semantics(std::uint32_t i) {
    RetainedNode& n = rt->tree.nodes[i];
    if (!n.semantics) n.semantics = base::Rc<Semantics>::make();
    return n.semantics->make_mut();
  }
  // A focusable element whose press is noted by its key.
  std::uint32_t button(std::uint32_t parent, std::string key, std::int32_t tab_index = 0) {
    // The key is copied into the node rather than moved, because the press handler below still
    // needs it for its log entry.
    const std::uint32_t i = node(parent, key);
    semantics(i).behaviour_mut().focusable = 1;
    semantics(i).behaviour_mut().tab_index = tab_index;
    handlers_of(*rt, i).on_press = shared_typed_handler<void(HandlerCx&)>(
        [key](NavigationApp& a, HandlerCx&) { a.calls.push_back("press " + key); });
    return i;
  }
  // A text field whose buffer is the app's.
  std::uint32_t field(std::uint32_t parent, std::string key) {
    const std::uint32_t i = node(parent, std::move(key));
    semantics(i).behaviour_mut().focusable = 1;
    // The handler returns the application's one buffer, so two fields in the same harness would
    // edit the same text.
    semantics(i).edit_field.emplace().buffer = shared_typed_handler<EditBuffer&()>(
        [](NavigationApp& a) -> EditBuffer& { return a.buffer; });
    return i;
  }
  // A focusable text whose links note their activation.
  std::uint32_t linked_text(std::uint32_t parent, std::string key,
                            const std::vector<std::string>& targets) {
    const std::uint32_t i = node(parent, std::move(key));
    semantics(i).behaviour_mut().focusable = 1;
    TextExtras extras;
    for (const std::string& target : targets) {
      TextLink link;
      link.target = target;
      extras.links.push_back(std::move(link));
    }
    // One handler serves all links of the text. The target it is given tells them apart in the
    // log.
    extras.on_link = shared_typed_handler<void(const std::string&, HandlerCx&)>(
        [](NavigationApp& a, const std::string& target, HandlerCx&) {
          a.calls.push_back("link " + target);
        });
    TextSpec text;
    text.extras = base::Rc<TextExtras>::make(std::move(extras));
    rt->tree.nodes[i].text = base::Rc<TextSpec>::make(std::move(text));
    return i;
  }
  // Installs an application hook that logs each key it is offered and consumes those whose text is
  // in the list. With an empty list it declines everything but still logs, which shows whether a
  // key got as far as the application. The entry joins the kind and the text, as in "app Text1"; a
  // key without text leaves just its kind, as in "app Tab".
  void app_takes(std::vector<std::string> texts) {
    hooks.on_key = [this, texts](const KeyEvent& e, HandlerCx&) {
      app.calls.push_back("app " + std::string(key_kind_name(e.key.kind)) +
                          std::string(e.key.text.view()));
      return std::ranges::find(texts, e.key.text.view()) != texts.end();
    };
  }
  // Marks every node from the modal root to the end of the list. The mask is as long as the tree
  // is now, so this has to be called after the last node was added, and again if more are added
  // later. Nodes placed after the dialog are marked too, though they lie outside the trap root.
  void trap(std::uint32_t modal_root) {
    std::vector<std::uint8_t> mask(rt->tree.nodes.size(), 0);
    for (std::uint32_t i = modal_root; i < mask.size(); ++i)
      mask[i] = 1;
    rt->modal.mask = std::move(mask);
    rt->modal.trap_root = modal_root;
  }
  // Focus is held by path, so the key is first looked up in the tree. Without a key the focus is
  // cleared.
  void focus(std::optional<std::string> key, std::uint8_t visible = 1) {
    focus_set(focus_move_records(*rt),
              key ? std::optional(std::string(rt->tree.nodes[index_of(*key)].path)) : std::nullopt,
              visible);
  }

  // Answers whether the key was consumed.
  bool key(KeyEvent event, std::uint8_t physical = code(PhysicalKey::Unidentified),
           bool repeat = false) {
    KeyHeader header;
    header.shift = event.shift ? 1 : 0;
    header.control = event.control ? 1 : 0;
    // Command mirrors Control. Alt and meta of the event are not carried into the header, so a
    // test that needs them cannot use this helper as it stands.
    header.command = header.control;
    header.pressed = 1;
    header.repeat = repeat ? 1 : 0;
    header.physical = physical;
    EXPECT_TRUE(key_entry(key_entry_records(*rt), header, std::move(event)));
    bool consumed = false;
    // The queue is swapped for an empty one before the loop, so an event queued by a handler
    // cannot disturb the iteration and waits for the next delivery. If several events are
    // delivered, the answer is that of the last one.
    for (QueuedInput& q : std::exchange(rt->input.input_queue, {}))
      consumed =
          dispatch_input_event(dispatch_entry_records(*rt), hooks, std::move(q.event), frame);
    return consumed;
  }
  bool tab(bool shift = false) {
    KeyEvent e = named(Key::Kind::Tab);
    e.shift = shift;
    return key(std::move(e), code(PhysicalKey::Tab));
  }

  std::uint32_t index_of(const std::string& key) const {
    for (std::uint32_t i = 0; i < rt->tree.nodes.size(); ++i)
      if (rt->tree.nodes[i].key == key) return i;
    // A missing key fails the test but lets it run on with the root's index, so later failures in
    // the same test may only follow from this one.
    ADD_FAILURE() << "no node " << key;
    return 0;
  }
  std::string focused() const {
    const std::optional<std::uint32_t> i = focused_element(rt->tree.nodes, rt->focus_state.focus);
    return i ? *rt->tree.nodes[*i].key : "-";
  }

  NavigationApp app;
  std::unique_ptr<Runtime> rt;
  testing::ScriptedHooks hooks;
  HandlerCx frame;
  std::uint32_t root = 0;
};

// "late" (tab index 2), "early" (1), "first", a list of three items, a
// button the Tab order passes over, and "last".
void tab_tree(Keys& k) {
  // "late" is added before "early" although its tab index is higher, so tree order and Tab order
  // disagree and a mix-up of the two shows.
  k.button(k.root, "late", 2);
  k.button(k.root, "early", 1);
  k.button(k.root, "first");
  const std::uint32_t list = k.node(k.root, "list");
  k.rt->tree.nodes[list].role = "list";
  for (const char* item : {"item1", "item2", "item3"})
    k.button(list, item);
  k.button(k.root, "skipped", -1);
  k.button(k.root, "last");
}

TEST(TabOrder, TabIndexThenTreeOrderOneStopPerCompositeWrapping) {
  struct Case {
    const char* name;
    std::optional<std::string> from;
    bool back;
    const char* to;
  };
  // The sequence is early, late, first, the list as one stop, last, and then early again.
  // "skipped" is not part of it, but its place in the tree still counts: forward from there leads
  // to "last", and back leads to the list, which is entered at item1.
  const Case cases[] = {
      {"nothing focused: the first stop", std::nullopt, false, "early"},
      {"nothing focused, back: the last stop", std::nullopt, true, "last"},
      {"positive tab indexes first, ascending", "early", false, "late"},
      {"then index-0 stops in tree order", "late", false, "first"},
      {"a composite is entered at its first item", "first", false, "item1"},
      {"a composite is left at once", "item1", false, "last"},
      {"the focused item is its composite's stop", "item2", false, "last"},
      {"back into a composite without focus: its first item", "last", true, "item1"},
      {"Tab wraps", "last", false, "early"},
      {"Shift+Tab wraps", "early", true, "last"},
      {"focus outside the sequence: the next stop in tree order", "skipped", false, "last"},
      {"focus outside the sequence, back: the stop before it", "skipped", true, "item1"},
  };
  for (const Case& c : cases) {
    Keys k;
    tab_tree(k);
    // Focus starts out not visible, so the check for visibility below proves that Tab itself
    // turned it on.
    k.focus(c.from, 0);
    EXPECT_TRUE(k.tab(c.back)) << c.name;
    EXPECT_EQ(k.focused(), c.to) << c.name;
    EXPECT_EQ(k.rt->focus_state.focus.focus_visible, 1) << c.name;
    ASSERT_FALSE(k.frame.reveal_requests.empty()) << c.name;
    // The move also has to ask for the newly focused element to be scrolled into view, by the same
    // path the focus holds.
    EXPECT_EQ(k.frame.reveal_requests.back().name, k.rt->focus_state.focus.focused_key) << c.name;
  }
}

// With nothing focused, Tab starts beside the element that last held
// focus while it is there; the sequence order decides, as for focus
// outside it.
TEST(TabOrder, AfterABlurTabStartsBesideWhatLostFocus) {
  struct Case {
    const char* name;
    std::string blurred;
    bool back;
    const char* to;
  };
  // Going back from "first" leads to "late", its neighbour in the Tab sequence, and not to the
  // node before it in the tree, "early". An empty name stands for a node that no longer exists.
  const Case cases[] = {
      {"the next stop in tree order", "first", false, "item1"},
      {"back: the stop before it in tree order", "first", true, "late"},
      {"from a node outside the sequence", "skipped", false, "last"},
      {"a node that is gone: the first stop", "", false, "early"},
  };
  for (const Case& c : cases) {
    Keys k;
    tab_tree(k);
    if (!c.blurred.empty()) k.focus(c.blurred);
    focus_set(focus_move_records(*k.rt), std::nullopt, false);
    // Nothing was focused in this row, so a path that matches no node is put in by hand. Tab then
    // has to begin as if nothing had ever held focus.
    if (c.blurred.empty()) k.rt->focus_state.focus.restore_path = "root/gone";
    EXPECT_TRUE(k.tab(c.back)) << c.name;
    EXPECT_EQ(k.focused(), c.to) << c.name;
  }
}

// A text's links are steps of its Tab stop: Tab enters at the first link
// and walks them before it leaves, Shift+Tab enters at the last; Enter
// activates the focused link, a held Enter's repeats do not.
TEST(TabOrder, ATextsLinksAreStepsOfItsStop) {
  Keys k;
  k.button(k.root, "before");
  k.linked_text(k.root, "text", {"a", "b", "c"});
  k.button(k.root, "after");
  k.focus("before");
  struct Step {
    bool back;
    const char* focused;
    std::optional<std::uint64_t> link;
  };
  // The walk passes links 0, 1 and 2 before it leaves the text. Coming back it enters at link 2
  // and then steps to 1, which is why the Enter that follows activates "b".
  const Step steps[] = {
      {false, "text", 0}, {false, "text", 1}, {false, "text", 2}, {false, "after", std::nullopt},
      {true, "text", 2},  {true, "text", 1},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(k.tab(s.back));
    EXPECT_EQ(k.focused(), s.focused);
    EXPECT_EQ(k.rt->focus_state.focus.focused_link, s.link) << s.focused;
  }
  EXPECT_TRUE(k.key(named(Key::Kind::Enter), code(PhysicalKey::Enter)));
  // The repeat is consumed but activates nothing, so the log below holds a single entry.
  EXPECT_TRUE(k.key(named(Key::Kind::Enter), code(PhysicalKey::Enter), true));
  EXPECT_EQ(k.app.calls, std::vector<std::string>{"link b"});
  k.focus("after");
  EXPECT_FALSE(k.rt->focus_state.focus.focused_link) << "focus leaving forgets the link";
}

// A focus move tells the element losing focus that its key sequence
// ended, takes the old caret box away, and brings the fields' buffers in
// line: the focused one knows it, and one losing focus keeps what its
// input method composed.
TEST(FocusMoves, TheLosingElementHearsItAndTheFieldsBuffersFollow) {
  Keys k;
  const std::uint32_t a = k.button(k.root, "a");
  k.semantics(a).behaviour_mut().keyboard_state_handler =
      shared_typed_handler<bool(std::uint64_t, HandlerCx&)>(
          [](NavigationApp& app, std::uint64_t packed, HandlerCx&) {
            app.calls.push_back("a state " + std::to_string(input_state_kind(packed)));
            return false;
          });
  k.field(k.root, "field");
  k.focus("a");
  // Pretends that an earlier paint left a caret box, so that the check after the move can see it
  // being taken away.
  k.rt->paint.pass.text_input.set = true;
  EXPECT_TRUE(k.tab());
  EXPECT_EQ(k.focused(), "field");
  // Kind 0 is the report of the Tab press itself, which the button hears first because it still
  // has focus. Kind 3 is the end of its key sequence, sent when focus leaves.
  EXPECT_EQ(k.app.calls, (std::vector<std::string>{"a state 0", "a state 3"}));
  EXPECT_FALSE(k.rt->paint.pass.text_input.set);
  EXPECT_TRUE(k.app.buffer.focused);
  // Starts a composition in the focused field, so the next move has something unfinished to
  // settle.
  apply_ime(k.app.buffer, ime::Preedit{"ka", std::nullopt, {}});
  // The typed composition changes the application's state, which the
  // delivery reports instead of the key.
  k.tab();
  EXPECT_EQ(k.focused(), "a");
  EXPECT_EQ(k.app.buffer.text.view(), "ka") << "the composition is typed, not dropped";
  // The composition has ended as well: its text is now ordinary text, and no later event can
  // replace it.
  EXPECT_FALSE(k.app.buffer.composition);
  EXPECT_FALSE(k.app.buffer.focused);
}

TEST(TabOrder, HiddenDisabledAndEmptyStopsArePassedOver) {
  Keys k;
  k.button(k.root, "a");
  const std::uint32_t disabled = k.button(k.root, "disabled");
  // Each obstacle takes a different way: the disabled flag, a width of zero, and an opacity of
  // zero on a parent, which also hides the focusable button inside it.
  k.semantics(disabled).disabled = 1;
  const std::uint32_t empty = k.button(k.root, "empty");
  k.rt->tree.nodes[empty].size = Point{0, 10};
  const std::uint32_t faded = k.node(k.root, "faded");
  k.rt->tree.nodes[faded].opacity = 0.0f;
  k.button(faded, "inside-faded");
  k.button(k.root, "b");
  EXPECT_EQ(tab_sequence(k.rt->tree.nodes, std::nullopt, std::nullopt),
            (std::vector<std::uint32_t>{k.index_of("a"), k.index_of("b")}));
  // An empty sequence has no next stop, so callers have to deal with getting none.
  EXPECT_FALSE(next_tab_stop({}, std::nullopt, false));
}

// Arrows, Home and End among a composite's items: vertical composites take
// Up and Down only; lists stop at their ends, menus wrap; a horizontal
// composite's arrows follow its direction; an element that is no item leaves the key alone.
TEST(CompositeKeys, ArrowsHomeAndEndMoveAmongTheItems) {
  struct Case {
    const char* name;
    const char* role;
    bool right_to_left;
    const char* from;
    Key::Kind key;
    bool consumed;
    const char* to;
  };
  // A key can be consumed without moving focus: Down on the last item of a list stays on "c" but
  // goes no further. Left in a vertical menu is not consumed and remains available to others. In
  // the right-to-left grid, Right leads from "b" to the earlier item "a".
  const Case cases[] = {
      {"Down to the next item", "menu", false, "b", Key::Kind::Down, true, "c"},
      {"a menu wraps forward", "menu", false, "c", Key::Kind::Down, true, "a"},
      {"and backward", "menu", false, "a", Key::Kind::Up, true, "c"},
      {"a list stops at its end", "list", false, "c", Key::Kind::Down, true, "c"},
      {"a vertical composite leaves Left alone", "menu", false, "b", Key::Kind::Left, false, "b"},
      {"Home", "listbox", false, "c", Key::Kind::Home, true, "a"},
      {"End", "listbox", false, "a", Key::Kind::End, true, "c"},
      {"Right in a grid", "grid", false, "a", Key::Kind::Right, true, "b"},
      {"Right in a right-to-left grid", "grid", true, "b", Key::Kind::Right, true, "a"},
      {"a grid stops at its start", "grid", false, "a", Key::Kind::Left, true, "a"},
      {"no item of the composite", "menu", false, "heading", Key::Kind::Down, false, "heading"},
  };
  for (const Case& c : cases) {
    Keys k;
    const std::uint32_t box = k.node(k.root, "box");
    k.rt->tree.nodes[box].role = c.role;
    k.rt->tree.nodes[box].rtl = c.right_to_left;
    // Inside the composite but no item of it: it takes no focus itself.
    k.node(box, "heading");
    for (const char* item : {"a", "b", "c"}) {
      const std::uint32_t i = k.button(box, item);
      // The radio role makes the items of the listbox rows react to being reached, which the log
      // of presses checks below.
      if (std::string_view(c.role) == "listbox") k.rt->tree.nodes[i].role = "radio";
    }
    k.focus(std::string(c.from));
    EXPECT_EQ(k.key(named(c.key)), c.consumed) << c.name;
    EXPECT_EQ(k.focused(), c.to) << c.name;
    // Radio items are chosen as they are reached.
    const bool chosen = std::string_view(c.role) == "listbox";
    // Plain items must not be pressed by mere movement, so the log has to be empty for the other
    // roles.
    EXPECT_EQ(k.app.calls, chosen ? std::vector<std::string>{"press " + std::string(c.to)}
                                  : std::vector<std::string>{})
        << c.name;
  }
}

// Page buttons under a dialog "dialog" with "cancel" and "delete".
void dialog_tree(Keys& k, bool with_buttons, bool with_dismiss) {
  k.button(k.root, "page");
  const std::uint32_t dialog = k.node(k.root, "dialog");
  if (with_buttons) {
    k.button(dialog, "cancel");
    k.button(dialog, "delete");
  }
  if (with_dismiss) {
    Handlers& h = handlers_of(*k.rt, dialog);
    h.dismiss = shared_typed_handler<void(HandlerCx&)>(
        [](NavigationApp& a, HandlerCx&) { a.calls.push_back("dismiss"); });
    h.dismiss_mode = DismissMode::EscapeOrPressOutside;
  }
  // The trap comes last because its mask covers the nodes that exist at this moment.
  k.trap(dialog);
}

TEST(ModalKeys, TabIsTrappedInTheDialog) {
  Keys k;
  dialog_tree(k, true, true);
  // A caption button after the dialog, which the modal leaves usable.
  k.button(k.root, "minimise");
  // The dialog was trapped before this button existed, so the mask is made anew. The button is
  // then marked like the dialog's nodes but is not inside the dialog, and the walk below shows
  // that Tab does not reach it.
  k.trap(k.index_of("dialog"));
  // Focus starts outside the dialog, so the first Tab has to bring it in rather than go on through
  // the page.
  k.focus("page", 0);
  std::vector<std::string> walk;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(k.tab());
    walk.push_back(k.focused());
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"cancel", "delete", "cancel", "delete"}));
  EXPECT_TRUE(k.tab(true));
  EXPECT_EQ(k.focused(), "cancel");

  // With no stop to move to, focus stays on the page, but the key must not pass on to anyone else.
  Keys empty;
  dialog_tree(empty, false, true);
  empty.focus("page", 0);
  EXPECT_TRUE(empty.tab()) << "Tab in a modal without stops is consumed";
  EXPECT_EQ(empty.focused(), "page");
}

TEST(ModalKeys, EscapeDismissesTheModalRootOnce) {
  struct Case {
    const char* name;
    bool with_dismiss;
    bool repeat;
    std::vector<std::string> calls;
    const char* focus_after;
  };
  // Escape is consumed in all three rows, whether or not something is dismissed. That keeps a held
  // key, or a dialog that cannot be dismissed this way, from passing Escape on to the application
  // behind it.
  const Case cases[] = {
      {"Escape dismisses and clears focus", true, false, {"dismiss"}, "-"},
      {"a repeat dismisses nothing", true, true, {}, "cancel"},
      {"a root without a dismiss handler keeps the key", false, false, {}, "cancel"},
  };
  for (const Case& c : cases) {
    Keys k;
    dialog_tree(k, true, c.with_dismiss);
    // The hook declines everything, so an Escape that slipped past the dialog would appear in the
    // log as "app Escape".
    k.app_takes({});
    k.focus("cancel");
    EXPECT_TRUE(k.key(named(Key::Kind::Escape), code(PhysicalKey::Escape), c.repeat)) << c.name;
    EXPECT_EQ(k.app.calls, c.calls) << c.name;
    EXPECT_EQ(k.focused(), c.focus_after) << c.name;
  }
}

// Who gets a key: the application before navigation when nothing is
// focused, after it otherwise; activation keys press the focused element
// but never a field's.
TEST(KeyRouting, WhoConsumesWhat) {
  struct Case {
    const char* name;
    std::optional<std::string> focus;
    KeyEvent key;
    bool repeat;
    bool consumed;
    std::vector<std::string> calls;
  };
  KeyEvent control_tab = named(Key::Kind::Tab);
  control_tab.control = true;
  // Without focus the application is asked first, so the log shows "app Tab" before Tab moves the
  // focus. With the button focused, navigation takes Tab and the application does not hear of it.
  // A repeated Space is consumed without a press, so holding the key neither presses again nor
  // reaches the application.
  const Case cases[] = {
      {"unfocused: the app first", std::nullopt, text("1"), false, true, {"app Text1"}},
      {"unfocused: an app that declines", std::nullopt, text("q"), false, false, {"app Textq"}},
      {"unfocused Tab the app declines moves focus",
       std::nullopt,
       named(Key::Kind::Tab),
       false,
       true,
       {"app Tab"}},
      {"Space presses the focused button", "button", text(" "), false, true, {"press button"}},
      {"Enter presses it too", "button", named(Key::Kind::Enter), false, true, {"press button"}},
      {"a repeated Space presses nothing", "button", text(" "), true, true, {}},
      {"Space in a field is the field's", "field", text(" "), false, false, {"app Text "}},
      {"focused: the app after navigation", "button", text("1"), false, true, {"app Text1"}},
      {"focused Tab is navigation's", "button", named(Key::Kind::Tab), false, true, {}},
      {"Ctrl+Tab is no navigation", "button", control_tab, false, false, {"app Tab"}},
      {"a modifier the app declines goes on",
       "button",
       KeyEvent{Key::modifier_key(Modifier::ShiftLeft, true)},
       false,
       false,
       {"app Modifier"}},
  };
  for (const Case& c : cases) {
    Keys k;
    k.button(k.root, "button");
    // The field is built as a button with an edit field added, so it does have a press handler. A
    // Space that wrongly activated it would be logged as "press field".
    const std::uint32_t field = k.button(k.root, "field");
    k.semantics(field).edit_field.emplace();
    k.app_takes({"1"});
    k.focus(c.focus);
    EXPECT_EQ(k.key(c.key, code(PhysicalKey::Unidentified), c.repeat), c.consumed) << c.name;
    EXPECT_EQ(k.app.calls, c.calls) << c.name;
  }
}

// Control+C copies a text selection that runs from "hello world" into
// "more", in the command form and as the window reports it (the letter as
// text with Control held); without one the key goes on. Control+A selects
// the scope's text.
TEST(KeyRouting, SelectAllAndCopyChords) {
  const auto chord = [](char32_t letter, bool shift = false) {
    KeyEvent e{Key::command_key(letter)};
    e.control = true;
    e.shift = shift;
    return e;
  };
  const auto typed_chord = [](const char* letter) {
    KeyEvent e{Key::text_key(letter)};
    e.control = true;
    return e;
  };
  struct Case {
    const char* name;
    bool selected;
    KeyEvent key;
    bool repeat;
    bool consumed;
    std::optional<std::string> copied;
  };
  // The copied text comes from two nodes and is joined by a line break: "hello world" from offset
  // 6 gives "world", and "more" up to offset 2 gives "mo". A chord that copies nothing is not
  // consumed, so it can still serve as an ordinary key.
  const Case cases[] = {
      {"Control+C copies the selection", true, chord(U'c'), false, true, "world\nmo"},
      {"Control+C as the window reports it", true, typed_chord("c"), false, true, "world\nmo"},
      {"nothing selected", false, chord(U'c'), false, false, std::nullopt},
      {"a repeat copies nothing", true, chord(U'c'), true, false, std::nullopt},
      {"Shift is another chord", true, chord(U'c', true), false, false, std::nullopt},
      {"Control+A selects the scope's text", false, chord(U'a'), false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    Keys k;
    for (const auto& [key, words] : {std::pair{"note", "hello world"}, std::pair{"tail", "more"}}) {
      TextSpec spec;
      spec.text = words;
      spec.selectable = 1;
      k.rt->tree.nodes[k.node(k.root, key)].text = base::Rc<TextSpec>::make(std::move(spec));
    }
    // Makes the root the scope that Control+A works in, so the selection covers both texts.
    k.rt->tree.nodes[k.root].selection_root = 1;
    if (c.selected) {
      SelectionRange range;
      range.anchor = {std::string(k.rt->tree.nodes[k.index_of("note")].path), "hello world", {}};
      range.focus =
          SelectionEndpoint{std::string(k.rt->tree.nodes[k.index_of("tail")].path), "more", {}};
      // The anchor offset counts within "hello world" and the focus offset within "more", each in
      // its own node's text.
      range.anchor_offset = 6;
      range.focus_offset = 2;
      k.rt->selection = selection_store::Settled{range};
    }
    EXPECT_EQ(k.key(c.key, code(PhysicalKey::Unidentified), c.repeat), c.consumed) << c.name;
    const std::optional<ClipboardContent>& write = k.frame.clipboard_write;
    EXPECT_EQ(write ? std::optional(write->text) : std::nullopt, c.copied) << c.name;
    if (c.key.key == Key::command_key(U'a')) {
      const SelectionRange* all = selection_range(k.rt->selection);
      // The pointer is checked with an assertion that ends the test, because the lines below read
      // through it.
      ASSERT_NE(all, nullptr) << c.name;
      EXPECT_EQ(all->anchor_offset, 0u) << c.name;
      // Offset 0 lies in the first text and offset 4 is the length of "more", so the range spans
      // the whole scope.
      EXPECT_EQ(all->focus_offset, 4u) << c.name << ": to the end of \"more\"";
    }
  }
}

// The focused element's key handlers come first, nearest first; Enter that
// no element takes presses the last default button; fields skip the
// handlers.
TEST(KeyRouting, KeyHandlersAndTheDefaultButton) {
  struct Case {
    const char* name;
    std::optional<std::string> focus;
    KeyEvent key;
    bool repeat;
    bool ok_disabled;
    bool consumed;
    std::vector<std::string> calls;
  };
  const KeyEvent enter = named(Key::Kind::Enter);
  // The log shows the order of the offers: the button's handler, then the card's, then activation
  // or the application. Enter carries no text, so its entries end in a space. Enter on the button
  // presses it only after both handlers declined, and the default button is not considered then.
  // If the default button is disabled, Enter goes on to the application.
  const Case cases[] = {
      {"the button's own handler", "button", text("b"), false, false, true, {"key button b"}},
      {"its card's after it declines",
       "button",
       text("k"),
       false,
       false,
       true,
       {"key button k", "key card k"}},
      {"both decline: the app",
       "button",
       text("x"),
       false,
       false,
       false,
       {"key button x", "key card x", "app Textx"}},
      {"a field skips the handlers", "field", text("k"), false, false, false, {"app Textk"}},
      {"Enter with nothing focused: the default button",
       std::nullopt,
       enter,
       false,
       false,
       true,
       {"press ok"}},
      {"a repeat presses nothing but is taken", std::nullopt, enter, true, false, true, {}},
      {"a disabled default button", std::nullopt, enter, false, true, false, {"app Enter"}},
      {"Enter on a button is the button's",
       "button",
       enter,
       false,
       false,
       true,
       {"key button ", "key card ", "press button"}},
  };
  for (const Case& c : cases) {
    Keys k;
    const std::uint32_t card = k.node(k.root, "card");
    const std::uint32_t button = k.button(card, "button");
    const std::uint32_t field = k.button(k.root, "field");
    // As a field it must skip handlers on its way, yet the text still reaches the application.
    k.semantics(field).edit_field.emplace();
    const std::uint32_t ok = k.button(k.root, "ok");
    k.semantics(ok).behaviour_mut().default_action = 1;
    k.semantics(ok).disabled = c.ok_disabled ? 1 : 0;
    for (const auto& [at, takes] : {std::pair{button, "b"}, std::pair{card, "k"}}) {
      const std::string key = *k.rt->tree.nodes[at].key;
      handlers_of(*k.rt, at).on_key = shared_typed_handler<bool(const KeyEvent&, HandlerCx&)>(
          [key, takes = std::string(takes)](NavigationApp& a, const KeyEvent& e, HandlerCx&) {
            a.calls.push_back("key " + key + " " + std::string(e.key.text.view()));
            return e.key.text == takes;
          });
    }
    k.app_takes({});
    k.focus(c.focus);
    EXPECT_EQ(k.key(c.key, code(PhysicalKey::Unidentified), c.repeat), c.consumed) << c.name;
    EXPECT_EQ(k.app.calls, c.calls) << c.name;
  }
}

// A list box of 40-point rows in a 300-point viewport: Page Down moves as
// many rows as fit (six), Page Up back; typed letters search the labels,
// one letter again and again cycling through the rows it begins.
TEST(CompositeKeys, PageKeysAndTypeahead) {
  Keys k;
  const std::uint32_t viewport = k.node(k.root, "viewport");
  k.semantics(viewport).scroll = ScrollSetting::Scrolls;
  k.rt->tree.nodes[viewport].size = Point{200, 300};
  const std::uint32_t box = k.node(viewport, "box");
  k.rt->tree.nodes[box].role = "listbox";
  const char* labels[] = {"alpha", "bravo", "beta", "charlie", "delta", "echo", "foxtrot", "golf"};
  for (int row = 0; row < 8; ++row) {
    const std::uint32_t i = k.button(box, "row" + std::to_string(row));
    k.rt->tree.nodes[i].role = "option";
    // Row n reaches from 40n to 40n + 40, so the last row ends at 320, beyond the viewport's 300.
    k.rt->tree.nodes[i].laid_rect = {0.0f, 40.0f * row, 200.0f, 40.0f * (row + 1)};
    k.semantics(i).label = labels[row];
  }
  struct Step {
    KeyEvent key;
    const char* to;
  };
  // A page is a step of six rows: row0 to row6, then row7 because the list ends there, and 7 - 6 =
  // 1 on the way up. From "bravo" in row1, "b" finds "beta" in row2, and a second "b" comes round
  // to row1 again.
  const Step steps[] = {
      {named(Key::Kind::PageDown), "row6"},
      {named(Key::Kind::PageDown), "row7"},
      {named(Key::Kind::PageUp), "row1"},
      {text("b"), "row2"},
      {text("b"), "row1"},
      {named(Key::Kind::Home), "row0"},
      {text("g"), "row7"},
  };
  k.focus("row0");
  for (const Step& s : steps) {
    EXPECT_TRUE(k.key(s.key));
    EXPECT_EQ(k.focused(), s.to) << key_debug_text(s.key.key);
  }
}

// Space pages a focused scroll container down by 0.9 of its height and
// Shift+Space up, arrows move a line; End and Home reach its ends, and a
// page key at an end is still the container's.
TEST(ScrollKeys, SpaceAndPageKeysScrollTheContainer) {
  Keys k;
  const std::uint32_t log = k.node(k.root, "log");
  k.semantics(log).scroll = ScrollSetting::Scrolls;
  k.semantics(log).behaviour_mut().focusable = 1;
  k.rt->tree.nodes[log].size = Point{200, 100};
  // The scroll state is kept under the node's id and not under its index, so both lines must use
  // the same number.
  k.rt->tree.nodes[log].node_id = 7;
  k.rt->scroll.states.state(7).y_max = 500.0;
  k.node(log, "line");
  KeyEvent shift_space = text(" ");
  shift_space.shift = true;
  struct Step {
    KeyEvent key;
    double offset;
  };
  // A page is 0.9 of the height 100, thus 90, and a line is 40: 90, then 130, then 130 - 90 = 40.
  // Page Down at 500 leaves the offset alone but is still consumed, as the check in the loop
  // requires.
  const Step steps[] = {{text(" "), 90.0},
                        {named(Key::Kind::Down), 130.0},
                        {shift_space, 40.0},
                        {named(Key::Kind::End), 500.0},
                        {named(Key::Kind::PageDown), 500.0},
                        {named(Key::Kind::Home), 0.0}};
  k.focus("log");
  for (const Step& s : steps) {
    EXPECT_TRUE(k.key(s.key)) << key_debug_text(s.key.key);
    EXPECT_DOUBLE_EQ(k.rt->scroll.states.find(7)->y, s.offset) << key_debug_text(s.key.key);
  }
}

// With nothing focused, page keys scroll the container under the pointer,
// else the first one in tree order.
TEST(ScrollKeys, PageKeysFindTheContainerUnderThePointer) {
  struct Case {
    const char* name;
    std::optional<Point> pointer;
    std::uint64_t scrolled;
  };
  // The second container covers heights 120 to 220, so a pointer at 150 is over it. The point 300,
  // 300 lies in neither region and counts like no pointer at all.
  const Case cases[] = {
      {"under the pointer", Point{10, 150}, 8},
      {"over no container: the first", Point{300, 300}, 7},
      {"outside the window: the first", std::nullopt, 7},
  };
  for (const Case& c : cases) {
    Keys k;
    for (const std::uint64_t id : {7, 8}) {
      const std::uint32_t log = k.node(k.root, "log" + std::to_string(id));
      k.semantics(log).scroll = ScrollSetting::Scrolls;
      k.rt->tree.nodes[log].size = Point{200, 100};
      k.rt->tree.nodes[log].node_id = id;
      // Wheel regions name a container by its id, and this entry leads from the id to the node's
      // index.
      k.rt->tree.node_ids.set(id, log);
      k.rt->scroll.states.state(id).y_max = 500.0;
      const float top = id == 7 ? 0.0f : 120.0f;
      k.rt->paint.regions.wheel_regions.push_back({id, Vec4{0, top, 200, top + 100}});
    }
    k.rt->pointer.state.position = c.pointer;
    // End takes the chosen container to its limit of 500 in one key, while the other has to stay
    // at 0.
    EXPECT_TRUE(k.key(named(Key::Kind::End))) << c.name;
    for (const std::uint64_t id : {7, 8})
      EXPECT_DOUBLE_EQ(k.rt->scroll.states.find(id)->y, id == c.scrolled ? 500.0 : 0.0) << c.name;
  }
}

// F6 steps between the landmarks that hold a Tab stop, wrapping, onto the
// stop focused last inside each, else its first; Shift+F6 steps back.
TEST(RegionKeys, F6StepsBetweenLandmarks) {
  Keys k;
  for (const char* name : {"nav", "empty", "main"}) {
    const std::uint32_t region = k.node(k.root, name);
    // "empty" is given a landmark's role but no button, so F6 has to step over it.
    k.rt->tree.nodes[region].role = std::string_view(name) == "nav" ? "navigation" : "main";
    if (std::string_view(name) != "empty") {
      k.button(region, std::string(name) + "-first");
      k.button(region, std::string(name) + "-second");
    }
  }
  KeyEvent f6{Key::function_key(6)};
  KeyEvent shift_f6 = f6;
  shift_f6.shift = true;
  const KeyEvent tab = named(Key::Kind::Tab);
  std::vector<std::string> walk;
  k.focus("nav-second");
  for (const KeyEvent& e : {f6, tab, f6, shift_f6, f6}) {
    EXPECT_TRUE(k.key(e));
    walk.push_back(k.focused());
  }
  // The first F6 finds no memory in "main" and takes its first stop. Tab moves on to main-second,
  // which "main" then remembers. The next F6 wraps to nav-second, where the walk began, and
  // Shift+F6 returns to main-second and not to main-first.
  EXPECT_EQ(walk, (std::vector<std::string>{"main-first", "main-second", "nav-second",
                                            "main-second", "nav-second"}));
  // Forgetting the stops makes the same F6 fall back on the landmark's first one.
  k.rt->focus_state.focus.scope_memory.clear();
  EXPECT_TRUE(k.key(f6));
  EXPECT_EQ(k.focused(), "main-first") << "a landmark without a memory: its first stop";
}

TEST(SideChord, ControlThenOneShiftThenARelease) {
  const auto press = [](PhysicalKey key, bool control = false) {
    KeyHeader h;
    h.physical = code(key);
    h.pressed = 1;
    h.control = h.command = control ? 1 : 0;
    return h;
  };
  const auto release = [](PhysicalKey key) {
    KeyHeader h;
    h.physical = code(key);
    return h;
  };
  struct Case {
    const char* name;
    std::vector<KeyHeader> keys;
    SideChord side;
  };
  // A Shift that arrives as a repeat must not complete the chord, which the last case uses it to
  // show.
  KeyHeader repeat = press(PhysicalKey::ShiftRight, true);
  repeat.repeat = 1;
  // The side is reported at the release, of Shift or of Control, and not while both are down.
  // Shift counts only while Control is held: with Control already released, the same keys give
  // nothing. Any other key pressed between the two also spoils the chord.
  const Case cases[] = {
      {"left",
       {press(PhysicalKey::ControlLeft), press(PhysicalKey::ShiftLeft, true),
        release(PhysicalKey::ShiftLeft)},
       SideChord::Left},
      {"right, released at Control",
       {press(PhysicalKey::ControlRight), press(PhysicalKey::ShiftRight, true),
        release(PhysicalKey::ControlRight)},
       SideChord::Right},
      {"another key breaks it",
       {press(PhysicalKey::ControlLeft), press(PhysicalKey::KeyA, true),
        press(PhysicalKey::ShiftLeft, true), release(PhysicalKey::ShiftLeft)},
       SideChord::Idle},
      {"Control released before Shift",
       {press(PhysicalKey::ControlLeft), release(PhysicalKey::ControlLeft),
        press(PhysicalKey::ShiftLeft), release(PhysicalKey::ShiftLeft)},
       SideChord::Idle},
      {"a repeat changes nothing",
       {press(PhysicalKey::ControlLeft), repeat, release(PhysicalKey::ControlLeft)},
       SideChord::Idle},
  };
  for (const Case& c : cases) {
    SideChord state = SideChord::Idle;
    SideChord last = SideChord::Idle;
    for (const KeyHeader& h : c.keys)
      last = side_chord_step(state, h);
    // The answer to the final key is compared. The state must then be idle again, so that a
    // finished or broken chord does not leak into the next one.
    EXPECT_EQ(last, c.side) << c.name;
    EXPECT_EQ(state, SideChord::Idle) << c.name;
  }
}

// The focused element's keyboard-state handler sees every report, the end
// of a sequence included; a report it handles goes no further.
TEST(KeyboardStateHandler, SeesEachReportAndMayTakeTheKey) {
  Keys k;
  const std::uint32_t button = k.button(k.root, "button");
  k.semantics(button).behaviour_mut().keyboard_state_handler =
      shared_typed_handler<bool(std::uint64_t, HandlerCx&)>(
          [](NavigationApp& a, std::uint64_t packed, HandlerCx&) {
            const KeyHeader h = unpack_key_header(packed);
            a.calls.push_back("state " + std::to_string(input_state_kind(packed)) + " " +
                              std::to_string(h.physical));
            // The handler takes Q and declines the rest. The application therefore logs "w" but
            // not "q".
            return h.physical == code(PhysicalKey::KeyQ);
          });
  k.app_takes({});
  k.focus("button");
  EXPECT_TRUE(k.key(text("q"), code(PhysicalKey::KeyQ)));
  EXPECT_FALSE(k.key(text("w"), code(PhysicalKey::KeyW)));
  // A reset is not a key press, so it goes in through its own entry and has to be delivered by
  // hand. The handler sees it as kind 3 with physical key 0.
  keyboard_state_entry(key_entry_records(*k.rt), KeysReset{});
  for (QueuedInput& q : std::exchange(k.rt->input.input_queue, {}))
    dispatch_input_event(dispatch_entry_records(*k.rt), k.hooks, std::move(q.event), k.frame);
  EXPECT_EQ(k.app.calls,
            (std::vector<std::string>{"state 0 " + std::to_string(code(PhysicalKey::KeyQ)),
                                      "state 0 " + std::to_string(code(PhysicalKey::KeyW)),
                                      "app Textw", "state 3 0"}));
}

TEST(RepeatGuard, RepeatsSwallowedOnlyWhenFocusMovedSinceThePress) {
  struct Step {
    std::optional<std::string> focus;
    std::uint8_t physical;
    std::optional<Key> key;
    bool repeat;
    bool swallow;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::uint8_t enter = code(PhysicalKey::Enter);
  const std::uint8_t none = code(PhysicalKey::Unidentified);
  const Key enter_key = Key::named(Key::Kind::Enter);
  const Key a = Key::text_key("a");
  const Key shift = Key::modifier_key(Modifier::ShiftLeft, true);
  // A step holds the focus, the physical key, the logical key, whether it repeats, and whether it
  // must be swallowed. Enter pressed on "x" and repeated on "y" is swallowed. A modifier in
  // between keeps the remembered press, while another key replaces it, so the same repeat passes.
  // If the physical key is unidentified, the logical keys are compared instead.
  const std::vector<Case> cases = {
      {"focus stayed",
       {{"x", enter, enter_key, false, false}, {"x", enter, enter_key, true, false}}},
      {"focus moved", {{"x", enter, enter_key, false, false}, {"y", enter, enter_key, true, true}}},
      {"focus went away",
       {{"x", enter, enter_key, false, false}, {{}, enter, enter_key, true, true}}},
      {"focus appeared",
       {{{}, enter, enter_key, false, false}, {"y", enter, enter_key, true, true}}},
      {"a modifier between keeps the press",
       {{"x", enter, enter_key, false, false},
        {"x", code(PhysicalKey::ShiftLeft), shift, false, false},
        {"y", enter, enter_key, true, true}}},
      {"another key clears it",
       {{"x", enter, enter_key, false, false},
        {"x", code(PhysicalKey::KeyA), a, false, false},
        {"y", enter, enter_key, true, false}}},
      {"a repeat of another key",
       {{"x", enter, enter_key, false, false}, {"y", code(PhysicalKey::KeyA), a, true, false}}},
      {"a space typed on an unidentified key",
       {{"x", none, Key::text_key(" "), false, false},
        {"y", none, Key::text_key(" "), true, true}}},
      {"unidentified repeats compare keys",
       {{"x", none, enter_key, false, false}, {"y", none, a, true, false}}},
      {"nothing remembered", {{"y", enter, enter_key, true, false}}},
  };
  for (const Case& c : cases) {
    // The guard remembers the press from one step to the next, so the steps depend on their order,
    // and each case starts with nothing remembered.
    std::optional<RememberedPress> guard;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(repeat_guard_check(guard, s.focus, s.physical, s.key, s.repeat), s.swallow)
          << c.name << " step " << i;
    }
  }
}

// Holding Enter on a button whose press moves focus: the repeats reach
// neither button.
TEST(RepeatGuard, HeldEnterDoesNotRunIntoTheNewFocus) {
  Keys k;
  // Added first, this button gets index 1 behind the root, and the press handler below relies on
  // that index to find it.
  k.button(k.root, "next");
  const std::uint32_t open = k.button(k.root, "open");
  Runtime* rt = k.rt.get();
  handlers_of(*rt, open).on_press =
      shared_typed_handler<void(HandlerCx&)>([rt](NavigationApp& a, HandlerCx&) {
        a.calls.push_back("press open");
        // Focus moves while the press is still being delivered, so the repeat that follows meets a
        // different element than the press did.
        focus_set(focus_move_records(*rt), std::string(rt->tree.nodes[1].path), 1);
      });
  k.focus("open");
  EXPECT_TRUE(k.key(named(Key::Kind::Enter), code(PhysicalKey::Enter)));
  // A swallowed repeat is reported as not consumed, although no handler ran for it.
  EXPECT_FALSE(k.key(named(Key::Kind::Enter), code(PhysicalKey::Enter), true));
  EXPECT_EQ(k.app.calls, std::vector<std::string>{"press open"});
  EXPECT_EQ(k.focused(), "next");
}

// Every handler a key reaches learns whether the key repeats: the focused
// element's key and keyboard-state handlers and the application's hook; the
// end of the key sequence a focus move reports never repeats.
TEST(KeyRepeat, EveryHandlerTheKeyReachesSeesWhetherItRepeats) {
  Keys k;
  const std::uint32_t button = k.button(k.root, "button");
  k.button(k.root, "next");
  k.semantics(button).behaviour_mut().keyboard_state_handler =
      shared_typed_handler<bool(std::uint64_t, HandlerCx&)>(
          [](NavigationApp& a, std::uint64_t packed, HandlerCx& cx) {
            a.calls.push_back("state " + std::to_string(input_state_kind(packed)) + " repeat " +
                              std::to_string(cx.key_repeat));
            return false;
          });
  handlers_of(*k.rt, button).on_key = shared_typed_handler<bool(const KeyEvent&, HandlerCx&)>(
      [](NavigationApp& a, const KeyEvent& e, HandlerCx& cx) {
        a.calls.push_back("key " + std::string(e.key.text.view()) + " repeat " +
                          std::to_string(cx.key_repeat));
        return false;
      });
  // The three handlers decline the key, so it travels the whole way and each of them gets to log
  // the repeat flag.
  k.hooks.on_key = [&k](const KeyEvent& e, HandlerCx& cx) {
    k.app.calls.push_back("app " + std::string(e.key.text.view()) + " repeat " +
                          std::to_string(cx.key_repeat));
    return false;
  };
  k.focus("button");
  k.key(text("x"), code(PhysicalKey::KeyX));
  k.key(text("x"), code(PhysicalKey::KeyX), true);
  EXPECT_EQ(k.app.calls,
            (std::vector<std::string>{"state 0 repeat 0", "key x repeat 0", "app x repeat 0",
                                      "state 0 repeat 1", "key x repeat 1", "app x repeat 1"}));
  k.app.calls.clear();
  // The button hears Tab as any key; the move then ends its key sequence.
  k.tab();
  EXPECT_EQ(k.focused(), "next");
  // Tab has no text, hence the two spaces in the second entry. The application is missing here
  // because navigation took the key. The last entry comes from the focus move, after the button
  // has already seen the press.
  EXPECT_EQ(k.app.calls,
            (std::vector<std::string>{"state 0 repeat 0", "key  repeat 0", "state 3 repeat 0"}));
}

// On a kit menu item while focus does not show, the first key shows where
// focus is instead of acting: an arrow stays (or, going back from an item
// that is not the current one, takes the last), Enter only hides focus.
// With focus shown the keys act as on any item.
TEST(CompositeKeys, OnAKitItemTheFirstKeyOnlyShowsTheFocus) {
  struct Case {
    const char* name;
    bool shown;
    bool current;
    Key::Kind key;
    const char* to;
    std::vector<std::string> calls;
  };
  // With focus hidden, Down stays on "b", and Up stays as well if "b" is the current item but
  // otherwise goes to the last item, "c". The key is consumed in every row, so a key that only
  // reveals focus does not also reach the application.
  const Case cases[] = {
      {"Down shows the focus where it is", false, false, Key::Kind::Down, "b", {}},
      {"Up from an item that is not current: the last", false, false, Key::Kind::Up, "c", {}},
      {"Up from the current item stays", false, true, Key::Kind::Up, "b", {}},
      {"Enter chooses nothing", false, false, Key::Kind::Enter, "b", {}},
      {"shown: Down moves on", true, false, Key::Kind::Down, "c", {}},
      {"shown: Enter presses the item", true, false, Key::Kind::Enter, "b", {"press b"}},
  };
  for (const Case& c : cases) {
    Keys k;
    const std::uint32_t menu = k.node(k.root, "menu");
    k.rt->tree.nodes[menu].role = "menu";
    for (const char* item : {"a", "b", "c"}) {
      Behaviour& b = k.semantics(k.button(menu, item)).behaviour_mut();
      // Besides its role as a button in a menu, an item carries this marker value, and "b" may
      // also be selected, which makes it the current one.
      b.marker_value = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.1f};
      b.selected = c.current && std::string_view(item) == "b" ? 1 : 0;
    }
    k.focus("b", c.shown ? 1 : 0);
    EXPECT_TRUE(k.key(named(c.key))) << c.name;
    EXPECT_EQ(k.focused(), c.to) << c.name;
    EXPECT_EQ(k.app.calls, c.calls) << c.name;
    const bool arrow = c.key != Key::Kind::Enter;
    // An arrow reveals a hidden focus, whereas Enter leaves it hidden. Focus that was already
    // shown stays shown.
    EXPECT_EQ(focus_shown(k.rt->focus_state.focus), c.shown || arrow) << c.name;
  }
}

TEST(KeyEntry, ModifierBytesFollowEachReport) {
  struct Case {
    const char* name;
    KeyboardReport report;
    ModifierBytes modifiers;
    std::uint8_t shift_held;
  };
  KeyHeader shift_key;
  shift_key.shift = 1;
  shift_key.pressed = 1;
  shift_key.physical = code(PhysicalKey::KeyA);
  // A key report replaces the modifier bytes but leaves the separately kept shift_held at 1. A
  // modifiers change and a reset both set it to 0.
  const Case cases[] = {
      {"a key leaves the pointer's shift", shift_key, {1, 0, 0, 0, 0}, 1},
      {"a modifiers change beside a press", ModifiersChange{{0, 1, 0, 1, 0}}, {0, 1, 0, 1, 0}, 0},
      {"a reset", KeysReset{}, {}, 0},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime();
    // The starting bytes are set where the reports have zeros, so a report that was merged into
    // them instead of replacing them would show.
    rt->keyboard.modifiers = {0, 0, 1, 0, 1};
    rt->keyboard.shift_held = 1;
    keyboard_state_entry(key_entry_records(*rt), c.report);
    EXPECT_EQ(rt->keyboard.modifiers, c.modifiers) << c.name;
    EXPECT_EQ(rt->keyboard.shift_held, c.shift_held) << c.name;
    ASSERT_EQ(rt->input.input_queue.size(), 1u) << c.name;
    EXPECT_EQ(std::get<input::KeyboardState>(rt->input.input_queue[0].event).report, c.report);
  }
}

// Escape during a drag ends the drag where the pointer is and reaches no
// key handling; the release then presses nothing. Without a drag, Escape
// is a key like any other.
TEST(KeyEntry, EscapeEndsAPointerDragInsteadOfReachingTheKeys) {
  Keys k;
  const std::uint32_t handle = k.button(k.root, "handle");
  handlers_of(*k.rt, handle).on_drag = shared_typed_handler<void(DragRecord&, HandlerCx&)>(
      [](NavigationApp& a, DragRecord& d, HandlerCx&) {
        a.calls.push_back("drag " + std::to_string(d.phase) + " at " +
                          std::to_string(static_cast<int>(d.position.x)));
      });
  // The pointer finds the handle through this painted area of 100 by 100, not through the node's
  // own size of 10 by 10.
  test::paint_hit(*k.rt, handle, Rect{0, 0, 100, 100});
  k.app_takes({});
  // Pointer entries put events into the queue, so they reach the handlers when this runs, in the
  // same way as keys do in the harness.
  const auto deliver = [&k] {
    for (QueuedInput& q : std::exchange(k.rt->input.input_queue, {}))
      dispatch_input_event(dispatch_entry_records(*k.rt), k.hooks, std::move(q.event), k.frame);
  };
  host_pointer_press(*k.rt, Point{10, 10}, 0.0);
  host_pointer_move(*k.rt, Point{40, 10}, 0.1);
  deliver();
  EXPECT_TRUE(k.key(named(Key::Kind::Escape), code(PhysicalKey::Escape)));
  // The drag is already over, so the release must add neither a second "drag 2" nor "press handle"
  // to the log.
  host_pointer_release(*k.rt, Point{40, 10}, 0.2);
  deliver();
  EXPECT_EQ(k.app.calls,
            (std::vector<std::string>{"drag 0 at 10", "drag 1 at 40", "drag 2 at 40"}));
  // The same key with no drag running is offered to the application, which declines it.
  EXPECT_FALSE(k.key(named(Key::Kind::Escape), code(PhysicalKey::Escape)));
  EXPECT_EQ(k.app.calls.back(), "app Escape");
}

// A modifier released without a key is queued only behind waiting input,
// and the key's flags are the header's.
TEST(KeyEntry, KeysQueueInOrderWithTheHeadersFlags) {
  auto rt = make_runtime();
  KeyHeader release;
  release.physical = code(PhysicalKey::ShiftLeft);
  // The queue is empty, so there is no order to keep: nothing is queued, and the entry says so by
  // returning false.
  EXPECT_FALSE(key_entry(key_entry_records(*rt), release, std::nullopt));
  EXPECT_TRUE(rt->input.input_queue.empty());

  KeyHeader press;
  // The event passed in below has no flags set, so control and repeat in the queued key can only
  // come from this header.
  press.control = press.command = 1;
  press.pressed = press.repeat = 1;
  press.physical = code(PhysicalKey::KeyR);
  EXPECT_TRUE(key_entry(key_entry_records(*rt), press, text("r")));
  // The same release is queued this time, because the press is still waiting and the release must
  // not overtake it.
  EXPECT_TRUE(key_entry(key_entry_records(*rt), release, std::nullopt));
  ASSERT_EQ(rt->input.input_queue.size(), 2u);
  const auto& queued = std::get<input::KeyboardState>(rt->input.input_queue[0].event);
  ASSERT_TRUE(queued.key);
  EXPECT_TRUE(queued.key->control);
  EXPECT_TRUE(queued.key->repeat);
  EXPECT_FALSE(queued.key->shift);
  EXPECT_EQ(queued.report, KeyboardReport(press));
  EXPECT_FALSE(std::get<input::KeyboardState>(rt->input.input_queue[1].event).key);
}

}  // namespace
}  // namespace tarn
