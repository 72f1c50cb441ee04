#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"

namespace tarn {
namespace {

constexpr Color kButton{0.28f, 0.30f, 0.34f, 1.0f};
constexpr Color kRing{0.95f, 0.75f, 0.30f, 1.0f};

// A button's face with its ring, not yet one Tab stops on.
El face(std::string key) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(72))
      .height(Dimension::points(32))
      .radius(6)
      .background(kButton)
      .focus_ring(2, 2, kRing);
}

El button(std::string key) {
  return face(std::move(key)).focusable(true);
}

void tab(testing::SceneRun& run) {
  KeyHeader header;
  header.pressed = 1;
  header.physical = static_cast<std::uint8_t>(PhysicalKey::Tab);
  ASSERT_TRUE(key_entry(key_entry_records(run.runtime()), header, KeyEvent{Key::named(Key::Kind::Tab)}));
  (void)run.settle();
}

// Two presses of Tab through the host's key entry and the frames' routing
// land on the second of three buttons: the ring shows around it alone.
TEST(FocusRingPicture, TabReachesTheSecondButtonAndItsRingShows) {
  testing::ScriptedHooks hooks{StatesView{}};
  hooks.on_view = [] {
    return El{}
        .key("content")
        .row()
        .padding(12)
        .gap(16, 0)
        .child(button("one"))
        .child(button("two"))
        .child(button("three"));
  };
  testing::SceneRun run(hooks, {300, 60, 1.0f, testing::SceneTheme::Dark});
  for (int press = 0; press < 2; ++press)
    ASSERT_NO_FATAL_FAILURE(tab(run));
  const std::optional<std::string>& focused = run.runtime().focus_state.focus.focused_key;
  ASSERT_TRUE(focused);
  EXPECT_TRUE(focused->ends_with("two"));
  testing::expect_matches_reference(run.picture(), "focus-ring-tab", 2, 40);
}

// Tab stops where the commit lets focus stay: an element that Tab makes a
// stop keeps focus through the frames that follow, and one it passes over
// is never focused. A pressable element whose role takes focus is a stop
// whether or not it is flagged focusable.
TEST(TabFocusCommit, WhatTabStopsOnKeepsFocusThroughTheFrames) {
  struct Case {
    const char* name;
    std::function<El(El)> make;
    bool stop;
  };
  const auto press = [](HandlerCx&) {};
  const Case cases[] = {
      {"flagged focusable", [](El e) { return std::move(e).focusable(true); }, true},
      {"pressable with the button role, not flagged",
       [&](El e) { return std::move(e).role("button").on_press(press); }, true},
      {"pressable with a role that takes no focus (an image)",
       [&](El e) { return std::move(e).role("image").on_press(press); }, false},
      {"pressable with the button role, flagged not focusable",
       [&](El e) {
         El out = std::move(e).role("button").on_press(press);
         out.semantics_mut().behaviour_mut().not_focusable = 1;
         return out;
       },
       false},
  };
  for (const Case& c : cases) {
    testing::ScriptedHooks hooks{StatesView{}};
    hooks.on_view = [&] {
      return El{}
          .key("content")
          .row()
          .padding(12)
          .gap(16, 0)
          .child(button("first"))
          .child(c.make(face("probe")));
    };
    testing::SceneRun run(hooks, {300, 60, 1.0f, testing::SceneTheme::Dark});
    for (const char* want : {"first", c.stop ? "probe" : "first"}) {
      ASSERT_NO_FATAL_FAILURE(tab(run));
      // A few more frames: the commit of each may take focus away.
      for (int frame = 0; frame < 3; ++frame)
        (void)run.frame(1.0 / 60.0);
      const std::optional<std::string>& focused = run.runtime().focus_state.focus.focused_key;
      ASSERT_TRUE(focused) << c.name << ", Tab to " << want;
      EXPECT_TRUE(focused->ends_with(want)) << c.name << ": " << *focused;
      EXPECT_EQ(run.runtime().focus_state.focus.focus_visible, 1) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarn
