#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarn-text/context.h"
#include "tarn-text/icon/records.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/test_icons.h"

namespace tarn {
namespace {

using test_icons::kSpinner;
using test_icons::kSquare;

const Color kIconInk{0.2f, 0.4f, 0.6f, 1.0f};

// One node at device scale 1 whose visual record holds a 24-point icon in
// a 24 × 24 box.
class ContentIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = std::make_unique<Runtime>(400, 200, 1, 0, TextContext::empty());
    RetainedNode node;
    node.path = "#0";
    node.node_id = 9;
    rt_->tree.nodes.push_back(std::move(node));
  }

  ElVisual& visual() {
    if (!rt_->tree.nodes[0].visual) rt_->tree.nodes[0].visual = base::Rc<ElVisual>::make();
    return rt_->tree.nodes[0].visual->make_mut();
  }

  static ContentPaintCx cx_at(float x) {
    ContentPaintCx c;
    c.box_min = c.content_min = {x, 30};
    c.box_max = c.content_max = {x + 24, 54};
    c.icon_size = {24, 24};
    c.clip = {0, 0, 400, 200};
    return c;
  }

  std::vector<Instance> paint(const ContentPaintCx& c) {
    rt_->paint.display_list.instances.clear();
    std::uint64_t items = 0;
    paint_content(paint_records(*rt_), 0, c, {}, {}, items);
    return rt_->paint.display_list.instances;
  }

  std::unique_ptr<Runtime> rt_;
};

// On the pixel grid an upright still icon is drawn texel for texel; moving
// or turning, it is filtered with a one-texel margin and, while a paint
// rank table is asked for, its slot is listed.
TEST_F(ContentIcon, PlacementOnAndOffThePixelGrid) {
  visual().icon = &kSquare;
  visual().tint = kIconInk;
  struct Case {
    const char* what;
    float x;
    bool moving;
    bool spin;
    float rect_x;
    float uv_width;
    float angle;
  };
  const Case cases[] = {
      {"still, snapped to the grid", 10.25f, false, false, 10, 0, 0},
      {"moving, filtered", 10.25f, true, false, 9.25f, 26, 0},
      {"spun on a whole pixel, filtered", 10, false, true, 9, 26, 0.5f},
  };
  for (const Case& c : cases) {
    rt_->paint.icons.filtered.emplace();
    ContentPaintCx at = cx_at(c.x);
    at.moving = c.moving;
    at.spin_on = c.spin;
    at.spin_angle = 0.5f;
    const std::vector<Instance> out = paint(at);
    ASSERT_EQ(out.size(), 1u) << c.what;
    const Instance& icon = out[0];
    EXPECT_EQ(icon.params.y, 2) << c.what;
    EXPECT_EQ(icon.params.x, c.angle) << c.what;
    EXPECT_FLOAT_EQ(icon.rect.x, c.rect_x) << c.what;
    EXPECT_EQ(icon.uv.z, c.uv_width) << c.what;
    EXPECT_EQ(rt_->paint.icons.filtered->size(), c.uv_width > 0 ? 1u : 0u) << c.what;
  }
}

// The icon takes the content colour: its tint, else the text's colour,
// moved towards the tint colour of the context.
TEST_F(ContentIcon, DrawsInTheContentColourInPlaceOfTheText) {
  visual().icon = &kSquare;
  TextSpec spec;
  spec.text = "not drawn";
  spec.color = Color{1, 0, 0, 1};
  rt_->tree.nodes[0].text = base::Rc<TextSpec>::make(spec);
  std::vector<Instance> out = paint(cx_at(10));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].fill, (Vec4{1, 0, 0, 1})) << "the text's colour";

  visual().tint = kIconInk;
  ContentPaintCx half = cx_at(10);
  half.opacity = 0.5f;
  out = paint(half);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0].fill.x, 0.1f) << "the tint, premultiplied at half opacity";
  EXPECT_FLOAT_EQ(out[0].fill.w, 0.5f);
}

// Reduced motion shows an animated icon as its still mask.
TEST_F(ContentIcon, AnAnimatedIconIsStillUnderReducedMotion) {
  visual().icon = &kSpinner;
  visual().tint = kIconInk;
  for (const std::uint8_t reduced : {0, 1}) {
    rt_->motion.reduced_motion = reduced;
    rt_->paint.icons = {};
    ASSERT_EQ(paint(cx_at(10)).size(), 1u);
    EXPECT_EQ(rt_->paint.icons.animated_drawn, reduced == 0) << int{reduced};
  }
}

// A still icon whose box, grown by half its size on each side, lies
// outside the clip draws nothing, as the content test answers for a node
// far out of view; an animated one steps its frames however far out it
// lies. The box is 10..34 across and 30..54 down.
TEST_F(ContentIcon, AStillIconFarOutsideItsClipDrawsNothing) {
  struct Case {
    const char* what;
    const icon::IconSource* icon;
    Vec4 clip;
    bool draws;
  };
  const Case cases[] = {
      {"in the clip", &kSquare, {0, 0, 400, 200}, true},
      {"below the clip, within half its size", &kSquare, {0, 0, 400, 20}, true},
      {"above the clip, within half its size", &kSquare, {0, 60, 400, 200}, true},
      {"far below the clip", &kSquare, {0, 0, 400, 10}, false},
      {"far above the clip", &kSquare, {0, 80, 400, 200}, false},
      {"far left of the clip", &kSquare, {60, 0, 400, 200}, false},
      {"far right of the clip", &kSquare, {-100, 0, -10, 200}, false},
      {"animated, far above the clip", &kSpinner, {0, 80, 400, 200}, true},
  };
  for (const Case& c : cases) {
    visual().icon = c.icon;
    visual().tint = kIconInk;
    ContentPaintCx at = cx_at(10);
    at.clip = c.clip;
    EXPECT_EQ(paint(at).size(), c.draws ? 1u : 0u) << c.what;
    EXPECT_EQ(content_draws_nothing(paint_records(*rt_), 0, at), !c.draws) << c.what;
  }
}

TEST_F(ContentIcon, WithoutAnIconTheNodeDrawsNothingOfIt) {
  visual().tint = kIconInk;
  EXPECT_TRUE(paint(cx_at(10)).empty());
}

}  // namespace
}  // namespace tarn
