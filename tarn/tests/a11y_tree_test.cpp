#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tarn/el/el.h"
#include "tarn/runtime/a11y/a11y_action.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

using atspi::Action;
using atspi::Flag;

struct A11yApp {
  std::string greeting = "Hello";
  bool show_extra = true;
  int steps = 0;
};

std::string long_text() {
  std::string text;
  for (int i = 0; i < 50; ++i)
    text += "word" + std::to_string(i % 10) + "é ";
  return text;
}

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
  if (app.show_extra) root = std::move(root).child(El{}.key("extra").role("group").label("Extra"));
  return root;
}

struct A11yScene {
  A11yScene() : hooks(testing::ScriptedHooks::of(app)) {
    hooks.on_view = [this] { return a11y_view(app); };
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 600});
  }
  Runtime& rt() { return run->runtime(); }
  A11yInputs in() {
    Runtime& r = rt();
    return A11yInputs{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                      r.window, "",        r.commit.generation};
  }
  std::uint32_t index(std::string_view key) { return test::node_index(rt(), key); }
  atspi::Node node(std::string_view key) {
    const std::uint32_t i = index(key);
    const A11yInputs inputs = in();
    return build_a11y_node(inputs, i, *a11y_role_of(inputs, i), A11yPlacement{});
  }
  std::uint64_t id(std::string_view key) {
    return element_node_id(rt().tree.nodes[index(key)].node_id);
  }

  A11yApp app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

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

  const atspi::Node row = s.node("row");
  ASSERT_TRUE(row.label);
  EXPECT_LE(row.label->size(), 400u);
  EXPECT_GT(row.label->size(), 390u);
  EXPECT_EQ(row.bounds->x0, snap_to_32nd(s.rt().tree.nodes[s.index("row")].laid_rect[0]));
  EXPECT_EQ(snap_to_32nd(10.01), 10.0);
}

TEST(A11yUpdates, AFirstTreeThenNothingThenOnlyWhatChangedAndTheSweep) {
  A11yScene s;
  s.run->settle();
  std::optional<A11yState> state;
  A11yState::activate(state, "Window");
  const auto now = std::chrono::steady_clock::now();
  auto first = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->tree);
  EXPECT_EQ(first->tree->toolkit_name, "Tarn");
  EXPECT_EQ(first->tree->toolkit_version, "0.0.1");
  const atspi::Node* window = sent(*first, kWindowNodeId);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->label, "Window");
  EXPECT_EQ(window->children.back(), kStatusNodeId);
  EXPECT_TRUE(sent(*first, s.id("save")));
  EXPECT_TRUE(sent(*first, s.id("seen")));
  EXPECT_FALSE(sent(*first, s.id("faint")));
  // The button's text repeats its name: it is folded in.
  EXPECT_TRUE(sent(*first, s.id("save"))->children.empty());

  EXPECT_FALSE(a11y_tree_update(*state, s.in(), now));

  s.app.greeting = "Bye";
  s.app.show_extra = false;
  const std::uint64_t extra = s.id("extra");
  s.rt().commit.dirty = 1;
  s.run->settle();
  auto changed = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(changed);
  EXPECT_FALSE(changed->tree);
  ASSERT_TRUE(sent(*changed, s.id("greeting")));
  EXPECT_EQ(sent(*changed, s.id("greeting"))->value, "Bye");
  EXPECT_FALSE(sent(*changed, s.id("volume")));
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
    std::optional<std::int32_t> steps;
  };
  const Case cases[] = {
      {Action::SetValue, 47, "volume", 1},         {Action::SetValue, 40, "volume", std::nullopt},
      {Action::SetValue, 1000, "volume", 12},      {Action::Increment, 0, "volume", 1},
      {Action::SetValue, 60, "off", std::nullopt}, {Action::Click, 0, "off", std::nullopt},
  };
  for (const Case& c : cases) {
    Runtime& rt = s.rt();
    rt.input.input_queue.clear();
    const atspi::ActionRequest request{c.action, s.id(c.key), c.value};
    const bool queued = handle_a11y_action({rt.tree, rt.modal, rt.input.input_queue}, request);
    EXPECT_EQ(queued, c.steps.has_value()) << c.key << " " << c.value;
    if (!queued || !c.steps) continue;
    ASSERT_EQ(rt.input.input_queue.size(), 1u);
    const auto* a = std::get_if<input::A11yAction>(&rt.input.input_queue[0].event);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->action, input::A11yActionKind::Step);
    EXPECT_EQ(a->value, *c.steps) << c.value;
  }
  s.rt().input.input_queue.clear();
  EXPECT_FALSE(handle_a11y_action({s.rt().tree, s.rt().modal, s.rt().input.input_queue},
                                  {Action::Click, kWindowNodeId, {}}));

  // The queued step reaches the slider's handler in the next frame.
  ASSERT_TRUE(handle_a11y_action({s.rt().tree, s.rt().modal, s.rt().input.input_queue},
                                 {Action::SetValue, s.id("volume"), 1000.0}));
  s.run->settle();
  EXPECT_EQ(s.app.steps, 12);
}

}  // namespace
}  // namespace tarn
