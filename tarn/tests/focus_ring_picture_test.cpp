#include <gtest/gtest.h>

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

El button(std::string key) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(72))
      .height(Dimension::points(32))
      .radius(6)
      .background(kButton)
      .focusable(true)
      .focus_ring(2, 2, kRing);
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
  for (int press = 0; press < 2; ++press) {
    KeyHeader header;
    header.pressed = 1;
    header.physical = static_cast<std::uint8_t>(PhysicalKey::Tab);
    ASSERT_TRUE(
        key_entry(key_records(run.runtime()), header, KeyEvent{Key::named(Key::Kind::Tab)}));
    run.settle();
  }
  const std::optional<std::string>& focused = run.runtime().focus_state.focus.focused_key;
  ASSERT_TRUE(focused);
  EXPECT_TRUE(focused->ends_with("two"));
  testing::expect_matches_reference(run.picture(), "focus-ring-tab", 2, 40);
}

}  // namespace
}  // namespace tarn
