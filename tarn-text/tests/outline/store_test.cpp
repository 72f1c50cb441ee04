/*
 * Checks the growing texel array that holds outline and hint records, and the glyph lookup that
 * fills it. The store tests append texels directly and check start indices, dirty pages and the
 * size limit. The lookup tests go through a context and compare first_texel and used() to tell a
 * reused record from a new one. Index 0 is taken from the start, so a hint index of 0 can mean
 * that there is no record.
 */
#include "tarn-text/outline/store.h"

#include <gtest/gtest.h>

#include <bit>

#include "platform/textlayout/font_data.h"
#include "tarn-text/context.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/outline/glyph_lookup.h"

namespace tarn {
namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

std::vector<OutlineTexel> zeros(size_t n) {
  return std::vector<OutlineTexel>(n);
}

TEST(OutlineStore, AppendsTrackDirtyPages) {
  OutlineStore store;
  EXPECT_EQ(store.used(), 1u);
  EXPECT_EQ(store.texels().size(), kOutlinePageTexels);
  // With index 0 taken, 1022 more texels fill the first page but for its last slot. The next three
  // therefore start at 1023 and spill into the second page, which makes both dirty.
  ASSERT_TRUE(store.append_texels(zeros(1022), false).accepted);
  EXPECT_EQ(store.take_dirty(), (OutlineDirtyPages{0, 1}));
  const OutlineStore::Append three = store.append_texels(zeros(3), false);
  EXPECT_EQ(three.start, 1023u);
  EXPECT_EQ(store.dirty(), (OutlineDirtyPages{0, 2}));
  EXPECT_EQ(store.texels().size(), 2 * kOutlinePageTexels);
  // A later append within page 5 widens the pending range.
  ASSERT_TRUE(store.append_texels(zeros(4 * 1024 - 2 + 100), false).accepted);
  // The range's end is exclusive: 1026 + 4194 = 5220 texels are now used, the last of them in page
  // 5, so the range ends at 6.
  EXPECT_EQ(store.dirty(), (OutlineDirtyPages{0, 6}));
  EXPECT_EQ(store.texels().size() % kOutlinePageTexels, 0u);
}

TEST(OutlineStore, RelocatesTheHeadAndBandEntries) {
  OutlineStore store;
  ASSERT_TRUE(store.append_texels(zeros(9), false).accepted);
  // Inside a record, indices count from its own head: word 0 of the head is where the band entries
  // begin, word 1 how many there are, and word 0 of each entry is where its pieces begin.
  // Appending at 10 turns 1, 3 and 5 into 11, 13 and 15. Counts and piece data must stay as they
  // are, since they are not indices.
  const std::vector<OutlineTexel> record{
      {{1, 2, 7, 8}}, {{3, 1, 0, 0}}, {{5, 1, 0, 0}}, {{11, 12, 13, 14}}, {{15, 16, 17, 18}}};
  const OutlineStore::Append at = store.append_texels(record, true);
  ASSERT_EQ(at.start, 10u);
  const auto t = store.texels();
  EXPECT_EQ(t[10], (OutlineTexel{{11, 2, 7, 8}}));
  EXPECT_EQ(t[11], (OutlineTexel{{13, 1, 0, 0}}));
  EXPECT_EQ(t[12], (OutlineTexel{{15, 1, 0, 0}}));
  EXPECT_EQ(t[13], record[3]);
  EXPECT_EQ(t[14], record[4]);
}

TEST(OutlineStore, LimitIsExactAndSticks) {
  OutlineStore store;
  // Together with index 0 this reaches the limit exactly. full() is still false here, because it
  // reports that an append was refused, not that no room is left.
  ASSERT_TRUE(store.append_texels(zeros(kOutlineTexelLimit - 1), false).accepted);
  EXPECT_FALSE(store.full());
  EXPECT_FALSE(store.append_texels(zeros(1), false).accepted);
  EXPECT_TRUE(store.full());
  // The refused append left the used count alone.
  EXPECT_EQ(store.used(), kOutlineTexelLimit);
  EXPECT_EQ(store.hint_record(HintTransform{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0u);
}

TEST(OutlineStore, HintRecordsAreStoredOncePerValues) {
  OutlineStore store;
  // Eleven values take three texels of four words, with the last word left 0, so the first record
  // covers 1 to 3 and the next one starts at 4.
  const HintTransform a{-0.25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const uint32_t first = store.hint_record(a);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(store.hint_record(a), first);
  HintTransform b = a;
  // One differing value is enough for a record of its own.
  b.s3 = 10.5;
  EXPECT_EQ(store.hint_record(b), 4u);
  EXPECT_EQ(read_hint_record(store.texels(), first), a);
  EXPECT_EQ(store.texels()[first + 2].words[3], 0u);
}

// Holds one context and one font across lookups, so that repeated calls in a test meet the same
// store and can find earlier records.
struct Fixture {
  std::unique_ptr<TextContext> cx = TextContext::empty();
  std::shared_ptr<const textlayout::FontData> data;
  GlyphRunFont font;
  FaceClasses classes;
  explicit Fixture(const char* path) {
    data = *textlayout::FontData::read_file(path);
    font.data = data;
    font.font_id = data->id();
  }
  OutlineResult lookup(uint32_t glyph, float size) {
    // The render mode is read on each call, so a change made between two lookups applies to the
    // second.
    return outline_for_glyph(cx->atlas.outlines, classes, cx->effective_render_mode(), font, {},
                             glyph, size);
  }
};

// DejaVu's glyph 68 is "a", glyph 3 the space.
TEST(OutlineForGlyph, UnhintedRecordsServeEverySize) {
  Fixture f(kDejaVuSans);
  f.cx->set_text_render_mode(TextRenderMode::OutlineExact);
  const OutlineResult at12 = f.lookup(68, 12);
  ASSERT_EQ(at12.status, OutlineStatus::Ready);
  EXPECT_FALSE(at12.whole_pixel);
  EXPECT_EQ(at12.units_per_em, 2048);
  const uint64_t used = f.cx->atlas.outlines.used();
  // An unhinted record is in font units, 2048 to the em here, so size 40 finds the record made at
  // 12 and appends nothing.
  EXPECT_EQ(f.lookup(68, 40).first_texel, at12.first_texel);
  EXPECT_EQ(f.cx->atlas.outlines.used(), used);
  // In render mode 4 the face's own hinting applies where its gasp table
  // asks for it: one record per size.
  f.cx->set_text_render_mode(TextRenderMode::Outline);
  const OutlineResult hinted12 = f.lookup(68, 12);
  const OutlineResult hinted13 = f.lookup(68, 13);
  ASSERT_EQ(hinted12.status, OutlineStatus::Ready);
  EXPECT_NE(hinted12.first_texel, at12.first_texel);
  EXPECT_NE(hinted13.first_texel, hinted12.first_texel);
}

TEST(OutlineForGlyph, NoOutlineIsRemembered) {
  Fixture f(kDejaVuSans);
  EXPECT_EQ(f.lookup(3, 16).status, OutlineStatus::NoOutline);
  const uint64_t used = f.cx->atlas.outlines.used();
  EXPECT_EQ(f.lookup(3, 16).status, OutlineStatus::NoOutline);
  EXPECT_EQ(f.cx->atlas.outlines.used(), used);
}

TEST(OutlineForGlyph, RefusesWhatIsNoOutlineFont) {
  Fixture emoji(kEmoji);
  // Unavailable is the answer for a font that cannot supply outlines, while NoOutline is for a
  // glyph without one in a font that can, such as the space.
  EXPECT_EQ(emoji.lookup(10, 16).status, OutlineStatus::Unavailable);
  // A collection of three faces asked for its fourth.
  std::vector<uint8_t> ttcf{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 3};
  // Each face's offset is 24: 12 header bytes plus three offsets of 4 bytes. All three faces thus
  // share the one table directory that follows, which lists no tables.
  for (int i = 0; i < 3; ++i)
    ttcf.insert(ttcf.end(), {0, 0, 0, 24});
  ttcf.insert(ttcf.end(), {0, 1, 0, 0, 0, 0});
  Fixture bytes(kDejaVuSans);
  bytes.data = textlayout::FontData::from_vector(ttcf);
  bytes.font.data = bytes.data;
  // Valid indices here are 0 to 2, so 3 is the first one past the end.
  bytes.font.face_index = 3;
  EXPECT_EQ(bytes.lookup(1, 16).status, OutlineStatus::Unavailable);
  bytes.data = textlayout::FontData::from_vector({'n', 'o', 'n', 'e'});
  bytes.font.data = bytes.data;
  bytes.font.face_index = 0;
  EXPECT_EQ(bytes.lookup(1, 16).status, OutlineStatus::Unavailable);
}

TEST(OutlineHintModes, ByRenderModeClassAndSize) {
  struct Case {
    TextRenderMode render_mode;
    FontKind kind;
    float size;
    bool gasp;
    OutlineHintMode mode;
  };
  const float nan = std::nanf("");
  // The auto-hinted modes give Auto for either kind tried. Cjk gets Scaler at 24 but not at 24.5,
  // and a NaN size falls to None. Hinted fonts depend on the gasp flag instead of that limit, as
  // size 40 shows, and OutlineExact ignores the flag.
  const std::vector<Case> cases = {
      {TextRenderMode::OutlineAutoHinted, FontKind::Plain, 12, false, OutlineHintMode::Auto},
      {TextRenderMode::OutlineAutoHintedWhole, FontKind::Cjk, 12, false, OutlineHintMode::Auto},
      {TextRenderMode::Outline, FontKind::Cjk, 24, false, OutlineHintMode::Scaler},
      {TextRenderMode::Outline, FontKind::Cjk, 24.5f, false, OutlineHintMode::None},
      {TextRenderMode::Outline, FontKind::Hinted, 12, true, OutlineHintMode::Native},
      {TextRenderMode::PerChannel, FontKind::Hinted, 40, true, OutlineHintMode::Native},
      {TextRenderMode::Outline, FontKind::Hinted, 12, false, OutlineHintMode::None},
      {TextRenderMode::OutlineExact, FontKind::Hinted, 12, true, OutlineHintMode::None},
      {TextRenderMode::OutlineHinted, FontKind::Cjk, 20, false, OutlineHintMode::Scaler},
      {TextRenderMode::OutlineHinted, FontKind::Cjk, nan, false, OutlineHintMode::None},
      {TextRenderMode::Grey, FontKind::Plain, 12, false, OutlineHintMode::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outline_hint_mode(c.render_mode, c.kind, c.size, c.gasp), c.mode)
        << int(c.render_mode) << " " << int(c.kind) << " " << c.size;
  }
}

TEST(GlyphOutlineKey, HashFoldsFieldsInOrder) {
  const GlyphOutlineKey key{1, 2, 3, 4, 5, 6};
  // Recomputes the hash independently: rotate by 5, xor the field in, multiply modulo 2^64. The
  // six fields hold different values, so folding them in another order would give another result.
  uint64_t h = 0;
  for (const uint64_t field : {1, 2, 3, 4, 5, 6})
    h = (std::rotl(h, 5) ^ field) * 0x517cc1b727220a95;
  EXPECT_EQ(hash_glyph_outline_key(key), h);
}

}  // namespace
}  // namespace tarn
