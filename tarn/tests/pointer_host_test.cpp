#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tarn/el/el.h"
#include "tarn/runtime/names.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/headless_host.h"

namespace tarn {
namespace {

struct Counter {
  int count = 0;
};

constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Color kShade{0.0f, 0.0f, 0.0f, 0.25f};

// The counter app on the headless host: a button with a tooltip and a
// hover fill at (10, 10, 100 × 40) that counts presses, a label showing
// the count, and, when `covered`, a modal panel over the whole window.
struct CounterHost {
  explicit CounterHost(bool covered) : dialog(covered) {
    hooks.on_view = [this] {
      El root = El{}.child(El{}.key("inc")
                               .width(Dimension::points(100))
                               .height(Dimension::points(40))
                               .background(kGrey)
                               .hover_fill(kShade)
                               .tooltip("Add one")
                               .absolute_at(10, 10)
                               .on_press([](Counter& c) { ++c.count; }))
                    .child(el::text("Count: " + std::to_string(state.count))
                               .key("label")
                               .absolute_at(10, 60));
      if (!dialog) return root;
      return std::move(root).child(El{}.key("dialog")
                                       .modal()
                                       .width(Dimension::points(400))
                                       .height(Dimension::points(300))
                                       .absolute_at(0, 0));
    };
    host.emplace(*rt, hooks);
  }

  [[nodiscard]] const RetainedNode& node(std::string_view key) const {
    for (const RetainedNode& n : rt->tree.nodes)
      if (n.key == key) return n;
    ADD_FAILURE() << "no node " << key;
    return rt->tree.nodes.front();
  }

  Counter state;
  bool dialog = false;
  std::unique_ptr<Runtime> rt =
      std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  std::optional<HeadlessHost> host;
};

TEST(PointerHost, APressAtTheButtonCentreRepaintsItsLabel) {
  CounterHost app(false);
  app.host->sync_window_state();
  app.host->pointer_press(60, 30);
  app.host->pointer_release(60, 30);
  app.host->sync_window_state();
  EXPECT_EQ(app.state.count, 1);
  EXPECT_EQ((*app.node("label").text)->text, "Count: 1");
  const std::uint64_t id = app.node("inc").node_id;
  ASSERT_TRUE(app.rt->motion.scene.value(id, kHoverChannel));
  EXPECT_EQ(app.rt->motion.scene.value(id, kHoverChannel).value()[0], 1.0f)
      << "the pointer rests on the button, which shows its hover";
}

TEST(PointerHost, AnOpenModalTrapsThePress) {
  CounterHost app(true);
  app.host->sync_window_state();
  app.host->pointer_press(60, 30);
  app.host->pointer_release(60, 30);
  app.host->sync_window_state();
  EXPECT_EQ(app.state.count, 0);
  EXPECT_EQ((*app.node("label").text)->text, "Count: 0");
}

}  // namespace
}  // namespace tarn
