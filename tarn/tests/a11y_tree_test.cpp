/*
 * Builds small scenes and checks three paths: elements turned into accessibility nodes, updates
 * that carry what changed since the last one, and action requests turned into queued input events.
 * Two scene types each own an app, scripted hooks and a run, and the hooks' view callback reads
 * that app. To show a change, a test edits the app, marks the commit dirty, settles the run and
 * gathers the inputs again. Single nodes are built directly, while facts about the whole tree go
 * through a11y_tree_update with an A11yState that must first be activated and then kept from one
 * update to the next.
 */
#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tarn/el/el.h"
#include "tarn/runtime/a11y/a11y_action.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/a11y_tree_pass.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/paint/help.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

using atspi::Action;
using atspi::Flag;

// The tests edit greeting and show_extra between frames to cause a changed node and a removed one.
// steps adds up what the slider's handler receives, so it stays 0 until a queued step has been
// handled.
struct A11yApp {
  std::string greeting = "Hello";
  bool show_extra = true;
  int steps = 0;
};

// Each round adds 8 bytes in UTF-8: "word", one digit, a two-byte "é" and a space. Fifty rounds
// give 400 bytes but only 350 characters, so a size check on this text tells bytes from
// characters.
std::string long_text() {
  std::string text;
  for (int i = 0; i < 50; ++i)
    text += "word" + std::to_string(i % 10) + "é ";
  return text;
}

// The keys are how the tests find elements again, so renaming one here breaks the lookups by that
// key. "faint" and "seen" sit on either side of the opacity at which an element is left out, and
// "off" has a press handler so that its lack of actions must come from being disabled.
El a11y_view(const A11yApp& app) {
  El root = El{}.column();
  root = std::move(root)
             .child(El{}.key("save")
                        .role("button")
                        .label("Save")
                        .on_press([](A11yApp&, HandlerCx&) {})
                        .child(el::text("Save")))
             .child(el::text(app.greeting).key("greeting"))
             .child(El{}.key("faint").opacity(0.01f).child(el::text("faint")))
             .child(El{}.key("seen").opacity(0.02f).role("group").label("seen"))
             .child(El{}.key("volume")
                        .role("slider")
                        .label("Volume")
                        .a11y_value(40)
                        .a11y_range(0, 100, 5)
                        .on_step([](A11yApp& a, std::int32_t n) { a.steps += n; }))
             .child(El{}.key("off").role("button").label("Off").disabled(true).on_press(
                 [](A11yApp&, HandlerCx&) {}))
             .child(El{}.key("row").role("listitem").child(el::text(long_text())));
  // The optional child comes last, so taking it away does not shift its siblings.
  if (app.show_extra) root = std::move(root).child(El{}.key("extra").role("group").label("Extra"));
  return root;
}

// The constructor does not settle the run; each test calls run->settle() before it looks up a key.
// The view callback captures this, so a scene has to stay where it was built.
struct A11yScene {
  A11yScene() : hooks(testing::ScriptedHooks::of(app)) {
    hooks.on_view = [this] { return a11y_view(app); };
    // The run is an optional so that it can be built here, after on_view is set, rather than in
    // the initializer list.
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 600});
  }
  Runtime& rt() { return run->runtime(); }
  // Gathered anew on each call. Call it after settling, so that the inputs describe the frame
  // under test.
  A11yInputs in() {
    Runtime& r = rt();
    return A11yInputs{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                      r.window, "",        r.commit.generation};
  }
  std::uint32_t index(std::string_view key) { return test::node_index(rt(), key); }
  // Builds one node without the update machinery, so it shows what the element alone yields. The
  // role is dereferenced unchecked: the key must name an element that has one.
  atspi::Node node(std::string_view key) {
    const std::uint32_t i = index(key);
    const A11yInputs inputs = in();
    return build_a11y_node(inputs, i, *a11y_role_of(inputs, i), A11yPlacement{});
  }
  // Goes from key to index to the element's node_id, which is the id that updates and action
  // requests use. The key must be in the current tree, so the id of an element about to vanish has
  // to be read beforehand.
  std::uint64_t id(std::string_view key) {
    return element_node_id(rt().tree.nodes[index(key)].node_id);
  }

  // Declaration order matters: hooks is made from app and run from hooks, and destruction goes the
  // other way round, so neither is outlived by its user.
  A11yApp app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

// Returns null when the update does not carry the id, which for a later update can simply mean
// that the node is unchanged. The pointer leads into u and is valid only while u lives unmodified.
const atspi::Node* sent(const A11yUpdate& u, std::uint64_t id) {
  for (const auto& [node_id, node] : u.nodes) {
    if (node_id == id) return &node;
  }
  return nullptr;
}

TEST(A11yNodes, NamesValuesActionsAndFlags) {
  A11yScene s;
  s.run->settle();
  const atspi::Node save = s.node("save");
  EXPECT_EQ(save.role, A11yRole::Button);
  EXPECT_EQ(save.label, "Save");
  EXPECT_TRUE(save.actions.has(Action::Click));
  EXPECT_TRUE(save.actions.has(Action::Focus));

  const atspi::Node greeting = s.node("greeting");
  EXPECT_EQ(greeting.role, A11yRole::Label);
  // Plain text carries its string as the value and leaves the label unset, unlike the button
  // above.
  EXPECT_EQ(greeting.value, "Hello");
  EXPECT_FALSE(greeting.label);

  const atspi::Node volume = s.node("volume");
  EXPECT_EQ(volume.numeric_value, 40);
  EXPECT_EQ(volume.max_numeric_value, 100);
  EXPECT_EQ(volume.numeric_value_step, 5);
  EXPECT_TRUE(volume.actions.has(Action::Increment));
  EXPECT_TRUE(volume.actions.has(Action::SetValue));

  const atspi::Node off = s.node("off");
  EXPECT_TRUE(off.flags.has(Flag::Disabled));
  EXPECT_TRUE(off.actions.empty());

  // The row declares no label, so its name is gathered from the text inside it. The bounds keep
  // the name within 400 bytes and also rule out one that was cut far too short.
  const atspi::Node row = s.node("row");
  ASSERT_TRUE(row.label);
  EXPECT_LE(row.label->size(), 400u);
  EXPECT_GT(row.label->size(), 390u);
  EXPECT_EQ(row.bounds->x0, snap_to_32nd(s.rt().tree.nodes[s.index("row")].laid_rect[0]));
  // 10.01 * 32 is 320.32, which snaps to 320, and 320 / 32 is 10.0.
  EXPECT_EQ(snap_to_32nd(10.01), 10.0);
}

TEST(A11yUpdates, AFirstTreeThenNothingThenOnlyWhatChangedAndTheSweep) {
  A11yScene s;
  s.run->settle();
  std::optional<A11yState> state;
  A11yState::activate(state, "Window");
  // One time point serves every update in this test, so no difference between them can come from
  // the clock.
  const auto now = std::chrono::steady_clock::now();
  auto first = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->tree);
  EXPECT_EQ(first->tree->toolkit_name, "Tarn");
  EXPECT_EQ(first->tree->toolkit_version, "0.0.1");
  const atspi::Node* window = sent(*first, kWindowNodeId);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->label, "Window");
  // The status node closes the window's list of children.
  EXPECT_EQ(window->children.back(), kStatusNodeId);
  EXPECT_TRUE(sent(*first, s.id("save")));
  EXPECT_TRUE(sent(*first, s.id("seen")));
  EXPECT_FALSE(sent(*first, s.id("faint")));
  // The button's text repeats its name: it is folded in.
  EXPECT_TRUE(sent(*first, s.id("save"))->children.empty());

  // Same state, same frame: with nothing to report the result is an empty optional, not an update
  // without nodes.
  EXPECT_FALSE(a11y_tree_update(*state, s.in(), now));

  s.app.greeting = "Bye";
  s.app.show_extra = false;
  // Read before the next frame, because "extra" can no longer be found by key once it is gone.
  const std::uint64_t extra = s.id("extra");
  // The app was edited directly, not through a handler, so the commit is marked dirty by hand to
  // have settle() build the view again.
  s.rt().commit.dirty = 1;
  s.run->settle();
  auto changed = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(changed);
  // The tree information comes with the first update only; this one carries just nodes.
  EXPECT_FALSE(changed->tree);
  ASSERT_TRUE(sent(*changed, s.id("greeting")));
  EXPECT_EQ(sent(*changed, s.id("greeting"))->value, "Bye");
  // The slider did not change, so it is not sent again.
  EXPECT_FALSE(sent(*changed, s.id("volume")));
  // An element that left the tree must leave the cache too, and its going counts as a change of
  // structure.
  EXPECT_FALSE(state->cache.contains(extra));
  EXPECT_TRUE(state->structure_changed);
}

TEST(A11yActions, SetValueStepsTheSliderAndRefusalsQueueNothing) {
  A11yScene s;
  s.run->settle();
  struct Case {
    Action action;
    double value;
    const char* key;
    // Empty means that the request must be refused; otherwise this is the step count the queued
    // event must carry.
    std::optional<std::int32_t> steps;
  };
  // The slider stands at 40 in 0 to 100 with a step of 5. A value of 47 is 7 / 5 = 1.4 steps away
  // and gives 1; 40 is no step away, so nothing is queued; 1000 is held to 100, and 60 / 5 gives
  // 12. An increment is one step whatever its value field says.
  const Case cases[] = {
      {Action::SetValue, 47, "volume", 1},         {Action::SetValue, 40, "volume", std::nullopt},
      {Action::SetValue, 1000, "volume", 12},      {Action::Increment, 0, "volume", 1},
      {Action::SetValue, 60, "off", std::nullopt}, {Action::Click, 0, "off", std::nullopt},
  };
  for (const Case& c : cases) {
    Runtime& rt = s.rt();
    // Emptied for each case so that the size check below counts this request's event alone.
    rt.input.input_queue.clear();
    const atspi::ActionRequest request{c.action, s.id(c.key), c.value};
    const bool queued = handle_a11y_action({rt.tree, rt.modal, rt.input.input_queue}, request);
    EXPECT_EQ(queued, c.steps.has_value()) << c.key << " " << c.value;
    if (!queued || !c.steps) continue;
    ASSERT_EQ(rt.input.input_queue.size(), 1u);
    const auto* a = std::get_if<input::A11yAction>(&rt.input.input_queue[0].event);
    ASSERT_TRUE(a);
    // Both SetValue and Increment arrive as a Step event, so the element needs only its one
    // on_step handler.
    EXPECT_EQ(a->action, input::A11yActionKind::Step);
    EXPECT_EQ(a->value, *c.steps) << c.value;
  }
  // The loop never settles, so none of its events reached the handler. Starting from an empty
  // queue, the total of 12 below can come only from the one request that follows.
  s.rt().input.input_queue.clear();
  EXPECT_FALSE(handle_a11y_action({s.rt().tree, s.rt().modal, s.rt().input.input_queue},
                                  {Action::Click, kWindowNodeId, {}}));

  // The queued step reaches the slider's handler in the next frame.
  ASSERT_TRUE(handle_a11y_action({s.rt().tree, s.rt().modal, s.rt().input.input_queue},
                                 {Action::SetValue, s.id("volume"), 1000.0}));
  s.run->settle();
  EXPECT_EQ(s.app.steps, 12);
}

// What an element says of itself beyond its role and label: references to
// other elements, a description, states, a heading level, a live setting,
// and the places of virtual rows; and the tooltip the window shows.

struct SemanticsApp {
  std::string caption = "Volume level";
};

// Deliberately different from the set size of 9 that one row declares, so the test can tell which
// of the two is reported.
constexpr std::uint64_t kSemanticsRows = 120;

// Each keyed child sets up one case. "echo" and "other" share a name and differ in whether the
// tooltip begins with it; "quiet" and "news" set a live role against an explicit setting; "pin"
// and "pin-box" place secure content at the element itself and one level below it.
El semantics_view(const SemanticsApp& app) {
  El rows = El{}.key("rows").column().virtualize().growth(GrowthSpec{});
  rows = std::move(rows).virtual_rows(
      kSemanticsRows,
      [](std::uint64_t i) {
        El row = El{}.role("listitem").label("Game " + std::to_string(i));
        // Declares place 7 of 9, counted from one, for the row whose index is 2. The mismatch
        // shows whether the declared place or the index wins.
        if (i == 2) row = std::move(row).set_position(7, 9);
        return row;
      },
      [](std::uint64_t i) { return "game-" + std::to_string(i); }, true);
  return El{}
      .column()
      .child(El{}.key("caption").child(el::text(app.caption).key("caption-text")))
      .child(El{}.key("hint").child(el::text("Louder is brighter").key("hint-text")))
      .child(El{}.key("slider")
                 .role("slider")
                 .labelled_by("caption-text")
                 .described_by("hint-text")
                 .tooltip("Drag to change"))
      .child(
          El{}.key("own").role("button").label("Own").description("Said first").tooltip("Not read"))
      .child(El{}.key("echo").role("button").label("Delete").tooltip("Delete the game"))
      .child(El{}.key("other").role("button").label("Delete").tooltip("Removes it for good"))
      .child(El{}.key("title").role("heading").heading_level(2).child(el::text("Games")))
      .child(El{}.key("top").role("heading").heading_level(1).label("Top"))
      .child(El{}.key("quiet").role("alert").label("Quiet").live(LiveSetting::Off))
      .child(El{}.key("news").role("status").label("News"))
      .child(El{}.key("loud").role("group").label("Loud").live(LiveSetting::Assertive))
      .child(El{}.key("form")
                 .role("group")
                 .label("Form")
                 .invalid(true)
                 .read_only(true)
                 .busy(true)
                 .sort(A11ySort::Descending))
      .child(El{}.key("box")
                 .role("listbox")
                 .label("Box")
                 .active_descendant("second")
                 .child(El{}.key("first").role("option").label("First"))
                 .child(El{}.key("second").role("option").label("Second")))
      .child(El{}.key("pin").role("group").label("Pin").secure_content().child(
          el::text("1234").key("pin-text")))
      .child(El{}.key("pin-box")
                 .role("listitem")
                 .child(El{}.key("pin-inner").secure_content().child(el::text("9876"))))
      .child(El{}.key("list")
                 .label("Games")
                 .column()
                 .height(Dimension::points(200))
                 .flex_shrink(0.0f)
                 .scroll_vertical()
                 .clip()
                 .child(std::move(rows)));
}

// Unlike A11yScene it settles in its constructor, so a test can look up keys at once. The view
// callback captures this, so the scene must not move.
struct SemanticsScene {
  SemanticsScene() : hooks(testing::ScriptedHooks::of(app)) {
    hooks.on_view = [this] { return semantics_view(app); };
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 1200});
    (void)run->settle();
  }
  Runtime& rt() { return run->runtime(); }
  A11yInputs in() {
    Runtime& r = rt();
    A11yInputs inputs{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                      r.window, "",        r.commit.generation};
    // Adds the runtime's list records, which A11yScene leaves out. The pointer leads into the
    // runtime, so the inputs must not outlive run.
    inputs.lists = &r.lists;
    return inputs;
  }
  std::uint32_t index(std::string_view key) { return test::node_index(rt(), key); }
  // The placement is left at its defaults, so tests of a row's place in its set use
  // a11y_tree_update instead. The key must name an element with a role, as the optional is
  // dereferenced unchecked.
  atspi::Node node(std::string_view key) {
    const std::uint32_t i = index(key);
    const A11yInputs inputs = in();
    return build_a11y_node(inputs, i, *a11y_role_of(inputs, i), A11yPlacement{});
  }
  std::uint64_t id(std::string_view key) {
    return element_node_id(rt().tree.nodes[index(key)].node_id);
  }

  SemanticsApp app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

// Null means that this update does not carry the id; a found pointer is valid only as long as u
// is.
const atspi::Node* semantics_sent(const A11yUpdate& u, std::uint64_t id) {
  for (const auto& [node_id, node] : u.nodes) {
    if (node_id == id) return &node;
  }
  return nullptr;
}

TEST(A11ySemantics, NamesAndDescriptionsComeFromReferencesOwnTextsAndTooltips) {
  SemanticsScene s;
  struct Case {
    const char* key;
    std::optional<std::string> label;
    std::optional<std::string> description;
  };
  // "pin-box" is a listitem, which takes its name from the text inside it when it has no label.
  // Its only text lies under a secure element, so both of its expected fields are empty.
  const Case cases[] = {
      // Named by the caption, described by the hint before its tooltip.
      {"slider", "Volume level", "Louder is brighter"},
      // An explicit description comes before the tooltip.
      {"own", "Own", "Said first"},
      // A tooltip that starts with the name says nothing more.
      {"echo", "Delete", std::nullopt},
      {"other", "Delete", "Removes it for good"},
      // A secure element names nothing with its content.
      {"pin", "Pin", std::nullopt},
      {"pin-box", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const atspi::Node n = s.node(c.key);
    EXPECT_EQ(n.label, c.label);
    EXPECT_EQ(n.description, c.description);
  }
}

TEST(A11ySemantics, LevelsLiveSettingsStatesAndTheActiveDescendant) {
  SemanticsScene s;
  // Levels are declared from one and reported from zero: heading_level(2) becomes 1, and
  // heading_level(1) becomes 0.
  EXPECT_EQ(s.node("title").level, 1u);
  EXPECT_EQ(s.node("top").level, 0u);
  EXPECT_EQ(s.node("title").label, "Games");

  struct LiveCase {
    const char* key;
    std::optional<atspi::Live> live;
  };
  // The status role is polite without any setting. An explicit Off silences even an alert, and an
  // explicit Assertive makes a plain group live.
  for (const LiveCase& c :
       {LiveCase{"quiet", std::nullopt}, LiveCase{"news", atspi::Live::Polite},
        LiveCase{"loud", atspi::Live::Assertive}, LiveCase{"own", std::nullopt}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.node(c.key).live, c.live);
  }

  const atspi::Node form = s.node("form");
  EXPECT_TRUE(form.invalid);
  EXPECT_TRUE(form.flags.has(Flag::ReadOnly));
  EXPECT_TRUE(form.flags.has(Flag::Busy));
  EXPECT_EQ(form.sort_direction, atspi::SortDirection::Descending);
  // A state that was never declared stays unset, so "own" reports neither of these.
  EXPECT_FALSE(s.node("own").invalid);
  EXPECT_FALSE(s.node("own").sort_direction);

  // The view names the option by key; the node must carry that option's element id.
  EXPECT_EQ(s.node("box").active_descendant, s.id("second"));
}

TEST(A11ySemantics, ARenamedCaptionRebuildsTheElementItNames) {
  SemanticsScene s;
  std::optional<A11yState> state;
  A11yState::activate(state, "Window");
  const auto now = std::chrono::steady_clock::now();
  // Fills the cache with the old caption, so that the next update has something to differ from.
  ASSERT_TRUE(a11y_tree_update(*state, s.in(), now));
  s.app.caption = "Game volume";
  s.rt().commit.dirty = 1;
  (void)s.run->settle();
  const auto next = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(next);
  // Nothing on the slider itself changed, only the text that its labelled_by refers to. It must
  // still be sent, or its name would stay "Volume level".
  const atspi::Node* slider = semantics_sent(*next, s.id("slider"));
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->label, "Game volume");
}

TEST(A11ySemantics, VirtualRowsTellTheirPlaceAndTheListItsRows) {
  SemanticsScene s;
  const A11yInputs in = s.in();
  EXPECT_EQ(virtual_row_index(in, s.index("game-3")), 3u);
  // Neither the scrolling box around the rows nor a text outside the list is itself a virtual row,
  // so both give an empty result.
  EXPECT_FALSE(virtual_row_index(in, s.index("list")));
  EXPECT_FALSE(virtual_row_index(in, s.index("caption-text")));

  std::optional<A11yState> state;
  A11yState::activate(state, "Window");
  const auto update = a11y_tree_update(*state, in, std::chrono::steady_clock::now());
  ASSERT_TRUE(update);
  const atspi::Node* row = semantics_sent(*update, s.id("game-3"));
  ASSERT_TRUE(row);
  // Places are reported from zero, so "game-3" is at 3, its own index.
  EXPECT_EQ(row->position_in_set, 3u);
  // A row that declares its place keeps it.
  const atspi::Node* declared = semantics_sent(*update, s.id("game-2"));
  ASSERT_TRUE(declared);
  // The declared place 7 counts from one and is reported as 6, rather than the row's index of 2.
  EXPECT_EQ(declared->position_in_set, 6u);
  const atspi::Node* stack = semantics_sent(*update, s.id("rows"));
  ASSERT_TRUE(stack);
  // The declared size of one row overrides the list's count of rows.
  EXPECT_EQ(stack->size_of_set, 9u);
}

TEST(A11ySemantics, AShownTooltipIsANodeBeforeTheStatusAndLeavesWithTheTooltip) {
  SemanticsScene s;
  std::optional<A11yState> state;
  A11yState::activate(state, "Window");
  const auto now = std::chrono::steady_clock::now();
  ASSERT_TRUE(a11y_tree_update(*state, s.in(), now));
  EXPECT_EQ(state->cache.at(kWindowNodeId).node.children.back(), kStatusNodeId);
  EXPECT_FALSE(state->cache.contains(kTooltipNodeId));

  TooltipRecord tooltip;
  tooltip.accessible_text = "Drag to change";
  // The corners are x, y, width and height: 10.01 snaps to 10, the right edge 90.01 snaps to 90,
  // and the height of -3 counts as zero, so top and bottom are both 20.
  tooltip.bubble = {10.01f, 20.0f, 80.0f, -3.0f};
  // The inputs hold a pointer to the local record, which therefore has to live through the update
  // below. No new frame is needed: the tooltip alone makes the update differ.
  A11yInputs shown = s.in();
  shown.tooltip = &tooltip;
  const auto with = a11y_tree_update(*state, shown, now);
  ASSERT_TRUE(with);
  const atspi::Node* node = semantics_sent(*with, kTooltipNodeId);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->role, A11yRole::Tooltip);
  EXPECT_EQ(node->label, "Drag to change");
  EXPECT_EQ(node->bounds, (atspi::Rect{10.0, 20.0, 90.0, 20.0}));
  // This refers to the list inside the cache, so it is read before the next update changes that
  // list.
  const auto& children = state->cache.at(kWindowNodeId).node.children;
  ASSERT_GE(children.size(), 2u);
  EXPECT_EQ(children[children.size() - 2], kTooltipNodeId);
  EXPECT_EQ(children.back(), kStatusNodeId);
  EXPECT_TRUE(state->structure_changed);

  // Fresh inputs carry no tooltip, and that alone removes the node from the cache and from the
  // window's children.
  const auto without = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(without);
  EXPECT_FALSE(state->cache.contains(kTooltipNodeId));
  EXPECT_EQ(state->cache.at(kWindowNodeId).node.children.back(), kStatusNodeId);
}

}  // namespace
}  // namespace tarn
