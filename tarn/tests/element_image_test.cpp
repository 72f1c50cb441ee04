/*
 * Takes an image element from its description to the painted display list and to the atlas behind
 * it. The two frame tests lend a local ImageAtlas to the runtime's paint state, mark the commit
 * dirty and call frame_step, then read the image instances or atlas pages that the frame left.
 * Views reach their picture through a captured reference, so a test can change what a later frame
 * paints while the view function stays the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-core/image_atlas.h"
#include "tarn-core/instance.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// Keeps display order and leaves out fills and other kinds, so an empty result means that no
// picture was drawn, not that the frame was empty.
std::vector<Instance> pictures(const Runtime& rt) {
  std::vector<Instance> out;
  std::ranges::copy_if(rt.paint.display_list.instances, std::back_inserter(out),
                       [](const Instance& i) { return kind_of(i) == InstanceKind::Image; });
  return out;
}

El picture_box(const LiveImage& picture) {
  return El{}
      .key("root")
      .width(Dimension::points(200))
      .height(Dimension::points(100))
      .child(El{}.key("picture")
                 .width(Dimension::points(40))
                 .height(Dimension::points(20))
                 .image(picture));
}

TEST(ElementImage, StretchesThePictureOverTheBoxUntilAnotherFitIsChosen) {
  const LiveImage picture;
  El shown = El{}.image(picture);
  ASSERT_TRUE(shown.visual);
  const ElVisual& visual = **shown.visual;
  ASSERT_TRUE(visual.image);
  EXPECT_TRUE(LiveImage::ptr_eq(*visual.image, picture));
  EXPECT_EQ(visual.image_fitting.fit, ImageFit::Fill);

  // Compared as one value below, so the fit, the flag and both alignments must all arrive in the
  // visual.
  const ImageFitting cover{ImageFit::Cover, false, ImageAlign::Start, ImageAlign::End};
  El covered = El{}.image(picture).image_fitting(cover);
  EXPECT_EQ((*covered.visual)->image_fitting, cover);
}

// The window registers on every shown picture's signal, so a decode that
// publishes later wakes it, and the next frame paints the picture though
// the view did not change.
TEST(ElementImage, APublishedPictureWakesTheWindowAndPaintsUnderAnUnchangedView) {
  auto rt = test::make_runtime(200, 100);
  ImageAtlas atlas;
  rt->paint.images = &atlas;
  const LiveImage picture;
  int state = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  int views = 0;
  hooks.on_view = [&] {
    ++views;
    return picture_box(picture);
  };
  // No event loop runs here, so the slot is put into its waiting state by hand and the counter
  // below stands in for the loop that would be woken.
  rt->wake.slot.waiting = true;
  int wakes = 0;
  rt->attach_window_handle([&] { ++wakes; });
  // Just the first frame is marked dirty. The second frame_step runs without the mark, which is
  // why the view count stays at 1 while the new picture is still painted.
  rt->commit.dirty = 1;
  rt->frame_step(hooks, 0.016, 0.0, 0.0);
  ASSERT_EQ(views, 1);
  EXPECT_TRUE(pictures(*rt).empty()) << "nothing to draw before the decode";
  (void)rt->wake.slot.take_pending();

  // Two RGBA pixels, one red and one blue: 2 x 1 x 4 = 8 bytes.
  picture.set_pixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  EXPECT_EQ(wakes, 1);
  rt->frame_step(hooks, 0.016, 0.0, 0.0);
  EXPECT_EQ(views, 1) << "the view was not built again";
  const std::vector<Instance> drawn = pictures(*rt);
  ASSERT_EQ(drawn.size(), 1u);
  // The rect is the 40 by 20 box from the layout, not the 2 by 1 size of the pixels.
  EXPECT_EQ(drawn[0].rect, (Vec4{0, 0, 40, 20}));
}

// Each painted frame ends the atlas's frame: a picture on a page of its
// own that the next frame does not draw gives the page up.
TEST(ElementImage, EachPaintedFrameLetsTheAtlasForgetWhatItDidNotDraw) {
  auto rt = test::make_runtime(1200, 100);
  ImageAtlas atlas;
  rt->paint.images = &atlas;
  LiveImage wide;
  wide.set_pixels(1100, 2, std::vector<uint8_t>(1100 * 2 * 4, 255));
  LiveImage shown = wide;
  int state = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  // Reads the handle at each build, so assigning another picture shows up once a dirty commit has
  // the view built again.
  hooks.on_view = [&] {
    return El{}.key("root").child(
        El{}.key("wide").width(Dimension::points(1100)).height(Dimension::points(2)).image(shown));
  };
  rt->commit.dirty = 1;
  rt->frame_step(hooks, 0.016, 0.0, 0.0);
  ASSERT_EQ(atlas.pages.size(), 1u);
  EXPECT_FALSE(atlas.pages[0].shared());
  // Ending the frame has moved the mark of use from this frame to the last one. The page thus
  // outlives the frame that drew it and goes after a frame that does not.
  EXPECT_TRUE(atlas.pages[0].used_last_frame);
  EXPECT_FALSE(atlas.pages[0].used_this_frame) << "the frame was ended";

  shown = LiveImage();  // nothing to draw yet
  rt->commit.dirty = 1;
  rt->frame_step(hooks, 0.016, 0.0, 0.0);
  EXPECT_TRUE(atlas.placements.empty());
  EXPECT_TRUE(atlas.pages.empty());
}

}  // namespace
}  // namespace tarn
