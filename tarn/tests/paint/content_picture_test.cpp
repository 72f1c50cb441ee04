/*
 * Drives paint_content for a node holding a picture or a vector shape, and compares the instances
 * it appends with worked rectangles or with what paint_shape gives for a known placement. The
 * fixture owns both the atlas and the runtime. Its paint() empties the display list before each
 * run, but the image wake and the on-screen flag stay in the runtime between runs, which the wake
 * test relies on. The helpers that choose a wake and trim a shape are also tested alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn-text/tests/paint/paint_fakes.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/paint/content/image.h"
#include "tarn/runtime/paint/content/vector_shape.h"
#include "tarn/runtime/paint/shape.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"

namespace tarn {
namespace {

// One node of 100 × 60 device pixels whose visual record holds a picture
// or a shape, at device scale 2.
class ContentPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = std::make_unique<Runtime>(400, 200, 2, 0, TextContext::empty());
    rt_->paint.images = &atlas_;
    RetainedNode node;
    node.path = "#0";
    node.node_id = 5;
    rt_->tree.nodes.push_back(std::move(node));
  }

  // Creates the record on first use; later calls edit the same node's record, so a test can set
  // picture, tint, shape and size one at a time.
  ElVisual& visual() {
    if (!rt_->tree.nodes[0].visual) rt_->tree.nodes[0].visual = base::Rc<ElVisual>::make();
    return rt_->tree.nodes[0].visual->make_mut();
  }

  void set_picture(LiveImage picture) {
    visual().image = std::move(picture);
    visual().image_fitting =
        ImageFitting{ImageFit::Contain, false, ImageAlign::Center, ImageAlign::Center};
  }

  // The content corner lies between pixels, so a draw snapped to (30, 40) can be told from one
  // left at (30.4, 40.4).
  static ContentPaintCx cx() {
    ContentPaintCx c;
    c.box_min = {20, 30};
    c.box_max = {120, 90};
    c.content_min = {30.4f, 40.4f};
    c.content_max = {100.4f, 70.4f};
    c.clip = {0, 0, 400, 200};
    return c;
  }

  std::vector<Instance> paint(const ContentPaintCx& c = cx()) {
    rt_->paint.display_list.instances.clear();
    std::uint64_t items = 0;
    paint_content(paint_records(*rt_), 0, c, {}, {}, items);
    return rt_->paint.display_list.instances;
  }

  // Declared before rt_, so it is destroyed after the runtime that holds a pointer to it.
  ImageAtlas atlas_;
  std::unique_ptr<Runtime> rt_;
};

TEST_F(ContentPicture, APictureIsFittedToTheBox) {
  set_picture(fakes::white_picture(200, 100));
  const std::vector<Instance> out = paint();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].params, (Vec4{0, 7, 0, 1})) << "straight raw pixels on page 0";
  // Fitting 200 × 100 into the 100 × 60 box scales by min(0.5, 0.6) = 0.5, giving 100 × 50; the 10
  // spare rows are split evenly, so y is 30 + 5 = 35.
  EXPECT_EQ(out[0].rect, (Vec4{20, 35, 100, 50})) << "contained, centred";
  EXPECT_FALSE(rt_->paint.content.animated_image_on_screen);

  visual().image = LiveImage();
  EXPECT_TRUE(paint().empty()) << "nothing until it is decoded";
}

// An animated picture on screen wakes the frame loop for its next frame,
// the earliest of those drawn; a stopped clock or no animation leave the
// wake alone.
TEST_F(ContentPicture, AnAnimatedPictureSetsTheEarliestWake) {
  set_picture(fakes::animated_picture(20, 0.04));
  rt_->motion.clock = 10.0;
  rt_->motion.animating = 1;
  rt_->motion.time_scale = 2.0f;
  ASSERT_EQ(paint().size(), 1u);
  EXPECT_TRUE(rt_->paint.content.animated_image_on_screen);
  ASSERT_TRUE(rt_->paint.content.image_wake);
  EXPECT_NEAR(rt_->paint.content.image_wake->due, 10.02, 1e-9) << "40 ms away at rate 2";

  rt_->motion.clock = 10.01;  // the same frame shows, its change 30 ms away
  paint();
  // 30 ms at rate 2 is 15 ms, so this paint alone would ask for 10.025, which is later than the
  // stored 10.02.
  EXPECT_NEAR(rt_->paint.content.image_wake->due, 10.02, 1e-9) << "the earlier wake stays";

  // The unary plus turns both lambdas into plain function pointers; without it their types differ
  // and the list's type could not be deduced.
  for (auto stop : {+[](Runtime& rt) { rt.motion.time_scale = 0; },
                    +[](Runtime& rt) { rt.motion.animating = 0; }}) {
    // The paints above left both of these set, so they are cleared for the checks below to show
    // what this paint does.
    rt_->paint.content.image_wake.reset();
    rt_->paint.content.animated_image_on_screen = false;
    rt_->motion.time_scale = 2.0f;
    rt_->motion.animating = 1;
    stop(*rt_);
    EXPECT_EQ(paint().size(), 1u) << "still drawn";
    EXPECT_FALSE(rt_->paint.content.image_wake);
    EXPECT_FALSE(rt_->paint.content.animated_image_on_screen);
  }
}

// A wake is due at the clock plus the time to the next frame divided by the rate: 5 + (5.04 - 5) /
// 2 = 5.02. A frame time of 4.0 is already past, so its wake is held at the clock, 5.0.
TEST(EarlierImageWake, Cases) {
  struct Case {
    const char* what;
    std::optional<ImageWake> stored;
    double next_frame;
    double due;
  } cases[] = {
      {"none stored", std::nullopt, 5.04, 5.02},
      {"an earlier one stays", ImageWake{5.01, 5.0}, 5.04, 5.01},
      {"a later one is replaced", ImageWake{6.0, 7.0}, 5.04, 5.02},
      {"a frame already due wakes now", std::nullopt, 4.0, 5.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(earlier_image_wake(c.stored, c.next_frame, 5.0, 2.0f).due, c.due, 1e-9) << c.what;
  }
}

Shape triangle() {
  Shape s;
  s.items.push_back(ShapeFill{{{0, 0}, {10, 0}, {0, 10}}, Color{1, 0, 0, 1}});
  return s;
}

// Where a shape lands: at the snapped content corner at the node's own
// scale, centred when it moves, over the box when it stretches; drawn on
// only as far as its reveal.
TEST_F(ContentPicture, VectorShapePlacementAndReveal) {
  visual().shape = base::Rc<Shape>::make(triangle());
  visual().shape_size = {10, 20};
  // At its own scale the shape is drawn at the device scale, 2. When moving, the 70 × 30 content
  // size is centred in the 100 × 60 box: 20 + 30 / 2 = 35 and 30 + 30 / 2 = 45. Stretched, the 10
  // × 20 shape grows by 100 / 10 = 10 across and 60 / 20 = 3 down, from the box's corner.
  struct Case {
    const char* what;
    ShapeFit fit;
    bool moving;
    float reveal;
    ShapePlacement at;
  } cases[] = {
      {"snapped to the content corner", ShapeFit::AtScale, false, 1, {{30, 40}, {2, 2}, 2}},
      {"moving: centred in the box", ShapeFit::AtScale, true, 1, {{35, 45}, {2, 2}, 2}},
      {"stretched over the box", ShapeFit::Stretch, false, 1, {{20, 30}, {10, 3}, 2}},
      {"half drawn on", ShapeFit::AtScale, false, 0.5f, {{30, 40}, {2, 2}, 2}},
  };
  for (const Case& c : cases) {
    visual().shape_fit = c.fit;
    ContentPaintCx at = cx();
    at.moving = c.moving;
    at.reveal = c.reveal;
    const Shape drawn = c.reveal < 1 ? trim_shape(triangle(), 0, c.reveal) : triangle();
    DisplayList expected;
    paint_shape(expected, drawn.items, c.at, 1, false, at.clip, at.clip_fade);
    EXPECT_EQ(dumps::dump(paint(at)), dumps::dump(expected.instances)) << c.what;
  }
}

TEST(ShapeTrim, RevealWithoutATrimTrack) {
  Scene scene;
  // With no trim track in the scene the reveal alone sets where the trim ends; a full reveal gives
  // no trim at all instead of the range 0 to 1.
  EXPECT_EQ(shape_trim(scene, 1, 1.0f), std::nullopt) << "the whole shape";
  EXPECT_EQ(shape_trim(scene, 1, 0.25f), (ShapeTrim{0, 0.25f}));
}

}  // namespace
}  // namespace tarn
