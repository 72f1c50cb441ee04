// The landing hold and content slides through whole frames: a holding
// element whose width still springs is placed at once and its content kept
// where it was drawn; a slide against a row's growth waits in its list.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/el/semantics.h"
#include "tarn/el/virtual_rows.h"
#include "tarn/runtime/motion/content_slide.h"
#include "tarn/runtime/motion/landing_hold.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

// A box centred in the window with a label at its left: as the box widens
// its left edge moves left, and the label with it.
El centred_box(float width, bool hold) {
  El box = El{}.key("box")
               .width(Dimension::points(width))
               .height(Dimension::points(40))
               .background(Color{0.3f, 0.3f, 0.3f, 1.0f})
               .child(El{}.key("label")
                          .width(Dimension::points(30))
                          .height(Dimension::points(20))
                          .background(Color{0.9f, 0.9f, 0.2f, 1.0f}));
  if (hold) box = std::move(box).landing_hold();
  return El{}
      .key("root")
      .row()
      .justify_content(MainAlign::Center)
      .width(Dimension::points(400))
      .height(Dimension::points(600))
      .child(std::move(box));
}

struct HeldBox : test::ViewWindow {
  explicit HeldBox(bool hold) : hold(hold) {
    view = [this] { return centred_box(width, this->hold); };
    show();
  }
  void widen_to(float w) {
    width = w;
    rt->commit.dirty = 1;
    frame();
  }
  [[nodiscard]] Vec4 drawn(std::string_view key) const {
    return rt->paint.display_list.painted_bounds[index_of(key)];
  }
  bool hold;
  float width = 100.0f;
};

// Widened from 100 to 200 points, the box's left edge goes from 150 to 100.
// Held, the box takes its new width at once and its label stays where it
// was drawn, then both move home by the box's offset; not held, the frame
// springs and takes the label along at once.
TEST(LandingHold, TheHeldContentStaysWhereItWasDrawnAndThenMovesHome) {
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold ? "held" : "not held");
    HeldBox app(hold);
    const Vec4 label_before = app.drawn("label");
    EXPECT_NEAR(label_before.x, 150.0f, 0.01f);
    app.widen_to(200.0f);
    const Vec4 box = app.drawn("box");
    const Vec4 label = app.drawn("label");
    if (hold) {
      EXPECT_NEAR(box.z, 200.0f, 0.01f);
      // One frame's step of the offset's spring at most.
      EXPECT_NEAR(label.x, label_before.x, 1.0f);
      EXPECT_EQ(app.rt->motion.held.size(), 2u);
      EXPECT_TRUE(app.rt->motion.scene.store().is_moving(app.node("box")->node_id, prop::kOffset));
    } else {
      EXPECT_LT(box.z, 199.0f);
      EXPECT_TRUE(app.rt->motion.held.empty());
    }
    app.settle();
    EXPECT_NEAR(app.drawn("label").x, 100.0f, 0.01f);
    EXPECT_NEAR(app.drawn("box").z, 200.0f, 0.01f);
  }
}

// A box whose width already stands within half a point of its layout is
// landed: it holds nothing, and nor does an instant commit.
TEST(LandingHold, ALandedWidthOrAnInstantCommitHoldsNothing) {
  HeldBox app(true);
  app.widen_to(100.4f);
  EXPECT_TRUE(app.rt->motion.held.empty());
  app.settle();
  app.width = 200.0f;
  app.rt->commit.dirty = 1;
  app.rt->pending.urgency = 1;
  app.frame();
  EXPECT_TRUE(app.rt->motion.held.empty());
}

// A list whose rows grow, each with a text inside.
El growing_list() {
  El list = El{}.key("list").column().growth(GrowthSpec{}).width(Dimension::points(200));
  for (const char* key : {"first", "second"}) {
    list = std::move(list).child(
        El{}.key(key)
            .height(Dimension::points(30))
            .child(El{}.key(std::string(key) + "-text").height(Dimension::points(10))));
  }
  return El{}.key("root").child(std::move(list));
}

struct GrowingList : test::ViewWindow {
  GrowingList() {
    view = growing_list;
    show();
  }
  // The first row's follower, told how far it still has to grow.
  SpringFollower& row_growing_by(float left) {
    SpringFollower& f = rt->motion.growth_followers[node("first")->node_id];
    f.position = 30.0f;
    f.goal = 30.0f + left;
    return f;
  }
  float slide(std::uint64_t key, float amount) {
    return slide_or_defer(rt->motion, rt->tree.nodes, index_of("first-text"), key, amount);
  }
  [[nodiscard]] const std::vector<DeferredSlide>& deferred() {
    return rt->motion.growth_states[node("list")->node_id].deferred_slides;
  }
};

TEST(ContentSlide, ASlideAgainstTheRowsGrowthWaitsForTheNextOfItsKey) {
  struct Case {
    std::string_view name;
    float growth_left = 0;
    float amount = 0;
    float slides_now = 0;
  };
  const std::vector<Case> cases{
      {"with the growth", 20.0f, 5.0f, 5.0f},
      {"against the growth", 20.0f, -5.0f, 0.0f},
      {"against a growth nearly done", 0.01f, -5.0f, -5.0f},
      {"a row at rest", 0.0f, -5.0f, -5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrowingList app;
    app.row_growing_by(c.growth_left);
    EXPECT_EQ(app.slide(7, c.amount), c.slides_now);
    EXPECT_EQ(app.deferred().size(), c.slides_now == 0.0f ? 1u : 0u);
  }
}

TEST(ContentSlide, TheNextSlideOfTheKeyTakesTheWaitingAmount) {
  GrowingList app;
  app.row_growing_by(20.0f);
  EXPECT_EQ(app.slide(7, -5.0f), 0.0f);
  EXPECT_EQ(app.slide(8, 2.0f), 2.0f);
  ASSERT_EQ(app.deferred().size(), 1u);
  EXPECT_EQ(app.deferred().front().row_height, 30.0f);
  // Once the row stands, the waiting slide goes along with the next one.
  app.row_growing_by(0.0f);
  EXPECT_EQ(app.slide(7, -1.0f), -6.0f);
  EXPECT_TRUE(app.deferred().empty());
}

TEST(ContentSlide, OutsideAGrowingListTheSlideIsWhole) {
  GrowingList app;
  EXPECT_EQ(slide_or_defer(app.rt->motion, app.rt->tree.nodes, app.index_of("list"), 1, -4.0f),
            -4.0f);
}

}  // namespace
}  // namespace tarn
