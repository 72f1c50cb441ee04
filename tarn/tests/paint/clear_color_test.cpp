/*
 * Checks the colour a window is cleared to, by building a small tree on a test runtime and reading
 * window_clear_color. The first test takes the colour from fills in the nodes' decor, with
 * transparency and sRGB output varied; the second also puts the node in the motion scene and
 * expects the colour of the running animation. Each table case builds its own runtime, so no
 * setting carries over to the next.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/motion/channels.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

void set_background(Runtime& rt, std::uint32_t index, Color c) {
  RetainedNode& node = rt.tree.nodes[index];
  // A node may have no decor yet, and make_mut needs a record to edit.
  if (!node.decor) node.decor = base::Rc<Decor>::make();
  node.decor->make_mut().fill_color = c;
}

TEST(WindowClearColor, TransparentOpaqueAndNoNode) {
  struct Case {
    std::string_view name;
    bool frame_root;
    std::uint8_t transparent;
    bool srgb;
    Color expected;
  };
  const Color dark{0.1f, 0.2f, 0.3f, 0.4f};
  const Case cases[] = {
      {"content root", false, 0, false, Color{0.1f, 0.2f, 0.3f, 1.0f}},
      {"the frame's child", true, 0, false, Color{0.5f, 0.5f, 0.5f, 1.0f}},
      {"transparent", false, 1, false, Color{0, 0, 0, 0}},
      {"sRGB target", true, 0, true, Color{0.735357f, 0.735357f, 0.735357f, 1.0f}},
  };
  for (const Case& c : cases) {
    auto rt = test::make_runtime();
    // The root's tag picks the source: under "tarn-frame" the child's grey is expected, under "a"
    // the root's own dark fill.
    const std::uint32_t root = test::add_node(*rt, std::nullopt, c.frame_root ? "tarn-frame" : "a");
    const std::uint32_t child = test::add_node(*rt, root, "content");
    set_background(*rt, root, dark);
    // Alpha 0 here and 0.4 on the root are both expected to come out as 1: an opaque window does
    // not take its alpha from the fill.
    set_background(*rt, child, Color{0.5f, 0.5f, 0.5f, 0.0f});
    rt->paint.clear_transparent = c.transparent;
    rt->paint.srgb_colors = c.srgb ? SrgbColors::On : SrgbColors::Off;
    const Color got = rt->window_clear_color();
    EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.name;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5) << c.name;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.name;
    EXPECT_EQ(got.a, c.expected.a) << c.name;
  }
  auto empty = test::make_runtime();
  EXPECT_EQ(empty->window_clear_color(), (Color{0, 0, 0, 1}));
  empty->tree.content_root = 4;
  EXPECT_EQ(empty->window_clear_color(), (Color{0, 0, 0, 1}));
}

TEST(WindowClearColor, FollowsTheBackgroundAnimation) {
  auto rt = test::make_runtime();
  const std::uint32_t root = test::add_node(*rt, std::nullopt, "root");
  set_background(*rt, root, Color{0.0f, 0.0f, 0.0f, 1.0f});
  const std::uint64_t id = rt->tree.nodes[root].node_id;
  // The scene entry uses the tree node's id, which is what ties the animated colour to this root.
  rt->motion.scene.insert_node(id, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
  rt->motion.scene.set_color(id, prop_of(MotionChannel::FillColor), ValueKind::Color,
                             Color{0, 0, 0, 1});
  EXPECT_EQ(rt->window_clear_color(), (Color{0, 0, 0, 1}));
  rt->motion.scene.animate_color(id, prop_of(MotionChannel::FillColor), ValueKind::Color,
                                 Color{1, 1, 1, 1}, 1.0f, 0.0f);
  rt->motion.scene.advance_time(0.3);
  rt->motion.scene.step();
  const Color moving = rt->window_clear_color();
  // The bounds only require red to be part way from black to white, so they do not fix the shape
  // of the curve.
  EXPECT_GT(moving.r, 0.01f);
  EXPECT_LT(moving.r, 0.99f);
  EXPECT_EQ(moving.a, 1.0f);
}

}  // namespace
}  // namespace tarn
