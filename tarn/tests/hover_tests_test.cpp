#include <gtest/gtest.h>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/hover_tests.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using test::paint;

// A root with a hover-styled button at (10, 10, 100 × 40) and a label
// inside it.
struct Hoverable {
  Hoverable() : rt(make_runtime()) {
    root = add_node(*rt, std::nullopt, "root");
    button = add_node(*rt, root, "button");
    label = add_node(*rt, button, "label");
    ElVisual visual;
    visual.hover_style = style;
    visual.hover_tracking = 1;
    rt->tree.nodes[button].visual = base::Rc<ElVisual>::make(visual);
    paint(*rt, root, Rect{0, 0, 800, 600});
    paint(*rt, button, Rect{10, 10, 100, 40});
    paint(*rt, label, Rect{20, 20, 20, 10});
  }

  bool entry_at(float x, float y) const {
    return hover_entry_at(hover_test_records(*rt), button, x, y).has_value();
  }
  bool tracked_at(float x, float y) const {
    return hover_tracked_hit(hit_records_of(*rt), button, x, y);
  }

  std::unique_ptr<Runtime> rt;
  base::Rc<HoverStyle> style = base::Rc<HoverStyle>::make(HoverStyle{1.0f, 0.5f, {}, {}});
  std::uint32_t root = 0, button = 0, label = 0;
};

TEST(HoverTests, HitNodesOfferTheirStyle) {
  Hoverable h;
  const std::optional<base::Rc<HoverStyle>> entry =
      hover_entry_at(hover_test_records(*h.rt), h.button, 50, 30);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(base::Rc<HoverStyle>::ptr_eq(*entry, h.style));
  EXPECT_TRUE(h.tracked_at(50, 30));
  EXPECT_FALSE(h.entry_at(5, 30));
  EXPECT_FALSE(h.tracked_at(5, 30));
  EXPECT_FALSE(hover_entry_at(hover_test_records(*h.rt), h.root, 50, 30)) << "no style, no entry";
  EXPECT_FALSE(hover_tracked_hit(hit_records_of(*h.rt), h.root, 50, 30));
}

TEST(HoverTests, LeavingDetachedAndOutOfScopeNodesTakeNoHover) {
  const auto blocked = [](auto change) {
    Hoverable h;
    change(h);
    return !h.entry_at(50, 30) && !h.tracked_at(50, 30);
  };
  EXPECT_TRUE(blocked([](Hoverable& h) {
    h.rt->motion.presence[h.rt->tree.nodes[h.root].node_id] = PresenceState::Exiting;
  })) << "an ancestor leaves";
  EXPECT_TRUE(blocked([](Hoverable& h) { h.rt->tree.nodes[h.button].detached = true; }));
  EXPECT_TRUE(blocked([](Hoverable& h) { h.rt->modal.mask = std::vector<std::uint8_t>{1, 0, 0}; }));
  EXPECT_FALSE(blocked([](Hoverable& h) {
    h.rt->modal.mask = std::vector<std::uint8_t>{1, 1, 1};
  })) << "inside the modal scope";
}

TEST(HoverTests, ShownFocusInsideHoversWithoutThePointer) {
  Hoverable h;
  h.rt->focus_state.focus.focused_key = "label";
  EXPECT_FALSE(h.entry_at(500, 500)) << "focus not shown";
  h.rt->focus_state.focus.focus_visible = 1;
  EXPECT_TRUE(h.entry_at(500, 500));
  EXPECT_FALSE(h.tracked_at(500, 500)) << "tracking asks for the pointer itself";

  // A sibling whose path only begins like the button's is not inside it.
  add_node(*h.rt, h.root, "button-2");
  h.rt->focus_state.focus.focused_key = "button-2";
  EXPECT_FALSE(h.entry_at(500, 500));
}

TEST(HoverTests, FirstOwnerInMotion) {
  Scene scene;
  scene.insert_node(1, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
  scene.insert_node(2, std::nullopt, NodeInit{}, PresenceRecord{PresenceState::Exiting, {}, {}}, 0);
  scene.insert_node(3, std::nullopt, NodeInit{}, PresenceRecord{PresenceState::Entering, {}, {}},
                    0);
  const std::vector<std::uint64_t> owners = {9, 1, 3, 2};
  EXPECT_EQ(first_in_motion(owners, scene), 3u);
  const std::vector<std::uint64_t> resting = {9, 1};
  EXPECT_FALSE(first_in_motion(resting, scene));
}

}  // namespace
}  // namespace tarn
