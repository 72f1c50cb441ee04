/*
 * Pins down the record format the renderers read and the functions that write, decode, measure and
 * fold those records. The packing tests compare exact bit patterns for clip radii and fades, and
 * the decoding tests read the same words back. Further tests cover the views that give a record's
 * shared fields their meaning by kind, colour encoding and pixel bounds. The last group closes
 * layer scopes with end_layer, which edits the record list, the parallel spring list and the
 * surface placements together, so the tests check these side by side.
 */
#include "tarn-core/instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "tarn-core/instance_views.h"

namespace tarn {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The renderers read the records as bytes: eight 16-byte fields, in order.
static_assert(std::endian::native == std::endian::little);
// The byte view rests on both properties: standard layout makes the offsets below well defined,
// and trivial copyability allows the records to be copied as raw bytes.
static_assert(std::is_standard_layout_v<Instance> && std::is_trivially_copyable_v<Instance>);
static_assert(offsetof(Instance, rect) == 0);
static_assert(offsetof(Instance, radii) == 16);
static_assert(offsetof(Instance, fill) == 32);
static_assert(offsetof(Instance, border) == 48);
static_assert(offsetof(Instance, params) == 64);
static_assert(offsetof(Instance, uv) == 80);
static_assert(offsetof(Instance, clip) == 96);
static_assert(offsetof(Instance, fade) == 112);
static_assert(sizeof(Vec4) == 16 && sizeof(UVec4) == 16);

uint32_t bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

// Builds the expected packed word: bits 29 and 30 mark the form, and four fields of seven bits
// follow from bit 0 in the order top left, top right, bottom right, bottom left. A case adds bit
// 28 for steps of two pixels instead of half a pixel, and bit 31 for continuous corners.
constexpr uint32_t packed(uint32_t tl, uint32_t tr, uint32_t br, uint32_t bl) {
  return 0x60000000u | tl | tr << 7 | br << 14 | bl << 21;
}

// The clip is given by its corners (left, top, right, bottom), and a negative radius stands for a
// continuous corner.
struct RadiiCase {
  const char* name;
  Vec4 clip;
  std::array<float, 4> radii;
  uint32_t word;
};

// The radii are first limited to half the clip's shorter side and only then compared. In a clip of
// 100 by 40 the limit is 20, so 30, 25, 20 and 50 all become 20 and still fit the one-float form.
TEST(PackClipRadii, EqualRadiiAsOneFloatElsePackedFields) {
  // In half-pixel steps a radius of 8 is stored as 16, and 63.5 as 127, the most seven bits hold.
  // One larger radius moves all four corners to two-pixel steps: 100 becomes 50 and 4 becomes 2,
  // while 300 would need 150 and stops at 127, which is 254 pixels. The last case caps at the
  // float just below 2^65, since 2^65 itself is 0x60000000 and would read as packed.
  const RadiiCase cases[] = {
      {"no radii", {0, 0, 100, 40}, {0, 0, 0, 0}, 0},
      {"uniform 8", {0, 0, 100, 40}, {8, 8, 8, 8}, 0x41000000u},
      {"uniform continuous", {0, 0, 100, 40}, {-8, -8, -8, -8}, bits(-8.0f)},
      {"one corner smaller", {0, 0, 100, 40}, {8, 8, 8, 4}, packed(16, 16, 16, 8)},
      {"half-pixel steps", {0, 0, 100, 100}, {1, 2, 3, 4}, packed(2, 4, 6, 8)},
      {"half step rounds away from zero", {0, 0, 100, 100}, {0.25f, 0, 0, 0}, packed(1, 0, 0, 0)},
      {"coarse above 63.5", {0, 0, 400, 300}, {100, 0, 0, 0}, packed(50, 0, 0, 0) | 0x10000000u},
      {"coarse keeps small corners",
       {0, 0, 400, 400},
       {4, 4, 4, 100},
       packed(2, 2, 2, 50) | 0x10000000u},
      {"63.5 still fine", {0, 0, 400, 400}, {63.5f, 0, 0, 0}, packed(127, 0, 0, 0)},
      {"coarse saturates at 254 px",
       {0, 0, 1000, 1000},
       {300, 0, 0, 0},
       packed(127, 0, 0, 0) | 0x10000000u},
      {"one continuous corner makes all continuous",
       {0, 0, 100, 40},
       {-8, 8, 8, 8},
       packed(16, 16, 16, 16) | 0x80000000u},
      {"clamped to half the shorter side", {0, 0, 100, 40}, {50, 50, 50, 50}, bits(20.0f)},
      {"clamp before comparing", {0, 0, 100, 40}, {30, 25, 20, 50}, bits(20.0f)},
      {"clamp inside the packed form", {0, 0, 100, 40}, {50, 4, 4, 4}, packed(40, 8, 8, 8)},
      {"continuous corner clamped", {10, 10, 30, 110}, {-40, -40, -40, -40}, bits(-10.0f)},
      {"inverted clip has no corners", {10, 10, 0, 0}, {8, 8, 8, 8}, 0},
      {"flat clip drops the continuous mark", {0, 0, 100, 0}, {-8, 0, 0, 0}, 0},
      {"NaN radius takes the limit", {0, 0, 100, 40}, {kNaN, 8, 8, 8}, packed(40, 16, 16, 16)},
      {"NaN width uses the height", {0, 0, kNaN, 40}, {30, 30, 30, 30}, bits(20.0f)},
      {"NaN clip has no corners", {0, 0, kNaN, kNaN}, {8, 8, 8, 8}, 0},
      {"huge radius capped below 2^65", {0, 0, kInf, kInf}, {kInf, kInf, kInf, kInf}, 0x5FFFFFFFu},
  };
  for (const RadiiCase& c : cases) {
    EXPECT_EQ(pack_clip_radii(c.clip, c.radii), c.word) << c.name;
  }
}

TEST(PackClipRadii, EqualRadiiNeverLookPacked) {
  // A reader takes the packed form when bits 29 and 30 are both set; the
  // one-float form of any radius, however large, must not.
  for (const float r : {1e19f, 3.6893488e19f, 1e30f, std::numeric_limits<float>::max(), kInf}) {
    // The infinite clip sets no limit of its own, so the large radii reach the one-float form,
    // where only the cap keeps bits 29 and 30 from both being set. A negative radius differs in
    // bit 31 alone.
    const uint32_t word = pack_clip_radii({0, 0, kInf, kInf}, {r, r, r, r});
    EXPECT_NE(word & 0x60000000u, 0x60000000u) << r;
    const uint32_t negative = pack_clip_radii({0, 0, kInf, kInf}, {-r, -r, -r, -r});
    EXPECT_NE(negative & 0x60000000u, 0x60000000u) << r;
  }
}

// The fade words of a clip whose four fades start at the hard edges.
UVec4 fade_at_edges(const std::array<float, 4>& widths) {
  const Vec4 clip{0, 0, 100, 100};
  return pack_clip_fade({widths, {clip.x, clip.y, clip.z, clip.w}}, clip);
}

// The left edge's width sits in the low 16 bits of x, so one width at a time can be read back as
// its half float.
uint16_t half_of(float width) {
  return static_cast<uint16_t>(fade_at_edges({width, 0, 0, 0}).x & 0xFFFFu);
}

// Widths come in the order left, top, right, bottom, two to a word with the earlier one in the low
// half: x holds left and top, y holds right and bottom. The sign of a width survives, as -4 shows
// with 0xC400.
TEST(PackClipFade, WidthsAsHalfFloatsInEdgeOrder) {
  EXPECT_EQ(fade_at_edges({8, 0, 0, 0}), (UVec4{0x4800u, 0, 0, 0}));
  EXPECT_EQ(fade_at_edges({1, 2, 3, 4}),
            (UVec4{0x3C00u | 0x4000u << 16, 0x4200u | 0x4400u << 16, 0, 0}));
  EXPECT_EQ(fade_at_edges({-4, 0, 0, -0.5f}), (UVec4{0xC400u, 0xB800u << 16, 0, 0}));
}

struct HalfCase {
  const char* name;
  float width;
  uint16_t half;
};

TEST(PackClipFade, HalfFloatsRoundToNearestEvenWithinRange) {
  // Between 2048 and 4096 neighbouring halves are 2 apart, so 2049 lies midway between 0x6800 and
  // 0x6801 and goes to the even one, while 2051 goes up to 0x6802. Past 65504 a width is clamped,
  // because rounding would give infinity from 65520 on. Below 2^-14 the steps are a constant
  // 2^-24.
  const HalfCase cases[] = {
      {"one", 1.0f, 0x3C00},
      {"tenth", 0.1f, 0x2E66},
      {"tie rounds down to even", 2049.0f, 0x6800},
      {"tie rounds up to even", 2051.0f, 0x6802},
      {"above the tie", 2049.01f, 0x6801},
      {"largest half", 65504.0f, 0x7BFF},
      {"just below the overflow tie", 65519.0f, 0x7BFF},
      {"clamped, not infinite", 100000.0f, 0x7BFF},
      {"clamped negative", -100000.0f, 0xFBFF},
      {"infinity clamped", -kInf, 0xFBFF},
      {"exactly 2^17 is no stop tag", 131072.0f, 0x7BFF},
      {"smallest normal", 0x1p-14f, 0x0400},
      {"subnormal rounds up into normal", 0x1p-14f - 0x1p-25f, 0x0400},
      {"smallest subnormal", 0x1p-24f, 0x0001},
      {"half the smallest subnormal ties to zero", 0x1p-25f, 0x0000},
      {"three halves of it tie to two", 0x3p-25f, 0x0002},
      {"negative subnormal", -0x5p-24f, 0x8005},
      {"far below the range", 1e-10f, 0x0000},
      {"negative zero", -0.0f, 0x8000},
  };
  for (const HalfCase& c : cases) {
    EXPECT_EQ(half_of(c.width), c.half) << c.name;
  }
  // A NaN has all exponent bits set and a nonzero fraction. Which fraction it gets is left open,
  // so the two parts are tested apart.
  const uint16_t nan = half_of(kNaN);
  EXPECT_EQ(nan & 0x7C00u, 0x7C00u);
  EXPECT_NE(nan & 0x03FFu, 0u);
}

#ifdef __FLT16_MAX__
TEST(PackClipFade, HalfFloatsMatchTheCompilersConversion) {
  // The loop ends at 0x477FE000, the float 65504, because beyond the largest half the packer
  // clamps where a plain conversion would go to infinity. The odd step varies the low bits from
  // sample to sample, so different roundings are met without trying every float.
  for (uint32_t pattern = 0; pattern <= 0x477FE000u; pattern += 4093) {
    for (const uint32_t sign : {0u, 0x80000000u}) {
      const float width = std::bit_cast<float>(pattern | sign);
      const auto expected = std::bit_cast<uint16_t>(static_cast<_Float16>(width));
      ASSERT_EQ(half_of(width), expected) << width;
    }
  }
}
#endif

// The fade pairs four widths with the positions where the ramps start; the clip gives the hard
// edges those starts are measured against.
struct OffsetCase {
  const char* name;
  ClipFade fade;
  Vec4 clip;
  uint32_t offsets;  // fade.z
};

// Word z has one byte per edge, the left one lowest. Its low seven bits tell how much of the ramp
// lies outside the hard edge, in 1/127 of the width, and its top bit marks a stop-tagged edge. A
// start 4 pixels outside with a width of 8 is 63.5 steps, stored as 64 or 0x40; with the tag that
// byte is 0xC0. Starts inside the edge give 0, and those beyond the whole ramp 127.
TEST(PackClipFade, OffsetBytesAndStopTags) {
  const Vec4 clip{10, 20, 110, 220};
  const OffsetCase cases[] = {
      {"ramps start at the hard edges", {{8, 8, 8, 8}, {10, 20, 110, 220}}, clip, 0},
      {"half the ramp outside each edge", {{8, 8, 8, 8}, {6, 16, 114, 224}}, clip, 0x40404040u},
      {"linear widths measure by magnitude", {{-8, 0, 0, 0}, {6, 20, 110, 220}}, clip, 64},
      {"whole ramp outside", {{8, 8, 8, 8}, {-90, -80, 210, 320}}, clip, 0x7F7F7F7Fu},
      {"start inside the hard edge", {{8, 8, 8, 8}, {14, 24, 106, 216}}, clip, 0},
      {"zero width ignores the edges", {{0, 0, 0, 0}, {-90, -80, 210, 320}}, clip, 0},
      {"NaN start", {{8, 0, 0, 0}, {kNaN, 20, 110, 220}}, clip, 0},
      {"stop-tagged left", {{131072 + 24, 0, 0, 0}, {10, 20, 110, 220}}, clip, 0x80},
      {"stop-tagged bottom with offset",
       {{0, 0, 0, 131072 + 8}, {10, 20, 110, 224}},
       clip,
       0xC0000000u},
      {"1/127 steps round to nearest", {{127, 0, 0, 0}, {10 - 2.6f, 20, 110, 220}}, clip, 3},
  };
  for (const OffsetCase& c : cases) {
    const UVec4 words = pack_clip_fade(c.fade, c.clip);
    EXPECT_EQ(words.z, c.offsets) << c.name;
    EXPECT_EQ(words.w, 0u) << c.name;
  }
}

// A hard clip's fade word is zero whatever the clip and its starts; a
// negative zero width is not a hard edge and keeps its sign.
TEST(PackClipFade, HardClipPacksToZero) {
  // An ordinary clip, one with its corners swapped and one of NaNs: with four zero widths, none of
  // them may leak into the words.
  const Vec4 clips[] = {{10, 20, 110, 220}, {110, 220, 10, 20}, {kNaN, kNaN, kNaN, kNaN}};
  for (const Vec4& clip : clips) {
    EXPECT_EQ(pack_clip_fade({{0, 0, 0, 0}, {-kInf, kNaN, 5, 6}}, clip), UVec4{});
  }
  EXPECT_EQ(fade_at_edges({0, 0, -0.0f, 0}), (UVec4{0, 0x8000u, 0, 0}));
}

// A width above 2^17 carries the tag, and the real width is what remains after taking 2^17 off.
// 131072 - 24 lies below that mark, so it is an ordinary width, merely too large, and ends at
// 65504. Only the left edge sets its tag bit in z.
TEST(PackClipFade, StopTaggedWidthLosesTheTag) {
  const UVec4 words = fade_at_edges({131072 + 24, 0, 0, 131072 - 24});
  EXPECT_EQ(words.x, 0x4E00u);        // 24
  EXPECT_EQ(words.y, 0x7BFFu << 16);  // untagged, clamped
  EXPECT_EQ(words.z, 0x80u);
}

TEST(DecodeClip, ReadsWhatThePackersWrite) {
  struct Case {
    const char* name;
    std::array<float, 4> radii;
    std::array<float, 4> decoded;
  };
  const Case cases[] = {
      {"no radii", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"uniform as one float", {8, 8, 8, 8}, {8, 8, 8, 8}},
      {"half-pixel fields", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"two-pixel fields above 63.5", {100, 0, 0, 4}, {100, 0, 0, 4}},
      {"continuous corners stay negative", {-8, 8, 8, 8}, {-8, -8, -8, -8}},
  };
  const Vec4 clip{0, 0, 400, 300};
  for (const Case& c : cases) {
    Instance r;
    r.clip = clip;
    r.fade = pack_clip_fade({{4, 8, 0, -2}, {0, 0, 400, 300}}, clip);
    // Must follow the line above: pack_clip_fade fills all four words and leaves w at 0, so radii
    // stored earlier would be lost.
    r.fade.w = pack_clip_radii(clip, c.radii);
    const ClipRecord decoded = decode_clip(r, ClipStops{});
    EXPECT_EQ(decoded.radii, c.decoded) << c.name;
    EXPECT_EQ(decoded.rounded, (c.radii != std::array<float, 4>{})) << c.name;
    EXPECT_EQ(decoded.widths, (std::array<float, 4>{4, 8, 0, -2})) << c.name;
    EXPECT_EQ(decoded.rect, clip) << c.name;
    EXPECT_EQ(decoded.stop_bits, 0u) << c.name;
  }
}

TEST(DecodeClip, StopTaggedEdgesReadTheFramesStops) {
  Instance r;
  r.clip = {0, 0, 100, 100};
  r.fade = pack_clip_fade({{131072 + 24, 0, 0, 0}, {0, 0, 100, 100}}, r.clip);
  // Stops at 0.25, 0.5, 0.75 with alphas 0.1, 0.2, 0.3, in 1/200.
  const ClipStops stops{50 | 20 << 8 | 100 << 16, 40 | 150 << 8 | 60 << 16};
  const ClipRecord decoded = decode_clip(r, stops);
  EXPECT_EQ(decoded.stop_bits, 1u);
  EXPECT_EQ(decoded.stop_t, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(decoded.stop_a, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));
}

// The kind is stored as a float, so negative zero still equals 0 and names a box. Fractions, NaN,
// infinity and whole numbers outside 0 to 13 name no kind.
TEST(KindOf, WholeKindWordsOnly) {
  struct Case {
    float word;
    std::optional<InstanceKind> kind;
  };
  const Case cases[] = {
      {0.0f, InstanceKind::Box},
      {-0.0f, InstanceKind::Box},
      {2.0f, InstanceKind::Glyph},
      {9.0f, InstanceKind::ScopeEnd},
      {13.0f, InstanceKind::BackdropBlur},
      {2.5f, std::nullopt},
      {14.0f, std::nullopt},
      {-1.0f, std::nullopt},
      {kNaN, std::nullopt},
      {kInf, std::nullopt},
  };
  for (const Case& c : cases) {
    Instance r;
    r.params.y = c.word;
    EXPECT_EQ(kind_of(r), c.kind) << c.word;
  }
}

// The vector starts with a 7 to show that classes are added after what is there. 14 is one past
// the last kind, so it cannot be confused with a real one.
TEST(KindOf, ClassesAppendOneBytePerRecordWithOtherValuesAsFourteen) {
  std::vector<Instance> records(5);
  const float words[] = {-0.0f, 13.0f, 0.5f, kNaN, 20.0f};
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i].params.y = words[i];
  std::vector<uint8_t> classes = {7};
  append_kind_classes(classes, records);
  EXPECT_EQ(classes, (std::vector<uint8_t>{7, 0, 13, 14, 14, 14}));
}

TEST(InstanceViews, EveryKindReadsAsItsOwnView) {
  for (uint8_t k = 0; k <= 13; ++k) {
    Instance r;
    r.params.y = static_cast<float>(k);
    const std::optional<InstanceView> view = view_of(r);
    ASSERT_TRUE(view) << int(k);
    // The alternatives stand in kind order, so each kind finds its own.
    EXPECT_EQ(view->index(), k);
    // The lambda states a reference as its return type; without it the visit would return a copy,
    // and the address would differ. Equal addresses show that the view refers to the record
    // itself, so a view must not outlive its record.
    EXPECT_EQ(&std::visit([](const auto& v) -> const Instance& { return v.r; }, *view), &r);
  }
  Instance odd;
  odd.params.y = 2.5f;
  EXPECT_FALSE(view_of(odd));
}

// The same fields mean different things by kind, and the records here are left at kind 0 because a
// view trusts its caller about the kind. For a box, uv holds four side widths until uv.z is
// negative; then it is a band window whose right side is -uv.z, so -40 reads as 40.
TEST(InstanceViews, FieldsReadByWhatTheKindStoresInThem) {
  Instance box;
  box.params = Vec4{2.0f, 0.0f, 0.75f, 0.5f};
  box.uv = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
  EXPECT_EQ(BoxView{box}.border_width(), 2.0f);
  EXPECT_EQ(BoxView{box}.softness(), 0.75f);
  EXPECT_TRUE(BoxView{box}.has_side_widths());
  EXPECT_FALSE(BoxView{box}.band());
  box.uv = Vec4{-3.0f, 10.0f, -40.0f, 96.0f};
  EXPECT_FALSE(BoxView{box}.has_side_widths());
  const std::optional<BandWindow> band = BoxView{box}.band();
  ASSERT_TRUE(band);
  EXPECT_EQ((std::array{band->x0, band->y0, band->x1, band->y1}),
            (std::array{-3.0f, 10.0f, 40.0f, 96.0f}));

  Instance shadow;
  shadow.radii = Vec4{6.0f, 0.0f, 0.0f, 4.0f};
  shadow.uv = Vec4{2.0f, 2.0f, 20.0f, 10.0f};
  EXPECT_EQ(ShadowView{shadow}.corner_radius(), 6.0f);
  EXPECT_TRUE(ShadowView{shadow}.has_hole());
  EXPECT_EQ(ShadowView{shadow}.hole_radius(), 4.0f);

  Instance triangle;
  triangle.params.x = 5.0f;
  EXPECT_EQ(TriangleView{triangle}.smooth_edges(), 5u);

  Instance layer;
  layer.fill.w = 0.5f;
  EXPECT_TRUE(LayerView{layer}.plain_blend());
  EXPECT_FALSE(LayerView{layer}.shapes_content());
  // A nonzero turn in border.y counts as shaping the content, while the opacity of 0.5 set above
  // does not.
  layer.border.y = 0.25f;
  EXPECT_TRUE(LayerView{layer}.shapes_content());
  layer.params.w = 1.0f;
  EXPECT_TRUE(LayerView{layer}.cache_mark());
  EXPECT_FALSE(LayerView{layer}.plain_blend());
}

// An outline glyph's coverage mode as the writers store it (a whole number
// as a float) and as a reader of odd words sees it: the box filter.
TEST(InstanceViews, AGlyphsOutlineCoverageModeIsNamed) {
  struct Case {
    float word;
    OutlineCoverage mode;
  };
  // A word is rounded before it is matched, so 2.6 reads as 3. Results outside 0 to 3, like NaN
  // and infinity, fall back to the box filter.
  const Case cases[] = {
      {0.0f, OutlineCoverage::Box},
      {1.0f, OutlineCoverage::TwoRays},
      {2.0f, OutlineCoverage::SubpixelBoxes},
      {3.0f, OutlineCoverage::SubpixelTexels},
      {2.6f, OutlineCoverage::SubpixelTexels},
      {4.0f, OutlineCoverage::Box},
      {-1.0f, OutlineCoverage::Box},
      {kNaN, OutlineCoverage::Box},
      {kInf, OutlineCoverage::Box},
  };
  for (const Case& c : cases) {
    Instance glyph;
    glyph.border.w = c.word;
    EXPECT_EQ(GlyphView{glyph}.outline_coverage(), c.mode) << c.word;
  }
  Instance glyph;
  EXPECT_FALSE(GlyphView{glyph}.from_outline());
  glyph.radii.w = 1.0f;
  EXPECT_TRUE(GlyphView{glyph}.from_outline()) << "a zoom marks a glyph drawn from its outline";
}

TEST(InstanceViews, AScopeEndIsZeroButForItsKind) {
  Instance expected;
  expected.params.y = 9.0f;
  EXPECT_EQ(scope_end_record(), expected);
  EXPECT_EQ(kind_of(scope_end_record()), InstanceKind::ScopeEnd);
}

// Alpha times opacity is 0.8 x 0.5 = 0.4, and that product scales the colour: 0.5 becomes 0.2 and
// 0.25 becomes 0.1. With alpha 0 all four values are 0, whatever the colour.
TEST(SrgbEncodeColor, PremultipliesByAlphaTimesOpacity) {
  const Vec4 linear = srgb_encode_color({1.0f, 0.5f, 0.25f, 0.8f}, 0.5f, false);
  EXPECT_FLOAT_EQ(linear.x, 0.4f);
  EXPECT_FLOAT_EQ(linear.y, 0.2f);
  EXPECT_FLOAT_EQ(linear.z, 0.1f);
  EXPECT_FLOAT_EQ(linear.w, 0.4f);
  EXPECT_EQ(srgb_encode_color({1, 1, 1, 0}, 1, true), (Vec4{0, 0, 0, 0}));
  // 1.055f - 0.055f is one float step below 1.
  const Vec4 white = srgb_encode_color({1, 1, 1, 0.5f}, 0.5f, true);
  for (float channel : {white.x, white.y, white.z, white.w})
    EXPECT_FLOAT_EQ(channel, 0.25f);
}

// The curve is applied to the plain colour and the result is then multiplied by 0.5 x 0.5 = 0.25;
// the other order would give a different value, as the curve is not linear. 0.002 lies in the
// linear toe, and so does its upper end, 0.0031308.
TEST(SrgbEncodeColor, EncodesColourButNotAlphaToSrgb) {
  const Vec4 c = srgb_encode_color({0.5f, 0.002f, 1.0f, 0.5f}, 0.5f, true);
  EXPECT_NEAR(c.x, 0.7353570f * 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(c.y, 12.92f * 0.002f * 0.25f);  // linear toe
  EXPECT_NEAR(c.z, 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(c.w, 0.25f);
  EXPECT_FLOAT_EQ(srgb_encode_color({0.0031308f, 0, 0, 1}, 1, true).x, 12.92f * 0.0031308f);
}

TEST(SrgbEncodeColor, EncodingInvertsTheByteDecoding) {
  for (int byte = 0; byte < 256; ++byte) {
    const float linear = srgb_byte_to_linear(static_cast<unsigned char>(byte));
    const Vec4 c = srgb_encode_color({linear, linear, linear, 1}, 1, true);
    EXPECT_NEAR(c.x * 255.0f, static_cast<float>(byte), 0.01f) << byte;
  }
}

Instance record(float kind, Vec4 rect, float z = 0) {
  Instance r;
  r.rect = rect;
  r.params = Vec4{0, kind, z, 1};
  r.clip = kUnboundedClip;
  return r;
}

// Bounds may be larger than what is drawn but must not miss a pixel of it. Each kind adds its own
// margin: with z at 2, a soft rectangle grows by 1 + 2 x 2 = 5 pixels a side and a shadow by 1 + 3
// x 2 = 7, while an upright glyph gets none. Kinds that draw no area of their own come back empty.
TEST(InstancePixelBounds, OutsetByKindCutByClipAndTarget) {
  Instance clipped = record(0, {10, 10, 50, 50});
  clipped.clip = Vec4{20.5f, 15, 30, 200};
  Instance banded = record(0, {10, 10, 50, 50});
  // The window is relative to the rectangle's origin, and the negative third value marks it: 10 +
  // 5 = 15 to 10 + 20 = 30 across.
  banded.uv = Vec4{5, 6, -20, 10};  // band window x 15..30, y 16..20
  Instance turned_glyph = record(2, {0, 0, 100, 50});
  turned_glyph.params.x = 1.5707964f;
  Instance turned_layer = record(8, {10, 10, 10, 10});
  // A quarter turn about the point (0, 30) carries the square at 10..20 to x 10..20, y 40..50; the
  // margin of one pixel then gives 9, 39, 21, 51.
  turned_layer.border = Vec4{0, 1.5707964f, 0, 30};
  Instance nan_clip = record(3, {10, 10, 5, 5});
  nan_clip.clip = Vec4{NAN, NAN, NAN, NAN};
  struct Case {
    const char* name;
    Instance r;
    PixelBounds expected;
  } cases[] = {
      {"rect on fractions", record(0, {10.3f, 10.3f, 20, 20}), {9, 9, 31, 31}},
      {"soft rect", record(0, {10, 10, 10, 10}, 2), {5, 5, 25, 25}},
      {"shadow", record(1, {10, 10, 10, 10}, 2), {3, 3, 27, 27}},
      {"glyph", record(2, {10, 10, 10, 10}, 4), {10, 10, 20, 20}},
      {"turned glyph", turned_glyph, {24, 0, 76, 76}},
      {"stroke", record(5, {10, 10, 10, 10}, 4), {9, 9, 21, 21}},
      {"image", record(7, {10, 10, 10, 10}), {9, 9, 21, 21}},
      {"layer", record(8, {10, 10, 10, 10}), {9, 9, 21, 21}},
      {"turned layer", turned_layer, {9, 39, 21, 51}},
      {"gradient stop", record(11, {10, 10, 10, 10}, 1), {7, 7, 23, 23}},
      {"fractional kind as a rect", record(2.5f, {10, 10, 10, 10}, 1), {7, 7, 23, 23}},
      {"scope end", record(9, {10, 10, 10, 10}), {}},
      {"effect slot", record(12, {10, 10, 10, 10}), {}},
      {"backdrop", record(13, {10, 10, 10, 10}), {}},
      {"kind 14", record(14, {10, 10, 10, 10}), {}},
      {"clipped", clipped, {20, 14, 31, 61}},
      {"band window", banded, {15, 16, 30, 20}},
      {"NaN clip ignored", nan_clip, {9, 9, 16, 16}},
      {"cut by the target", record(0, {90, -20, 40, 40}), {89, 0, 100, 21}},
      {"outside the target", record(0, {200, 10, 10, 10}), {}},
      {"outside its clip",
       [] {
         Instance r = record(0, {10, 10, 10, 10});
         r.clip = Vec4{50, 50, 60, 60};
         return r;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    const PixelBounds b = instance_pixel_bounds(c.r, 100, 100);
    EXPECT_EQ(b, c.expected) << c.name << ": " << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1;
  }
}

// Turned about its middle (50, 25), the 100 by 50 rectangle becomes 50 wide and 100 high: x 25 to
// 75, y -25 to 75. With no turn the pivot does not matter and the result is exact. The centred
// form must agree with the one given the middle by hand.
TEST(RotatedRectBounds, QuarterTurnsSwapTheSides) {
  const Vec4 same = rotated_rect_bounds({0, 0, 100, 50}, 0, 3, 4);
  EXPECT_EQ(same, (Vec4{0, 0, 100, 50}));
  const Vec4 turned = rotated_rect_bounds({0, 0, 100, 50}, 1.5707964f, 50, 25);
  EXPECT_NEAR(turned.x, 25, 1e-4);
  EXPECT_NEAR(turned.y, -25, 1e-4);
  EXPECT_NEAR(turned.z, 75, 1e-4);
  EXPECT_NEAR(turned.w, 75, 1e-4);
  const Vec4 centred = rotated_rect_bounds_centered({0, 0, 100, 50}, 1.5707964f);
  EXPECT_NEAR(centred.x, 25, 1e-4);
  EXPECT_NEAR(centred.y, -25, 1e-4);
  EXPECT_NEAR(centred.z, 75, 1e-4);
  EXPECT_NEAR(centred.w, 75, 1e-4);
}

TEST(HalfBitsToFloat, ReadsWhatTheFadePackingStores) {
  EXPECT_EQ(half_bits_to_float(0x4800), 8.0f);
  EXPECT_EQ(half_bits_to_float(0xC400), -4.0f);
  EXPECT_EQ(half_bits_to_float(0x7BFF), 65504.0f);
  EXPECT_EQ(half_bits_to_float(0x0001), 5.9604645e-8f);
  EXPECT_TRUE(std::isnan(half_bits_to_float(0x7E00)));
  // These widths all fit a half float exactly, so packing and reading back loses nothing and exact
  // equality holds.
  for (float w : {0.0f, 3.0f, 0.5f, -12.25f, 1000.0f}) {
    const UVec4 packed = pack_clip_fade(ClipFade{{w, 0, 0, 0}, {0, 0, 10, 10}}, {0, 0, 10, 10});
    EXPECT_EQ(half_bits_to_float(static_cast<uint16_t>(packed.x & 0xFFFF)), w);
  }
}

Instance composite(float opacity) {
  Instance c = record(8, {0, 0, 100, 100});
  // The helper record() leaves 1 in params.w, which on a layer is the cache mark and would keep
  // the scope from dissolving. The opacity goes into fill.w.
  c.params.w = 0;
  c.fill = Vec4{0, 0, 0, opacity};
  return c;
}

// All the values an opacity scales are set from alpha, so box(0.5f) is just what box(1) must
// become in a scope of opacity 0.5.
Instance box(float alpha) {
  Instance b = record(0, {10, 10, 20, 20});
  b.fill = Vec4{alpha, alpha, alpha, alpha};
  b.border = Vec4{0, 0, alpha, alpha};
  b.params = Vec4{2, 0, 0, alpha};
  return b;
}

// With a single content record the layer is not needed: its opacity is multiplied into that
// record, its clip is handed on if the record has none, and the scope's own record is removed.
// Which fields scale depends on the kind: a gradient also keeps colour in uv, while a glyph's
// border is not a colour and must stay as it is.
TEST(EndLayer, OneContentTakesTheOpacityAndClipOfItsScope) {
  const Vec4 scope_clip{5, 5, 60, 60};
  Instance clipped_scope = composite(0.5f);
  clipped_scope.clip = scope_clip;
  Instance own_clip = box(1);
  own_clip.clip = Vec4{0, 0, 50, 50};
  Instance gradient = record(4, {10, 10, 20, 20});
  gradient.fill = Vec4{1, 1, 1, 1};
  gradient.border = Vec4{1, 0, 0, 1};
  gradient.params.w = 1;
  gradient.uv = Vec4{0, 1, 0, 1};
  Instance glyph = record(2, {10, 10, 8, 8});
  glyph.fill = Vec4{1, 1, 1, 1};
  glyph.border = Vec4{1, 2, 3, 4};  // an outline placement, not a colour
  glyph.params.w = 1;
  struct Case {
    const char* name;
    Instance scope;
    Instance content;
    Instance expected;
  } cases[] = {
      {"box at 0.5 dissolves", composite(0.5f), box(1), box(0.5f)},
      {"unclipped box takes the scope's clip", clipped_scope, box(1),
       [&] {
         Instance b = box(0.5f);
         b.clip = scope_clip;
         return b;
       }()},
      {"clipped box in an unclipped scope keeps its clip", composite(0.5f), own_clip,
       [&] {
         Instance b = own_clip;
         b.fill = box(0.5f).fill;
         b.border = box(0.5f).border;
         b.params.w = 0.5f;
         return b;
       }()},
      {"gradient ring scales its bottom colour", composite(0.5f), gradient,
       [&] {
         Instance g = gradient;
         g.fill = Vec4{0.5f, 0.5f, 0.5f, 0.5f};
         g.border = Vec4{0.5f, 0, 0, 0.5f};
         g.params.w = 0.5f;
         g.uv = Vec4{0, 0.5f, 0, 0.5f};
         return g;
       }()},
      {"glyph scales its fill alone", composite(0.5f), glyph,
       [&] {
         Instance g = glyph;
         g.fill = Vec4{0.5f, 0.5f, 0.5f, 0.5f};
         return g;
       }()},
      {"effect slot at full opacity", composite(1), record(12, {0, 0, 0, 0}),
       record(12, {0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    // A record in front of the scope shows that the work starts at index 1. Springs run parallel
    // to the records, so removing the scope must also take out its 8 and leave 7 and 9.
    std::vector<Instance> list{record(0, {0, 0, 1, 1}), c.scope, c.content};
    std::vector<uint32_t> springs{7, 8, 9};
    std::vector<SurfacePlacement> surfaces;
    end_layer(list, springs, surfaces, 1, 0);
    ASSERT_EQ(list.size(), 2u) << c.name;
    EXPECT_EQ(list[1], c.expected) << c.name;
    EXPECT_EQ(springs, (std::vector<uint32_t>{7, 9})) << c.name;
  }
}

// Here folding would change the picture, so the records stay untouched and an end record closes
// the scope. Two children at opacity 0.5 would show through each other if each were faded alone.
// With both sides clipped, one record would have to carry two clips.
TEST(EndLayer, ScopesThatDrawMoreThanOpacityEndWithAScopeEnd) {
  Instance turned = composite(1);
  turned.border.y = 0.5f;
  Instance holed = composite(1);
  holed.radii = Vec4{50, 50, 0, 10};
  Instance additive = composite(1);
  additive.params.x = 1;
  Instance blurred = composite(1);
  blurred.params.z = 2;
  Instance cached = composite(1);
  cached.params.w = 1;
  Instance rounded = composite(1);
  // The radii live in fade.w, so this scope has a rounded clip even though its rectangle is the
  // unbounded one.
  rounded.fade.w = pack_clip_radii(rounded.clip, {8, 8, 8, 8});
  Instance clipped_scope = composite(1);
  clipped_scope.clip = Vec4{0, 0, 50, 50};
  Instance clipped_box = box(1);
  clipped_box.clip = Vec4{0, 0, 40, 40};
  struct Case {
    const char* name;
    Instance scope;
    std::vector<Instance> content;
  } cases[] = {
      {"two children", composite(0.5f), {box(1), box(1)}},
      {"turned", turned, {box(1)}},
      {"holed", holed, {box(1)}},
      {"additive", additive, {box(1)}},
      {"blurred", blurred, {box(1)}},
      {"cache layer", cached, {box(1)}},
      {"rounded clip over an unclipped box", rounded, {box(1)}},
      {"both clipped", clipped_scope, {clipped_box}},
      {"translucent effect slot", composite(0.5f), {record(12, {0, 0, 0, 0})}},
  };
  for (const Case& c : cases) {
    std::vector<Instance> list{c.scope};
    list.insert(list.end(), c.content.begin(), c.content.end());
    const std::vector<Instance> before = list;
    std::vector<uint32_t> springs(list.size(), 0);
    // Only the scope has 42, so finding it at the back shows that the end record takes its spring
    // from the scope and not from the content before it.
    springs[0] = 42;
    std::vector<SurfacePlacement> surfaces;
    end_layer(list, springs, surfaces, 0, 0);
    ASSERT_EQ(list.size(), before.size() + 1) << c.name;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), list.begin())) << c.name;
    Instance end;
    end.params.y = 9;
    EXPECT_EQ(list.back(), end) << c.name;
    ASSERT_EQ(springs.size(), list.size()) << c.name;
    EXPECT_EQ(springs.back(), 42u) << c.name;
  }
}

// The scope holds no record, only the surface at index 1, which takes over the opacity and clip.
// Removing the scope's record shifts later places down, so its draw index goes from 2 to 1.
// Surface 0 lies before the scope's first surface, the last argument, and keeps its opacity of 1.
TEST(EndLayer, OneSurfaceTakesTheScopeAndMovesDownAPlace) {
  Instance scope = composite(0.5f);
  scope.clip = Vec4{0, 0, 30, 30};
  std::vector<Instance> list{box(1), scope};
  std::vector<uint32_t> springs;  // not kept for this list
  std::vector<SurfacePlacement> surfaces{SurfacePlacement{}, SurfacePlacement{}};
  surfaces[1].draw_index = 2;
  end_layer(list, springs, surfaces, 1, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(springs.empty());
  EXPECT_EQ(surfaces[1].draw_index, 1u);
  EXPECT_EQ(surfaces[1].opacity, 0.5f);
  EXPECT_EQ(surfaces[1].clip, scope.clip);
  EXPECT_EQ(surfaces[0].opacity, 1.0f);
}

// With nothing inside, the scope's record and its spring are simply removed. A surface and a
// record together count as two contents, so neither can take over the opacity: the list gets its
// end record, and the surface stays at 1.
TEST(EndLayer, EmptyScopeVanishesAndASurfaceBesideARecordKeepsIt) {
  std::vector<Instance> list{composite(0.5f)};
  std::vector<uint32_t> springs{3};
  std::vector<SurfacePlacement> surfaces;
  end_layer(list, springs, surfaces, 0, 0);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(springs.empty());

  list = {composite(0.5f), box(1)};
  surfaces.resize(1);
  end_layer(list, springs, surfaces, 0, 0);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].params.y, 9.0f);
  EXPECT_EQ(surfaces[0].opacity, 1.0f);
}

}  // namespace
}  // namespace tarn
