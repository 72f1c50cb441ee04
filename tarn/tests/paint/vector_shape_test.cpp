#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/paint/content/vector_shape.h"
#include "tarn/runtime/paint/shape.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"

namespace tarn {
namespace {

// One node of 100 × 60 device pixels whose visual record holds a shape, at
// device scale 2.
class ContentShape : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = std::make_unique<Runtime>(400, 200, 2, 0, TextContext::empty());
    RetainedNode node;
    node.path = "#0";
    node.node_id = 5;
    rt_->nodes.push_back(std::move(node));
  }

  ElVisual& visual() {
    if (!rt_->nodes[0].visual) rt_->nodes[0].visual = base::Rc<ElVisual>::make();
    return rt_->nodes[0].visual->make_mut();
  }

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
    rt_->display_list.instances.clear();
    std::uint64_t items = 0;
    paint_content(*rt_, 0, c, {}, {}, items);
    return rt_->display_list.instances;
  }

  std::unique_ptr<Runtime> rt_;
};

Shape triangle() {
  Shape s;
  s.items.push_back(ShapeFill{{{0, 0}, {10, 0}, {0, 10}}, Color{1, 0, 0, 1}});
  return s;
}

// Where a shape lands: at the snapped content corner at the node's own
// scale, centred when it moves; drawn on only as far as its reveal.
TEST_F(ContentShape, VectorShapePlacementAndReveal) {
  visual().shape = base::Rc<Shape>::make(triangle());
  struct Case {
    const char* what;
    bool moving;
    float reveal;
    ShapePlacement at;
  } cases[] = {
      {"snapped to the content corner", false, 1, {{30, 40}, {2, 2}, 2}},
      {"moving: centred in the box", true, 1, {{35, 45}, {2, 2}, 2}},
      {"half drawn on", false, 0.5f, {{30, 40}, {2, 2}, 2}},
  };
  for (const Case& c : cases) {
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
  EXPECT_EQ(shape_trim(scene, 1, 1.0f), std::nullopt) << "the whole shape";
  EXPECT_EQ(shape_trim(scene, 1, 0.25f), (ShapeTrim{0, 0.25f}));
}

}  // namespace
}  // namespace tarn
