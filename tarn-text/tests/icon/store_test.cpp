/*
 * Exercises icon classification, one-off rasterizing into an atlas and the store of animated
 * frames, all against a fake atlas that counts requests. An animated icon has to be classified
 * first, which enters it in the store under its id; drawing then looks it up by that id and picks
 * the frame for the given time. The tests read the atlas counters before and after a call to tell
 * a reused frame from a newly rendered one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tarn-text/icon/anim/store.h"
#include "tarn-text/icon/kind.h"

namespace tarn::icon {
namespace {

// An atlas that places slots side by side on one page and records uploads.
class FakeAtlas : public IconAtlas {
 public:
  // The slot is two pixels larger than the icon each way, which leaves a one-pixel border: a 16 px
  // icon takes 18 by 18, and the next slot starts at x 18. It carries the current generation, so
  // raising that later makes it stale.
  std::optional<AtlasSlot> alloc_icon_slot(uint32_t size, std::span<const uint8_t>) override {
    if (full) return std::nullopt;
    AtlasSlot s{next_x, 0, size + 2, size + 2, 0, true, generation};
    next_x += size + 2;
    ++allocations;
    used_area += (size + 2) * (size + 2);
    return s;
  }
  bool upload_icon_slot(const AtlasSlot& slot, uint64_t gen, uint32_t size,
                        std::span<const uint8_t>) override {
    if (slot.width != size + 2 || gen != generation) return false;
    ++uploads;
    used_area += slot.width * slot.height;
    return true;
  }
  bool refill_icon_slot(const AtlasSlot& slot, uint64_t gen, uint32_t size,
                        std::span<const uint8_t>) override {
    if (slot.width != size + 2 || gen != generation) return false;
    ++uploads;
    return true;
  }
  uint64_t page_generation(uint16_t page) const override { return page == 0 ? generation : 0; }
  void count_used(uint16_t, uint32_t area) override { used_area += area; }
  uint64_t fill_serial() const override { return serial; }

  uint64_t generation = 1;
  uint64_t serial = 1;
  uint32_t next_x = 0;
  int allocations = 0, uploads = 0;
  uint64_t used_area = 0;
  bool full = false;
};

const IconSource kSpinner{"spinner",
                          "<g><rect x=\"2\" y=\"6\" width=\"4\" height=\"4\"/><animateTransform "
                          "attributeName=\"transform\" type=\"translate\" values=\"0 0;8 0\" "
                          "dur=\"1s\" repeatCount=\"indefinite\"/></g>",
                          16};
const IconSource kOnce{
    "once",
    "<rect x=\"2\" y=\"6\" width=\"4\" height=\"4\"><animate attributeName=\"x\" "
    "values=\"2;10\" dur=\"1s\" fill=\"freeze\"/></rect>",
    16};
const IconSource kBlink{"blink",
                        "<rect x=\"2\" y=\"2\" width=\"8\" height=\"8\"><animate "
                        "attributeName=\"opacity\" calcMode=\"discrete\" values=\"1;0\" dur=\"2s\" "
                        "repeatCount=\"indefinite\"/></rect>",
                        16};

TEST(IconKinds, Classification) {
  AnimatedIconStore store;
  // A hex fill wins over the animate element, so this icon is Colored and not Animated, while the
  // named colour red below does not count and leaves a Mask.
  const IconSource colored{"c", "<path fill=\"#000\" d=\"M0 0H4V4Z\"/><animate/>", 16};
  const IconSource current{
      "c", "<path fill=\"#f00\" d=\"M0 0H4V4Z\"/><path fill=\"currentColor\"/>", 16};
  const IconSource named{"n", "<path fill=\"red\" d=\"M0 0H4V4Z\"/>", 16};
  const IconSource big{"b", std::string_view(), 16};
  EXPECT_EQ(classify_icon_svg(colored, store), IconKind::Colored);
  EXPECT_EQ(classify_icon_svg(current, store), IconKind::ColoredCurrent);
  EXPECT_EQ(classify_icon_svg(named, store), IconKind::Mask);
  // The markup is that of an icon that does animate; the 40000 trailing spaces alone turn it into
  // a Mask.
  static const std::string long_text = std::string(kOnce.svg) + std::string(40000, ' ');
  EXPECT_EQ(classify_icon_svg({"l", long_text, 16}, store), IconKind::Mask);
  EXPECT_EQ(classify_icon_svg(kOnce, store), IconKind::Animated);
  EXPECT_EQ(icon_size_with_override(kOnce, 18.0f), 18.0f);
  (void)big;
}

// The copies have the same name and text yet use up 256 places, so an icon is known by its object
// and not by its contents. A full table turns the next newcomer into a Mask but still finds the
// icons it has.
TEST(IconKinds, AnimatedTableHolds256) {
  AnimatedIconStore store;
  std::vector<IconSource> icons(257, kOnce);
  for (size_t i = 0; i < 256; ++i)
    EXPECT_EQ(classify_icon_svg(icons[i], store), IconKind::Animated);
  EXPECT_EQ(classify_icon_svg(icons[256], store), IconKind::Mask);
  EXPECT_EQ(classify_icon_svg(icons[3], store), IconKind::Animated);
}

TEST(IconKinds, AtlasEntry) {
  FakeAtlas atlas;
  const IconSource left{"l", "<path d=\"M0 0H8V16H0Z\"/>", 16};
  // 2044 is the largest size accepted; with the border it makes 2046. At 2045 the fake atlas would
  // still grant a slot, so the refusal comes from the rasterizer's own limit.
  auto slot = rasterize_icon_to_atlas(left, 2044, 2044, false, atlas);
  ASSERT_TRUE(std::holds_alternative<AtlasSlot>(slot));
  EXPECT_EQ(std::get<AtlasSlot>(slot).width, 2046u);
  EXPECT_TRUE(
      std::holds_alternative<AtlasNoRoom>(rasterize_icon_to_atlas(left, 2045, 2045, false, atlas)));
  EXPECT_TRUE(
      std::holds_alternative<AtlasEmpty>(rasterize_icon_to_atlas(left, 0, 0, false, atlas)));
  const IconSource outside{"o", "<path d=\"M20 20H30V30H20Z\"/>", 16};
  EXPECT_TRUE(
      std::holds_alternative<AtlasEmpty>(rasterize_icon_to_atlas(outside, 16, 16, false, atlas)));
  atlas.full = true;
  EXPECT_TRUE(
      std::holds_alternative<AtlasNoRoom>(rasterize_icon_to_atlas(left, 16, 16, false, atlas)));
}

class AnimatedAtlas : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const IconSource* icon : {&kSpinner, &kOnce, &kBlink}) {
      ASSERT_EQ(classify_icon_svg(*icon, store), IconKind::Animated);
    }
  }
  AnimatedIconQuad slot(const IconSource& icon, double now, double start = 0, uint64_t instance = 1,
                        uint32_t size = 16, float exact = 16, bool mirror = false) {
    return animated_icon_slot(store, atlas, icon_id(icon), size, exact, 3, 4, mirror, now, start,
                              instance);
  }
  AnimatedIconStore store;
  FakeAtlas atlas;
};

TEST_F(AnimatedAtlas, SizesAndSharing) {
  EXPECT_EQ(slot(kOnce, 0, 0, 1, 0).code, 3);
  EXPECT_EQ(slot(kOnce, 0, 0, 1, 2045).code, 3);
  const auto big = slot(kOnce, 0, 0, 1, 2044, 2044);
  EXPECT_LT(big.code, 3);
  EXPECT_EQ(big.width, 2044);
  // Two elements showing the looping icon share one entry and frame.
  const auto a = slot(kSpinner, 5.2, 0, 7);
  const int allocations = atlas.allocations;
  // Elapsed times of 5.2 and 2.2 seconds both lie 0.2 seconds into the one-second loop, so the
  // frames agree; the unchanged allocation count shows that the entry is shared despite the new
  // instance.
  const auto b = slot(kSpinner, 5.2, 3, 9);
  EXPECT_EQ(atlas.allocations, allocations);
  EXPECT_EQ(a.u, b.u);
  // Non-looping icons keep separate entries per instance.
  slot(kOnce, 1, 0, 1);
  slot(kOnce, 1, 0.5, 2);
  // Two new entries at two slots each make four.
  EXPECT_EQ(atlas.allocations, allocations + 4);
  EXPECT_EQ(a.x, 3);
  EXPECT_EQ(a.v, 1);
}

TEST_F(AnimatedAtlas, SteadyAndFinishedFramesAreReused) {
  // Blink: visible for the first second, then hidden, discrete.
  auto q = slot(kBlink, 0.25);
  EXPECT_EQ(q.code, 1);
  EXPECT_DOUBLE_EQ(q.next_change, 1.0);
  const int uploads = atlas.uploads, allocations = atlas.allocations;
  slot(kBlink, 0.5);
  EXPECT_EQ(atlas.uploads, uploads);
  EXPECT_EQ(atlas.allocations, allocations);
  // At the step the frame changes; after a fill it goes to the other slot.
  atlas.serial = 2;
  q = slot(kBlink, 1.0);
  EXPECT_TRUE(q.fresh);
  EXPECT_EQ(atlas.uploads, uploads + 1);
  // Finished frames are never rendered again.
  slot(kOnce, 2);
  const int after = atlas.uploads;
  // Time 2 is already past the one-second run, so 50 shows the same held frame. Code 2 marks it as
  // final, where a frame that will still change gave 1.
  EXPECT_EQ(slot(kOnce, 50).code, 2);
  EXPECT_EQ(atlas.uploads, after);
  EXPECT_FALSE(icon_animation_running(store, icon_id(kOnce), 50, 0));
  EXPECT_TRUE(icon_animation_running(store, icon_id(kSpinner), 50, 0));
}

TEST_F(AnimatedAtlas, MovingIconsLookAhead) {
  // The square moves 8 units per second: 8 pixels at 16 px, so the next
  // visible change is within one look-ahead step.
  const auto q = slot(kSpinner, 0.1);
  EXPECT_EQ(q.code, 1);
  // One step is a thirtieth of a second, in which the square moves 8/30, about 0.27 pixels.
  EXPECT_NEAR(q.next_change, 0.1 + 1.0 / 30.0, 1e-9);
}

TEST_F(AnimatedAtlas, AtlasResetAndUpkeep) {
  slot(kBlink, 0.25);
  EXPECT_TRUE(animated_icon_slots_ready(store, atlas, icon_id(kBlink), 16, 16, false, 1));
  // The slots still carry generation 1 and no longer match the page. Advancing then gives code 3,
  // and it takes the full draw call below to place a slot again.
  atlas.generation = 2;
  EXPECT_FALSE(animated_icon_slots_ready(store, atlas, icon_id(kBlink), 16, 16, false, 1));
  EXPECT_EQ(
      advance_animated_icon(store, atlas, icon_id(kBlink), 16, 16, 0, 0, false, 0.3, 0, 1).code, 3);
  const int allocations = atlas.allocations;
  EXPECT_EQ(slot(kBlink, 0.3).code, 1);
  EXPECT_EQ(atlas.allocations, allocations + 1);
  EXPECT_FALSE(animated_icon_slots_ready(store, atlas, icon_id(kBlink), 16, 16, false, 1));
  // Over budget, entries not used since the last upkeep go.
  anim_frame_cache_upkeep(store);
  // Each frame is 65536 bytes at one byte per pixel, so 35 instances hold 2293760. All were used
  // since the upkeep before the loop, hence the next one keeps them even over budget. Only the
  // blink icon is drawn after that, so the last upkeep leaves just its 16 by 16 frame, 256 bytes.
  for (uint64_t i = 0; i < 35; ++i)
    slot(kOnce, 0.5, 0, 100 + i, 256, 256);
  anim_frame_cache_upkeep(store);
  slot(kBlink, 0.4);
  EXPECT_GT(store.total_bytes, FRAME_CACHE_BUDGET);
  anim_frame_cache_upkeep(store);
  EXPECT_EQ(store.frames.size(), 1u);
  EXPECT_EQ(store.total_bytes, 256u);
}

TEST_F(AnimatedAtlas, PhaseAndMirror) {
  // An exact size of 15.5 lies half a pixel under 16, which is phase 32 in steps of 1/64, kept in
  // the key from bit 24 up. Phase and mirroring each give a frame of their own, so one instance
  // has three.
  slot(kOnce, 0.2, 0, 1, 16, 15.5f);
  slot(kOnce, 0.2, 0, 1, 16, 16);
  slot(kOnce, 0.2, 0, 1, 16, 16, true);
  EXPECT_EQ(store.frames.size(), 3u);
  EXPECT_TRUE(store.frames.contains(AnimFrameKey{icon_id(kOnce), 1, 16u | 32u << 24}));
}

}  // namespace
}  // namespace tarn::icon
