/*
 * Drives the image atlas through whole frames and checks where pictures land, when their pixels
 * are copied and when pages go away. Most tests place pictures, then read the atlas's public pages
 * and placements directly. Frames are marked by hand: begin_frame lets the atlas read pictures
 * anew, and end_frame ages whatever was not drawn since the last one. Pictures are handles whose
 * pixels may be replaced between two placements, which is how the tests imitate a decoder at work.
 */
#include "tarn-core/image_atlas.h"

#include <gtest/gtest.h>

#include <memory>

#include "tarn-core/image.h"

namespace tarn {
namespace {

// Every byte of the picture holds the same fill, four bytes a pixel, so one byte read back from a
// page tells which pixels were copied.
LiveImage raw_image(uint32_t width, uint32_t height, uint8_t fill = 200) {
  LiveImage image;
  image.set_pixels(width, height, std::vector<uint8_t>(std::size_t{width} * height * 4, fill));
  return image;
}

// Places with animation off and the clock at 0, for the tests in which time plays no part.
std::optional<ImagePlacement> place(ImageAtlas& atlas, const LiveImage& image, float width,
                                    float height) {
  return place_image_in_atlas(atlas, image, width, height, false, 0.0);
}

using Rows = std::optional<std::pair<uint32_t, uint32_t>>;

// Levels stand side by side on a shelf, and the shared page grows downwards: 100 rows give a page
// 128 high, 300 rows one of 512. The full-width level finds only 824 columns left beside the first
// two, so the shelf closes at its tallest level and the next begins at y 300.
TEST(ImageAtlas, ShelvesGrowTheSharedPageAndCloseWhenFull) {
  ImageAtlas atlas;
  const LiveImage a = raw_image(100, 100), b = raw_image(100, 300), c = raw_image(1024, 100);

  const auto first = place(atlas, a, 100, 100);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::tie(first->page, first->x, first->y), std::tuple(0u, 0u, 0u));
  EXPECT_EQ(atlas.pages[0].width, 1024u);
  EXPECT_EQ(atlas.pages[0].height, 128u);
  EXPECT_EQ(atlas.pages[0].dirty, (Rows{{0, 100}}));
  EXPECT_FALSE(first->premultiplied);

  // Clearing the mark shows what the second placement alone dirties: all 512 rows, not just its
  // own 300, because the page grew.
  atlas.pages[0].dirty.reset();  // the renderer uploaded the page
  const auto second = place(atlas, b, 100, 300);
  EXPECT_EQ(std::tie(second->x, second->y), std::tuple(100u, 0u));
  EXPECT_EQ(atlas.pages[0].height, 512u);
  EXPECT_EQ(atlas.pages[0].dirty, (Rows{{0, 512}}));
  EXPECT_EQ(atlas.pages[0].pixels.size(), 1024u * 512 * 4);

  const auto third = place(atlas, c, 1024, 100);
  EXPECT_EQ(std::tie(third->page, third->x, third->y), std::tuple(0u, 0u, 300u));
  EXPECT_EQ(atlas.pages.size(), 1u);
}

// 1024 pixels still fit the shared page; 1025 is one too many and gets a page of exactly its own
// size. Such a page goes after a single frame that does not draw it, and its placement goes with
// it.
TEST(ImageAtlas, LargeLevelsGetAPageOfTheirOwnUntilAFrameLeavesThemOut) {
  ImageAtlas atlas;
  const LiveImage square = raw_image(1024, 1024), wide = raw_image(1025, 1);
  EXPECT_EQ(place(atlas, square, 1024, 1024)->page, 0u);
  EXPECT_TRUE(atlas.pages[0].shared());
  const auto own = place(atlas, wide, 1025, 1);
  EXPECT_EQ(own->page, 1u);
  EXPECT_EQ(atlas.pages[1].width, 1025u);
  EXPECT_EQ(atlas.pages[1].height, 1u);

  atlas.end_frame();  // both drawn: kept
  EXPECT_EQ(atlas.pages.size(), 2u);
  place(atlas, square, 1024, 1024);
  atlas.end_frame();  // the wide one was not drawn
  EXPECT_EQ(atlas.pages.size(), 1u);
  EXPECT_EQ(atlas.placements.size(), 1u);
}

TEST(ImageAtlas, CopiesOnlyWhenTheGenerationChangesAndMovesOnANewSize) {
  ImageAtlas atlas;
  const LiveImage image = raw_image(10, 10, 1);
  const auto first = place(atlas, image, 10, 10);
  atlas.pages[0].dirty.reset();
  EXPECT_EQ(place(atlas, image, 10, 10)->x, first->x);
  EXPECT_FALSE(atlas.pages[0].dirty);  // drawn twice, copied once

  // 10 by 10 and 20 by 5 both take 400 bytes, so only the generation and the size tell these
  // pictures apart. The same size reuses its slot and dirties just its ten rows; the new size
  // takes a fresh slot at x 10, right after the old one.
  image.set_pixels(10, 10, std::vector<uint8_t>(400, 2));
  atlas.begin_frame();
  const auto again = place(atlas, image, 10, 10);
  EXPECT_EQ(std::tie(again->x, again->y), std::tie(first->x, first->y));
  EXPECT_EQ(atlas.pages[0].dirty, (Rows{{0, 10}}));
  EXPECT_EQ(atlas.pages[0].pixels[0], 2);

  image.set_pixels(20, 5, std::vector<uint8_t>(400, 3));
  atlas.begin_frame();
  const auto moved = place(atlas, image, 20, 5);
  EXPECT_EQ(moved->x, 10u);  // the old slot's space is abandoned
  EXPECT_EQ(atlas.placements.size(), 1u);
}

// Pictures decode on their own threads: a frame places each as it stood
// at the frame's first read, however often it is drawn, and the next frame
// reads it anew.
TEST(ImageAtlas, AFramePlacesEachPictureAsItFirstReadIt) {
  // The first placement reads an empty picture, and that answer holds for the rest of the frame
  // too. Without begin_frame the pixels set afterwards stay unseen.
  ImageAtlas atlas;
  const LiveImage image;
  EXPECT_FALSE(place(atlas, image, 10, 10));
  image.set_pixels(10, 10, std::vector<uint8_t>(400, 1));
  EXPECT_FALSE(place(atlas, image, 10, 10)) << "decoded after the frame read it";
  atlas.begin_frame();
  ASSERT_TRUE(place(atlas, image, 10, 10));
  image.set_pixels(20, 5, std::vector<uint8_t>(400, 2));
  EXPECT_EQ(place(atlas, image, 20, 5)->width, 10u) << "the frame still draws the first pixels";
  EXPECT_EQ(atlas.pages[0].pixels[0], 1);
  atlas.begin_frame();
  EXPECT_EQ(place(atlas, image, 20, 5)->width, 20u);
}

TEST(ImageAtlas, PicksTheSmallestLevelThatCoversTheDrawnSize) {
  auto data = std::make_shared<ImageData>();
  // Builds the halving chain 1000x500, 500x250, 250x125, 125x62 and so on down to 1x1; max keeps
  // the shorter side from reaching 0 first.
  for (uint32_t w = 1000, h = 500;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    data->levels.push_back(MipLevel{std::vector<uint8_t>(std::size_t{w} * h * 4), w, h});
    if (w == 1 && h == 1) break;
  }
  const LiveImage image;
  image.set_image(data);
  struct Case {
    float width, height;
    uint32_t level_width;
  };
  // A level must cover both sides. 200x100 fits in 250x125, but 250x126 is one row too tall for it
  // and takes 500x250. Where no level is big enough the largest serves, and a size of zero takes
  // the smallest.
  for (const Case c :
       {Case{200, 100, 250}, Case{2000, 1000, 1000}, Case{0, 0, 1}, Case{250, 126, 500}}) {
    ImageAtlas atlas;
    const auto placed = place(atlas, image, c.width, c.height);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->width, c.level_width) << c.width;
    EXPECT_TRUE(placed->premultiplied);
  }
}

TEST(ImageAtlas, PicturesWithoutPixelsOrTooLargeAreNotPlaced) {
  ImageAtlas atlas;
  EXPECT_FALSE(place(atlas, LiveImage(), 10, 10));
  EXPECT_FALSE(place(atlas, raw_image(8193, 10), 10, 10));
  EXPECT_TRUE(atlas.pages.empty());
}

// Beside the tall level 24 columns are left, and below it 24 rows, so the 100x100 picture needs a
// second page. Page 0 keeps its closed shelf all the same: the next one would start at y 1000, x
// 0.
TEST(ImageAtlas, AFullShelfClosesEvenWhenTheLevelGoesToAnotherPage) {
  ImageAtlas atlas;
  const LiveImage tall = raw_image(1000, 1000), other = raw_image(100, 100);
  place(atlas, tall, 1000, 1000);
  place(atlas, other, 100, 100);  // closes page 0's shelf, cannot grow past 1024
  EXPECT_EQ(atlas.pages.size(), 2u);
  EXPECT_EQ(atlas.pages[0].shelf_y, 1000u);
  EXPECT_EQ(atlas.pages[0].cursor_x, 0u);
}

// Two pictures of 1000x1000 cannot share a page of 1024. Once page 0 has gone undrawn for two
// frames, the third picture takes it over from its origin instead of opening a third page, and the
// first picture's placement is forgotten.
TEST(ImageAtlas, RecyclesAPageNobodyDrewForTwoFrames) {
  ImageAtlas atlas;
  const LiveImage first = raw_image(1000, 1000), second = raw_image(1000, 1000),
                  third = raw_image(1000, 1000);
  place(atlas, first, 1000, 1000);
  place(atlas, second, 1000, 1000);
  atlas.end_frame();
  for (int frame = 0; frame < 2; ++frame) {  // only the second is drawn; page 0 is spared
    place(atlas, second, 1000, 1000);
    atlas.end_frame();
  }
  ASSERT_EQ(atlas.pages.size(), 2u);
  const auto placed = place(atlas, third, 1000, 1000);
  EXPECT_EQ(std::tie(placed->page, placed->x, placed->y), std::tuple(0u, 0u, 0u));
  EXPECT_EQ(atlas.placements.count({first.id(), 0}), 0u);
  EXPECT_EQ(atlas.pages.size(), 2u);
}

// The first end_frame finds both pages drawn, the second finds neither: page 1 goes and page 0
// stays with its placement. Only trim gives up page 0 as well.
TEST(ImageAtlas, EndFrameKeepsOnlyASharedPageZero) {
  ImageAtlas atlas;
  const LiveImage a = raw_image(900, 900), b = raw_image(900, 900);
  place(atlas, a, 900, 900);
  place(atlas, b, 900, 900);
  ASSERT_EQ(atlas.pages.size(), 2u);
  atlas.end_frame();
  atlas.end_frame();
  EXPECT_EQ(atlas.pages.size(), 1u);
  EXPECT_EQ(atlas.placements.count({a.id(), 0}), 1u);
  atlas.trim();  // page 0 was not drawn in the last frame
  EXPECT_TRUE(atlas.pages.empty());
  EXPECT_TRUE(atlas.placements.empty());
}

TEST(ImageAtlas, AnimationsPlayFromTheirFirstPlacementOnlyWhenAnimated) {
  auto data = std::make_shared<ImageData>();
  const auto frame = [](uint8_t v) {
    return std::vector<MipLevel>{MipLevel{std::vector<uint8_t>(4, v), 1, 1}};
  };
  // Frame 0 lives in the picture's own levels, and the animation's frames hold those after it,
  // which is why there are two end times for one entry.
  data->levels = frame(1);
  data->animation = Animation{.frames = {frame(2)}, .end_times = {0.5, 1.0}};
  const LiveImage image;
  image.set_image(data);
  ImageAtlas atlas;

  const auto still = place_image_in_atlas(atlas, image, 1, 1, false, 10.0);
  EXPECT_FALSE(still->running);
  EXPECT_TRUE(atlas.animation_starts.empty());

  // The clock starts at this placement, not at the still one before it. Started at 10.0, frame 0
  // lasts until 10.5; at 10.7 the elapsed 0.7 falls in frame 1, which ends at 11.0. Time alone
  // changes the pixels here, with no begin_frame between.
  const auto start = place_image_in_atlas(atlas, image, 1, 1, true, 10.0);
  EXPECT_TRUE(start->running);
  EXPECT_DOUBLE_EQ(start->next_change, 10.5);
  EXPECT_EQ(atlas.pages[0].pixels[start->x * 4], 1);
  const auto later = place_image_in_atlas(atlas, image, 1, 1, true, 10.7);
  EXPECT_DOUBLE_EQ(later->next_change, 11.0);
  EXPECT_EQ(atlas.pages[0].pixels[later->x * 4], 2);

  atlas.end_frame();
  atlas.end_frame();  // not drawn: the animation restarts when it returns
  atlas.trim();
  EXPECT_TRUE(atlas.animation_starts.empty());
}

}  // namespace
}  // namespace tarn
