#include <gtest/gtest.h>

#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/hover_tests.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using test::paint;

// A root with a button at (10, 10, 100 × 40) and a label inside it.
struct Hoverable {
  Hoverable() : rt(make_runtime()) {
    root = add_node(*rt, std::nullopt, "root");
    button = add_node(*rt, root, "button");
    label = add_node(*rt, button, "label");
    paint(*rt, root, Rect{0, 0, 800, 600});
    paint(*rt, button, Rect{10, 10, 100, 40});
    paint(*rt, label, Rect{20, 20, 20, 10});
  }

  bool entry_at(std::optional<Point> at) const {
    const ShownFocus focus = shown_focus(rt->tree, rt->focus_state.focus);
    return hover_entry_at(hit_records_of(*rt), focus, button, at);
  }

  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0, button = 0, label = 0;
};

TEST(HoverTests, ThePointerOnTheNodeLightsIt) {
  Hoverable h;
  EXPECT_TRUE(h.entry_at(Point{50, 30}));
  EXPECT_TRUE(h.entry_at(Point{10, 10})) << "the top left edge is inside";
  EXPECT_FALSE(h.entry_at(Point{110, 30})) << "the right edge is outside";
  EXPECT_FALSE(h.entry_at(Point{5, 30}));
  EXPECT_FALSE(h.entry_at(std::nullopt)) << "no pointer in the window";
}

TEST(HoverTests, LeavingDetachedAndOutOfScopeNodesTakeNoHover) {
  const auto blocked = [](auto change) {
    Hoverable h;
    change(h);
    return !h.entry_at(Point{50, 30});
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

// Focus that shows lights the element holding it and every element it
// lies in, wherever the pointer is; focus that does not show lights none.
TEST(HoverTests, ShownFocusLightsTheFocusedElementAndWhatHoldsIt) {
  Hoverable h;
  add_node(*h.rt, h.root, "button-2");
  struct Case {
    const char* focused;
    std::uint8_t visible;
    bool lit;
  };
  const Case cases[] = {
      {"root/button/label", 1, true},   // inside the button
      {"root/button", 1, true},         // the button itself
      {"root/button/label", 0, false},  // focus not shown
      {"root", 1, false},               // the button lies in it, not it in the button
      {"root/button-2", 1, false},      // a path that only begins like the button's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    h.rt->focus_state.focus.focused_key = c.focused;
    h.rt->focus_state.focus.focus_visible = c.visible;
    EXPECT_EQ(h.entry_at(Point{500, 500}), c.lit);
    EXPECT_EQ(h.entry_at(std::nullopt), c.lit);
  }
}

// A kit item marks its focus itself: focus does not light it, while the
// pointer does, and the element holding it is still lit by its focus.
TEST(HoverTests, AnElementMarkingItsFocusIsLitOnlyByThePointer) {
  Hoverable h;
  Semantics marked;
  marked.behaviour_mut().marker_value = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.1f};
  h.rt->tree.nodes[h.button].semantics = base::Rc<Semantics>::make(marked);
  h.rt->focus_state.focus.focus_visible = 1;
  h.rt->focus_state.focus.focused_key = "root/button";
  EXPECT_FALSE(h.entry_at(Point{500, 500}));
  EXPECT_TRUE(h.entry_at(Point{50, 30}));
  const ShownFocus focus = shown_focus(h.rt->tree, h.rt->focus_state.focus);
  EXPECT_TRUE(hover_entry_at(hit_records_of(*h.rt), focus, h.root, Point{900, 900}));
}

}  // namespace
}  // namespace tarn
