/*
 * Checks the instances that push_icon and push_animated_icon add to a display list and what they
 * note in the IconPaintState. Draws start from draw_of, and each test varies position, angle, time
 * or colour. The state carries results across calls: the slots drawn filtered, the animation start
 * per node and icon, the next wake and whether something animated was drawn. The last test
 * compares whole instances with a stored dump.
 */
#include "tarn/runtime/paint/build/primitives/icon.h"

#include <gtest/gtest.h>

#include <memory>

#include "tarn-text/context.h"
#include "tarn-text/icon/kind.h"
#include "tarn-text/icon/records.h"
#include "tarn/tests/paint/instance_dump.h"
#include "tarn/tests/paint/test_icons.h"

namespace tarn {
namespace {

using icon::IconSource;
using test_icons::kSpinner;
using test_icons::kSquare;

const Color kInk{0.2f, 0.4f, 0.6f, 1.0f};

// Keeps the icon's address, so the icon must outlive the draw. Pixel size, exact size and drawn
// size are all 16, so a whole-pixel position needs no filtering; node key 7 reappears in the key
// of the animation start.
IconDraw draw_of(const IconSource& icon, float x, float y) {
  IconDraw d;
  d.icon = &icon;
  d.pixel_size = 16;
  d.exact_size = 16;
  d.placement.x = x;
  d.placement.y = y;
  d.placement.size = 16;
  d.placement.tint = kInk;
  d.node_key = 7;
  return d;
}

TEST(PushIcon, OnTheGridItDrawsTexelForTexelAndMovedAQuarterItIsFiltered) {
  const std::unique_ptr<TextContext> text = TextContext::empty();
  IconPaintState state;
  // The list of filtered slots is optional and has to be created before anything can be noted in
  // it.
  state.filtered.emplace();
  DisplayList list;
  ASSERT_TRUE(push_icon(*text, state, list, false, draw_of(kSquare, 10, 20), {}));
  ASSERT_TRUE(push_icon(*text, state, list, false, draw_of(kSquare, 10.25f, 20), {}));
  ASSERT_EQ(list.instances.size(), 2u);
  const Instance& exact = list.instances[0];
  const Instance& moved = list.instances[1];
  EXPECT_EQ(exact.rect, (Vec4{10, 20, 16, 16}));
  EXPECT_EQ(exact.uv.z, 0);
  // A filtered quad takes in one extra texel on every side: x is 10.25 - 1, y is 20 - 1 and both
  // sides are 16 + 2. The atlas rectangle grows alike, so the icon itself keeps its place.
  EXPECT_EQ(moved.rect, (Vec4{9.25f, 19, 18, 18}));
  EXPECT_EQ(moved.uv, (Vec4{exact.uv.x - 1, exact.uv.y - 1, 18, 18}));
  EXPECT_EQ(exact.params, (Vec4{0, 2, exact.params.z, 1}));
  ASSERT_EQ(state.filtered->size(), 1u) << "only the filtered quad is listed";
  // The slot is the atlas corner with its margin, plus params.z as an integer.
  EXPECT_EQ((*state.filtered)[0],
            (FilteredSlot{moved.uv.x, moved.uv.y, static_cast<uint32_t>(moved.params.z)}));
  EXPECT_FALSE(state.animated_drawn);
}

// With no atlas, still and animated icons alike must return false and leave the list empty.
TEST(PushIcon, NothingWithoutAnAtlas) {
  const std::unique_ptr<TextContext> text = TextContext::empty();
  text->icon_atlas = nullptr;
  IconPaintState state;
  DisplayList list;
  EXPECT_FALSE(push_icon(*text, state, list, false, draw_of(kSquare, 0, 0), {}));
  EXPECT_FALSE(push_icon(*text, state, list, false, draw_of(kSpinner, 0, 0), {}));
  EXPECT_TRUE(list.instances.empty());
}

TEST(PushAnimatedIcon, TimesTheAnimationFromTheNodesFirstDrawing) {
  const std::unique_ptr<TextContext> text = TextContext::empty();
  // push_animated_icon is called directly below, so the spinner's kind is asserted first.
  ASSERT_EQ(text->icon_kind(kSpinner), 1);
  IconPaintState state;
  DisplayList list;
  IconDraw d = draw_of(kSpinner, 4, 4);
  d.frame_time = 2.0;
  d.placement.angle = 0.5f;
  ASSERT_TRUE(push_animated_icon(*text, state, list, d, {}));
  // The second draw comes 0.25 later with the same node key and icon, so it must find the start
  // 2.0 and not replace it with 2.25.
  d.frame_time = 2.25;
  ASSERT_TRUE(push_animated_icon(*text, state, list, d, {}));
  const uint64_t id = icon::icon_id(kSpinner);
  EXPECT_EQ(state.starts.at(IconStartKey{7, id}), 2.0) << "the first drawing's time stays";
  EXPECT_TRUE(state.animated_drawn);
  ASSERT_TRUE(state.next_wake);
  EXPECT_GT(*state.next_wake, 2.0) << "the first frame's next change; later ones only lower it";
  ASSERT_EQ(list.instances.size(), 2u);
  EXPECT_EQ(list.instances[1].params.x, 0.5f) << "the frame turns with the node";
  // The position (4, 4) is on the grid, so the angle alone causes the margin: 16 + 2 = 18.
  EXPECT_EQ(list.instances[1].uv.z, 18) << "a turned frame is filtered";
}

TEST(PushAnimatedIcon, TooFaintToSeeDrawsNothingAndAsksForNoWake) {
  const std::unique_ptr<TextContext> text = TextContext::empty();
  ASSERT_EQ(text->icon_kind(kSpinner), 1);
  struct Case {
    float tint_alpha, opacity;
  };
  // Either factor alone is enough to hide the icon: a clear tint at full opacity, or a full tint
  // at opacity 0.002. State and list are new for each case, so nothing noted by one can hide a
  // failure in the other.
  for (const Case c : {Case{0, 1}, Case{1, 0.002f}}) {
    IconPaintState state;
    DisplayList list;
    IconDraw d = draw_of(kSpinner, 4, 4);
    d.placement.tint.a = c.tint_alpha;
    EXPECT_FALSE(push_animated_icon(*text, state, list, d, PaintColors{c.opacity, false}));
    EXPECT_FALSE(state.next_wake);
    EXPECT_FALSE(state.animated_drawn);
    // No start is recorded, so an invisible draw does not begin the animation's clock.
    EXPECT_TRUE(state.starts.empty());
  }
}

TEST(PushIcon, AStillAnimatedIconTakesTheMaskPath) {
  const std::unique_ptr<TextContext> text = TextContext::empty();
  IconPaintState state;
  DisplayList list;
  // The flag is true here and false below; with the same icon and state, it alone decides whether
  // the animation's state is touched.
  ASSERT_TRUE(push_icon(*text, state, list, true, draw_of(kSpinner, 4, 4), {}));
  EXPECT_FALSE(state.animated_drawn);
  EXPECT_TRUE(state.starts.empty());
  ASSERT_TRUE(push_icon(*text, state, list, false, draw_of(kSpinner, 4, 4), {}));
  EXPECT_TRUE(state.animated_drawn);
}

// A status icon texel for texel on the grid, then moved a quarter pixel
// and drawn at 20 pixels, filtered, at part opacity.
TEST(PaintPrimitivesDump, Icon) {
  const std::unique_ptr<TextContext> text = TextContext::empty();
  IconPaintState state;
  // Text context and state live outside the lambda, so the linear and the sRGB frame share them,
  // while each gets its own list. The push results are not asserted: a refused draw would show as
  // a line absent from the dump.
  dumps::expect_dump("icon", dumps::both_frames([&](DisplayList& list, bool encode) {
                       IconDraw exact = draw_of(kSquare, 10, 20);
                       exact.placement.clip = Vec4{0, 0, 200, 100};
                       exact.placement.fade = pack_clip_fade(
                           ClipFade{{0, 3, 0, 0}, {0, 0, 200, 100}}, Vec4{0, 0, 200, 100});
                       push_icon(*text, state, list, false, exact, {1, encode});
                       // Copied after clip and fade are set, so both draws carry them.
                       IconDraw moved = exact;
                       moved.placement.x = 40.25f;
                       moved.placement.size = 20;
                       push_icon(*text, state, list, false, moved, {0.6f, encode});
                     }));
}

}  // namespace
}  // namespace tarn
