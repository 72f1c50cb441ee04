#include "tarn-text/icon_slots.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn-text/icon/hooks.h"

namespace tarn {
namespace {

using icon::AtlasSlot;
using icon::IconSource;

const IconSource kSquare{"square", R"(<rect x="2" y="2" width="12" height="12"/>)", 16};
const IconSource kLeftHalf{"left", R"(<rect x="0" y="0" width="8" height="16"/>)", 16};
const IconSource kRed{"red", R"(<rect x="0" y="0" width="16" height="16" fill="#ff0000"/>)", 16};
const IconSource kRedAndCurrent{
    "red and current",
    R"(<rect width="8" height="16" fill="#ff0000"/><rect x="8" width="8" height="16" fill="currentColor"/>)",
    16};
const IconSource kSpinner{"spinner",
                          "<g><rect x=\"2\" y=\"6\" width=\"4\" height=\"4\"/><animateTransform "
                          "attributeName=\"transform\" type=\"translate\" values=\"0 0;8 0\" "
                          "dur=\"1s\" repeatCount=\"indefinite\"/></g>",
                          16};

// Takes every page the atlas may add in this frame with a page-sized slot.
void fill_every_page(GlyphAtlas& atlas) {
  while (const std::optional<AtlasPosition> at = atlas.atlas_allocate(2046, 2046))
    atlas.mark_page_used(at->page, 0);
}

// Page 0 is taken by a page-sized slot used in this frame, so icons land on
// page 1 and the page shows in the quads' atlas rows.
class IconSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    cx_ = TextContext::empty();
    ASSERT_EQ(atlas().atlas_allocate(2046, 2046)->page, 0u);
    atlas().mark_page_used(0, 0);
  }
  GlyphAtlas& atlas() { return cx_->atlas; }
  uint8_t texel(uint16_t page, float x, float y) {
    return atlas().page(page).texels[static_cast<size_t>(y) * 2048 + static_cast<size_t>(x)];
  }
  std::unique_ptr<TextContext> cx_;
};

TEST(IconKeys, BitsAndPhase) {
  struct Case {
    uint32_t size;
    float exact;
    bool mirror;
    uint32_t bits;
    float pixel_scale;
  };
  const Case cases[] = {
      {24, 24.0f, false, 24, 24.0f},
      {24, 23.999f, false, 24, 24.0f},  // less than 1/128 pixel below: phase 0
      {24, 23.5f, false, 24 | 32u << 24, 23.5f},
      {24, 23.99f, false, 24 | 1u << 24, 24.0f - 1.0f / 64},
      {24, 30.0f, false, 24, 24.0f},                          // above the size: phase 0
      {16, 4.0f, false, 16 | 63u << 24, 16.0f - 63.0f / 64},  // clamped
      {16, std::numeric_limits<float>::quiet_NaN(), false, 16, 16.0f},
      {16, 16.0f, true, 16 | 1u << 31, 16.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exact);
    EXPECT_EQ(icon_key_bits(c.size, c.exact, c.mirror), c.bits);
    EXPECT_EQ(icon_key_pixel_scale(c.bits), c.pixel_scale);
  }
}

TEST(IconKeys, SipHashOfAddressAndWord) {
  const base::SipKey keys{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  const IconKey key{0x1122334455667788ull, 0x8000'0018u};
  const std::array<uint8_t, 12> bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33,
                                      0x22, 0x11, 0x18, 0x00, 0x00, 0x80};
  EXPECT_EQ(sip_hash_icon_key(keys, key), base::sip_hash_1_3(keys, bytes));
  EXPECT_NE(sip_hash_icon_key(keys, key), sip_hash_icon_key(keys, {key.icon, key.bits ^ 1}));
  // Every table draws its own keys.
  EXPECT_NE(IconKeyHash()(key), IconKeyHash()(key));
}

TEST_F(IconSlots, SharedSlotAndQuad) {
  std::optional<GlyphQuad> a = cx_->icon_slot(kSquare, 24, 23.999f, 5, 7, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, GlyphQuadKind::Mask);
  EXPECT_EQ(a->image, 0u);
  EXPECT_EQ((std::array{a->x, a->y, a->width, a->height}), (std::array{5.0f, 7.0f, 24.0f, 24.0f}));
  EXPECT_EQ(a->atlas_x, 2.0f);                        // slot x 1 + 1
  EXPECT_EQ(a->atlas_y, 2048.0f + 2.0f);              // page 1, slot y 1 + 1
  EXPECT_EQ(texel(1, a->atlas_x + 12, 2 + 12), 255);  // inside the square
  EXPECT_EQ(texel(1, a->atlas_x, 2), 0);              // outside it
  EXPECT_EQ(atlas().page(1).frame_area, 26u * 26);    // the placement alone

  // The same key hits: the slot's page and area count for this frame.
  std::optional<GlyphQuad> b = cx_->icon_slot(kSquare, 24, 24.0f, 30, 40, false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->atlas_x, a->atlas_x);
  EXPECT_EQ(b->x, 30.0f);
  EXPECT_EQ(atlas().page(1).pen_x, 1u + 27);  // still one slot
  EXPECT_EQ(atlas().page(1).frame_area, 2u * 26 * 26);
  EXPECT_EQ(atlas().page(0).frame_area, 0u);

  // Phase 32 and the mirrored raster are slots of their own.
  ASSERT_TRUE(cx_->icon_slot(kSquare, 24, 23.5f, 0, 0, false));
  const std::optional<GlyphQuad> mirrored = cx_->icon_slot(kLeftHalf, 16, 16, 0, 0, true);
  ASSERT_TRUE(mirrored);
  EXPECT_EQ(atlas().page(1).pen_x, 1u + 27 + 27 + 19);
  EXPECT_EQ(cx_->icons.slots.size(), 3u);
  EXPECT_EQ(texel(1, mirrored->atlas_x, 2), 0);
  EXPECT_EQ(texel(1, mirrored->atlas_x + 15, 2), 255);
}

TEST_F(IconSlots, EmptyIconIsRasterisedOnce) {
  // The drawing lies outside the view box; once remembered as empty, the
  // key is not drawn again even though the text now covers pixels.
  static char svg[64];
  std::strcpy(svg, R"(<rect x="40" y="40" width="4" height="4"/>)");
  const IconSource icon{"off", svg, 16};
  EXPECT_FALSE(cx_->icon_slot(icon, 16, 16, 0, 0, false));
  std::strcpy(svg, R"(<rect x="0" y="0" width="16" height="16"/>)");
  EXPECT_FALSE(cx_->icon_slot(icon, 16, 16, 0, 0, false));
  EXPECT_EQ(atlas().page_count(), 1u);  // nothing was placed
  EXPECT_EQ(cx_->icons.slots.size(), 1u);
  EXPECT_EQ(cx_->icons.slots.begin()->second.state, IconSlotState::Empty);
  // Another size is another key.
  EXPECT_TRUE(cx_->icon_slot(icon, 12, 12, 0, 0, false));
}

TEST_F(IconSlots, RefusalsAreRetried) {
  EXPECT_FALSE(cx_->icon_slot(kSquare, 2045, 2045, 0, 0, false));
  EXPECT_FALSE(cx_->icon_slot(kSquare, 5000, 5000, 0, 0, false));
  EXPECT_EQ(atlas().page_count(), 1u);
  fill_every_page(atlas());
  ASSERT_EQ(atlas().page_count(), 8u);
  EXPECT_FALSE(cx_->icon_slot(kSquare, 16, 16, 0, 0, false));
  EXPECT_TRUE(cx_->icons.slots.empty());
  // The next frame's upkeep trims the atlas and the icon finds room.
  cx_->frame_upkeep(false);
  EXPECT_TRUE(cx_->icon_slot(kSquare, 16, 16, 0, 0, false));
  EXPECT_EQ(cx_->icons.slots.size(), 1u);
}

TEST_F(IconSlots, SlotOnARecycledPageIsPlacedAgain) {
  const IconKey key{icon::icon_id(kSquare), 16};
  ASSERT_EQ(cx_->icon_slot(kSquare, 16, 16, 0, 0, false)->atlas_y, 2048.0f + 2);
  // Page 0 stays in use while page 1 goes idle for two frames; a page-sized
  // request then recycles page 1 and fills it.
  cx_->frame_upkeep(false);
  atlas().mark_page_used(0, 0);
  cx_->frame_upkeep(false);
  atlas().mark_page_used(0, 0);
  const uint64_t old_id = atlas().page(1).id;
  ASSERT_EQ(atlas().atlas_allocate(2046, 2046)->page, 1u);
  atlas().mark_page_used(1, 0);
  ASSERT_NE(atlas().page(1).id, old_id);
  ASSERT_EQ(cx_->icons.slots.at(key).slot.generation, old_id);

  const std::optional<GlyphQuad> again = cx_->icon_slot(kSquare, 16, 16, 0, 0, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->atlas_y, 2.0f * 2048 + 2);  // a new page, slot (1, 1)
  EXPECT_EQ(texel(2, again->atlas_x + 8, 2 + 8), 255);
  EXPECT_EQ(cx_->icons.slots.at(key).slot.generation, atlas().page(2).id);
  EXPECT_EQ(atlas().page(2).frame_area, 18u * 18);
  EXPECT_EQ(atlas().page(1).frame_area, 0u);  // the stale slot counts nothing
}

TEST(IconSlotsWithoutAtlas, GiveNone) {
  std::unique_ptr<TextContext> cx = TextContext::empty();
  cx->icon_atlas = nullptr;
  EXPECT_FALSE(cx->icon_slot(kSquare, 16, 16, 0, 0, false));
  EXPECT_TRUE(cx->icons.slots.empty());
}

TEST(IconSlotsOnTheGlyphAtlas, RasterLandsInAPageAndGoesWithIt) {
  std::unique_ptr<TextContext> cx = TextContext::empty();
  const std::optional<GlyphQuad> quad = cx->icon_slot(kSquare, 16, 16, 0, 0, false);
  ASSERT_TRUE(quad);
  const auto& texels = cx->atlas.page(0).texels;
  auto texel = [&](float dx, float dy) {
    return texels[static_cast<size_t>(quad->atlas_y + dy) * 2048 +
                  static_cast<size_t>(quad->atlas_x + dx)];
  };
  EXPECT_EQ(texel(8, 8), 255);  // inside the square
  EXPECT_EQ(texel(0, 0), 0);    // outside it
  ASSERT_EQ(cx->icons.slots.size(), 1u);
  // Two idle frames, then a page-sized request recycles page 0: its icon
  // entry goes at the next upkeep.
  cx->frame_upkeep(false);
  cx->frame_upkeep(false);
  ASSERT_EQ(cx->atlas.atlas_allocate(2046, 2046)->page, 0u);
  cx->frame_upkeep(false);
  EXPECT_TRUE(cx->icons.slots.empty());
}

// Only the entries on the recycled page go: one on another page and the
// record of an empty icon stay.
TEST(IconSlotsOnTheGlyphAtlas, RecycledPageDropsItsEntriesAtTheNextUpkeep) {
  std::unique_ptr<TextContext> cx = TextContext::empty();
  GlyphAtlas& atlas = cx->atlas;
  const IconSource empty{"off", R"(<rect x="40" y="40" width="4" height="4"/>)", 16};
  const IconKey on_page_0{icon::icon_id(kSquare), 16}, on_page_1{icon::icon_id(kLeftHalf), 16},
      none{icon::icon_id(empty), 16};
  ASSERT_EQ(cx->icon_slot(kSquare, 16, 16, 0, 0, false)->atlas_y, 2.0f);
  // The rest of page 0's first row is taken, so the next icon opens page 1.
  ASSERT_EQ(atlas.atlas_allocate(2020, 2046)->page, 0u);
  ASSERT_EQ(cx->icon_slot(kLeftHalf, 16, 16, 0, 0, false)->atlas_y, 2048.0f + 2);
  ASSERT_FALSE(cx->icon_slot(empty, 16, 16, 0, 0, false));
  ASSERT_EQ(cx->icons.slots.size(), 3u);

  // Page 1 is drawn from every frame, page 0 goes idle; a page-sized
  // request recycles page 0.
  cx->frame_upkeep(false);
  ASSERT_TRUE(cx->icon_slot(kLeftHalf, 16, 16, 0, 0, false));
  cx->frame_upkeep(false);
  ASSERT_TRUE(cx->icon_slot(kLeftHalf, 16, 16, 0, 0, false));
  ASSERT_EQ(atlas.atlas_allocate(2046, 2046)->page, 0u);
  EXPECT_EQ(cx->icons.slots.size(), 3u);  // dropped at the upkeep, not before

  cx->frame_upkeep(false);
  EXPECT_FALSE(cx->icons.slots.contains(on_page_0));
  EXPECT_TRUE(cx->icons.slots.contains(on_page_1));
  EXPECT_TRUE(cx->icons.slots.contains(none));
  EXPECT_EQ(cx->icons.slots.size(), 2u);
}

TEST(IconKinds, ClassesFromTheRawKinds) {
  std::unique_ptr<TextContext> cx = TextContext::empty();
  EXPECT_EQ(cx->icon_kind(kSquare), 0);
  EXPECT_EQ(cx->icon_kind(kSpinner), 1);
  EXPECT_EQ(cx->icon_kind(kRed), 2);
  EXPECT_EQ(cx->icon_kind(kRedAndCurrent), 2);
  EXPECT_EQ(cx->icons.kinds.at(icon::icon_id(kRedAndCurrent)), icon::IconKind::ColoredCurrent);
  EXPECT_EQ(cx->icons.animated.icons.count(icon::icon_id(kSpinner)), 1u);
  EXPECT_EQ(cx->icon_kind(kSpinner), 1);
  EXPECT_EQ(cx->icons.kinds.size(), 4u);
}

// A renderer that paints every pixel (10, 20, 30, 200) and records what it
// was asked for.
class TintedIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    cx_ = TextContext::empty();
    cx_->render_svg = [this](std::string_view document, uint32_t size) -> std::optional<RgbaImage> {
      documents_.emplace_back(document);
      if (fail_) return std::nullopt;
      RgbaImage image;
      image.width = image.height = size;
      for (uint32_t i = 0; i < size * size; ++i)
        image.pixels.insert(image.pixels.end(), {10, 20, 30, 200});
      return image;
    };
  }
  std::unique_ptr<TextContext> cx_;
  std::vector<std::string> documents_;
  bool fail_ = false;
};

TEST_F(TintedIcons, ColourTextsAndCache) {
  const SpanColor red{1, 0, 0, 1}, green{0, 1, 0, 1};
  struct Case {
    const IconSource* icon;
    SpanColor color;
    bool single;
    const char* key_text;  // none: no picture
  };
  const Case cases[] = {
      {&kSquare, red, false, nullptr},    {&kSpinner, red, true, nullptr},
      {&kRed, green, false, ""},          {&kRedAndCurrent, green, false, "#00ff00"},
      {&kRed, green, true, "one#00ff00"}, {&kRedAndCurrent, red, true, "one#ff0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon->name);
    const LiveImage* image = tinted_icon_image(*cx_, *c.icon, 8, c.color, c.single);
    ASSERT_EQ(image != nullptr, c.key_text != nullptr);
    if (!image) continue;
    const std::vector<uint8_t> pixels = image->copy_pixels();
    EXPECT_TRUE(cx_->icons.tinted.entries.contains({c.icon, 8, c.key_text}));
    // Single-colour pictures take the colour and keep their alpha.
    const std::array<uint8_t, 4> px{pixels[0], pixels[1], pixels[2], pixels[3]};
    const std::array<uint8_t, 4> single{c.color.r > 0 ? uint8_t{255} : uint8_t{0},
                                        c.color.g > 0 ? uint8_t{255} : uint8_t{0}, 0, 200};
    const std::array<uint8_t, 4> own{10, 20, 30, 200};
    EXPECT_EQ(px, c.single ? single : own);
    // Asked again, the cached picture comes back without rendering.
    const size_t rendered = documents_.size();
    EXPECT_EQ(tinted_icon_image(*cx_, *c.icon, 8, c.color, c.single), image);
    EXPECT_EQ(documents_.size(), rendered);
  }
  EXPECT_EQ(documents_.size(), 4u);
  EXPECT_NE(documents_[1].find(R"(fill="#00ff00")"), std::string::npos);
  EXPECT_EQ(documents_[1].find("currentColor"), std::string::npos);
  EXPECT_EQ(cx_->icons.tinted.total_bytes, 4u * 8 * 8 * 4);
}

TEST_F(TintedIcons, FailuresAndUpkeep) {
  fail_ = true;
  EXPECT_EQ(tinted_icon_image(*cx_, kRed, 16, {}, false), nullptr);
  EXPECT_EQ(tinted_icon_image(*cx_, kRed, 16, {}, false), nullptr);
  EXPECT_EQ(documents_.size(), 1u);  // the failure is remembered
  EXPECT_EQ(tinted_icon_image(*cx_, kRed, 0, {}, false), nullptr);
  EXPECT_EQ(documents_.size(), 1u);
  fail_ = false;

  // 4 MiB and 64 bytes: past the bound, what the last frame did not use goes.
  ASSERT_TRUE(tinted_icon_image(*cx_, kRed, 1024, {}, false));
  ASSERT_TRUE(tinted_icon_image(*cx_, kRed, 4, {}, false));
  EXPECT_EQ(cx_->icons.tinted.total_bytes, 4194304u + 64);
  cx_->frame_upkeep(false);  // everything was used this frame
  EXPECT_EQ(cx_->icons.tinted.entries.size(), 4u);
  ASSERT_TRUE(tinted_icon_image(*cx_, kRed, 4, {}, false));
  cx_->frame_upkeep(false);
  EXPECT_EQ(cx_->icons.tinted.entries.size(), 1u);
  EXPECT_EQ(cx_->icons.tinted.total_bytes, 64u);

  cx_->render_svg = nullptr;
  EXPECT_EQ(tinted_icon_image(*cx_, kRedAndCurrent, 4, {}, false), nullptr);
  EXPECT_EQ(cx_->icons.tinted.entries.size(), 1u);
}

class IconSubstitution : public ::testing::Test {
 protected:
  void TearDown() override { icon::install_icon_hooks({}, {}); }
};

TEST_F(IconSubstitution, HookReplacesTheIcon) {
  icon::install_icon_hooks(
      [](const IconSource& icon) { return &icon == &kSquare ? &kRed : nullptr; },
      [](float size) { return size * 2; });
  std::unique_ptr<TextContext> cx = TextContext::empty();
  EXPECT_EQ(cx->icon_kind(kSquare), 2);
  EXPECT_EQ(cx->icon_kind(kLeftHalf), 0);
  EXPECT_FALSE(cx->icons.kinds.contains(icon::icon_id(kSquare)));

  cx->render_svg = [](std::string_view, uint32_t size) -> std::optional<RgbaImage> {
    RgbaImage image;
    image.width = image.height = size;
    image.pixels.resize(size * size * 4);
    return image;
  };
  EXPECT_TRUE(tinted_icon_image(*cx, kSquare, 4, {}, false));
  EXPECT_TRUE(cx->icons.tinted.entries.contains({&kRed, 4, ""}));

  ASSERT_TRUE(cx->icon_slot(kLeftHalf, 16, 16, 0, 0, false));
  EXPECT_TRUE(cx->icons.slots.contains({icon::icon_id(kLeftHalf), 16}));

  EXPECT_EQ(icon::icon_size_with_override(kSquare, 18), 36);
  EXPECT_EQ(icon::icon_size_with_override(kLeftHalf, 18), 18);
  icon::install_icon_hooks({}, [](float size) { return size * 2; });
  EXPECT_EQ(icon::icon_size_with_override(kSquare, 18), 18);
  EXPECT_EQ(cx->icon_kind(kSquare), 0);
}

}  // namespace
}  // namespace tarn
