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

// Places slots side by side in one row of page 1, so that the page shows
// in the quads' atlas rows.
class FakeAtlas : public icon::IconAtlas {
 public:
  std::optional<AtlasSlot> alloc_icon_slot(uint32_t size, std::span<const uint8_t> mask) override {
    if (full) return std::nullopt;
    masks.emplace_back(mask.begin(), mask.end());
    AtlasSlot slot{next_x, 10, size + 2, size + 2, 1, true, generation};
    next_x += size + 2;
    return slot;
  }
  bool upload_icon_slot(const AtlasSlot&, uint64_t, uint32_t, std::span<const uint8_t>) override {
    return false;
  }
  bool refill_icon_slot(const AtlasSlot&, uint64_t, uint32_t, std::span<const uint8_t>) override {
    return false;
  }
  uint64_t page_generation(uint16_t page) const override { return page == 1 ? generation : 0; }
  void count_used(uint16_t page, uint32_t area) override { used.push_back({page, area}); }
  uint64_t fill_serial() const override { return 1; }

  std::vector<std::vector<uint8_t>> masks;
  std::vector<std::pair<uint16_t, uint32_t>> used;
  uint32_t next_x = 4;
  uint64_t generation = 1;
  bool full = false;
};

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

class IconSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    cx_ = TextContext::empty();
    cx_->icon_atlas = &fake_;
  }
  std::unique_ptr<TextContext> cx_;
  FakeAtlas fake_;
  FakeAtlas* atlas_ = &fake_;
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
  EXPECT_EQ(a->atlas_x, 5.0f);             // slot x 4 + 1
  EXPECT_EQ(a->atlas_y, 2048.0f + 11.0f);  // page 1, slot y 10 + 1
  EXPECT_TRUE(atlas_->used.empty());

  // The same key hits: the slot's page and area count for this frame.
  std::optional<GlyphQuad> b = cx_->icon_slot(kSquare, 24, 24.0f, 30, 40, false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->atlas_x, a->atlas_x);
  EXPECT_EQ(b->x, 30.0f);
  EXPECT_EQ(atlas_->masks.size(), 1u);
  EXPECT_EQ(atlas_->used, (std::vector<std::pair<uint16_t, uint32_t>>{{1, 26 * 26}}));

  // Phase 32 and the mirrored raster are slots of their own.
  ASSERT_TRUE(cx_->icon_slot(kSquare, 24, 23.5f, 0, 0, false));
  ASSERT_TRUE(cx_->icon_slot(kLeftHalf, 16, 16, 0, 0, true));
  EXPECT_EQ(atlas_->masks.size(), 3u);
  EXPECT_EQ(cx_->icons.slots.size(), 3u);
  const std::vector<uint8_t>& mirrored = atlas_->masks[2];
  EXPECT_EQ(mirrored[0], 0);
  EXPECT_EQ(mirrored[15], 255);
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
  EXPECT_TRUE(atlas_->masks.empty());
  EXPECT_EQ(cx_->icons.slots.size(), 1u);
  EXPECT_EQ(cx_->icons.slots.begin()->second.state, 2);
  // Another size is another key.
  EXPECT_TRUE(cx_->icon_slot(icon, 12, 12, 0, 0, false));
}

TEST_F(IconSlots, RefusalsAreRetried) {
  EXPECT_FALSE(cx_->icon_slot(kSquare, 2045, 2045, 0, 0, false));
  EXPECT_FALSE(cx_->icon_slot(kSquare, 5000, 5000, 0, 0, false));
  atlas_->full = true;
  EXPECT_FALSE(cx_->icon_slot(kSquare, 16, 16, 0, 0, false));
  EXPECT_TRUE(cx_->icons.slots.empty());
  atlas_->full = false;
  EXPECT_TRUE(cx_->icon_slot(kSquare, 16, 16, 0, 0, false));
  // A page the atlas recycled since is placed again.
  atlas_->generation = 2;
  EXPECT_TRUE(cx_->icon_slot(kSquare, 16, 16, 0, 0, false));
  EXPECT_EQ(atlas_->masks.size(), 2u);
  EXPECT_TRUE(atlas_->used.empty());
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
  ASSERT_EQ(cx->atlas.allocate(2046, 2046)->page, 0u);
  cx->frame_upkeep(false);
  EXPECT_TRUE(cx->icons.slots.empty());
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
    SharedImage image = tinted_icon_image(*cx_, *c.icon, 8, c.color, c.single);
    ASSERT_EQ(image != nullptr, c.key_text != nullptr);
    if (!image) continue;
    EXPECT_TRUE(cx_->icons.tinted.entries.contains({c.icon, 8, c.key_text}));
    // Single-colour pictures take the colour and keep their alpha.
    const std::array<uint8_t, 4> px{image->pixels[0], image->pixels[1], image->pixels[2],
                                    image->pixels[3]};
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
