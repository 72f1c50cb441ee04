/*
 * Exercises the path by which glyph masks are saved to a blob and served again: a font is
 * fingerprinted, keys and pixels are written as records, the blob is read into a table, and the
 * mask cache draws from that table. The early tests check the fingerprint, the record writer and
 * the blob reader on small hand-built inputs. The PrebuiltFetch tests then publish tables and
 * compare what a text context fetches with masks it makes itself. Two pieces of state outlive a
 * single call: the count of font directory reads, which is compared as a difference, and the
 * published table, which the fixture clears after each test. A context sees a published table only
 * after frame_upkeep, so the order is publish, upkeep, fetch.
 */
#include "tarn-text/atlas/mask_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/textlayout/font_data.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/context.h"
#include "tarn-text/fonts/fingerprint.h"
#include "tarn-text/fonts/font_tables.h"

namespace tarn {
namespace {

// The PrebuiltFetch fixture asserts that this file can be read, so those tests fail in SetUp on a
// machine without the font at this path.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Appends the low `bytes` bytes of v, most significant first, as font files store their numbers:
// 0x00010000 in 4 bytes becomes 00 01 00 00. Higher bytes of v are dropped without notice.
void put_be(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A single-font file with two tables, "abcd" (8 bytes) and "head".
std::vector<uint8_t> tiny_font(const std::vector<uint8_t>& head) {
  std::vector<uint8_t> out;
  put_be(out, 0x00010000, 4);
  put_be(out, 2, 2);
  put_be(out, 0, 6);
  // Table data starts after the 12-byte header and two 16-byte directory entries, at byte 44.
  // "abcd" fills 44 to 51 and "head" starts at 52, so a 54-byte head makes a file of 106 bytes.
  // The offsets are written before the data, so a change to either table's size must be made here
  // too.
  const uint32_t first = 12 + 16 * 2;
  for (const auto& [tag, offset, length] :
       {std::tuple{tag_of("abcd"), first, 8u},
        std::tuple{tag_of("head"), first + 8, static_cast<uint32_t>(head.size())}}) {
    put_be(out, tag, 4);
    // The checksum field of the directory entry, left at zero.
    put_be(out, 0, 4);
    put_be(out, offset, 4);
    put_be(out, length, 4);
  }
  for (char c : std::string("ABCDEFGH"))
    out.push_back(static_cast<uint8_t>(c));
  out.insert(out.end(), head.begin(), head.end());
  return out;
}

// Bytes that rise by one from `from` and wrap after 255, so a shifted, swapped or truncated copy
// compares unequal. Different `from` values keep the pixels of different cases apart.
std::vector<uint8_t> counting(size_t n, uint8_t from = 0) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>(from + i);
  return out;
}

// Values from an independent implementation of the folded-multiply hash.
TEST(FontFingerprint, KnownValues) {
  std::vector<uint8_t> big(100000);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>(i * 7 + 3);
  // Declares zero fonts yet still carries an offset, 16, and a complete font at that byte. The
  // case expects no directory read, so the font count has to decide, not the bytes that follow it.
  std::vector<uint8_t> empty_collection;
  put_be(empty_collection, tag_of("ttcf"), 4);
  put_be(empty_collection, 0x00010000, 4);
  put_be(empty_collection, 0, 4);
  put_be(empty_collection, 16, 4);
  const std::vector<uint8_t> inner = tiny_font(counting(54));
  empty_collection.insert(empty_collection.end(), inner.begin(), inner.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t fingerprint;
    // Whether hashing these bytes should look through the table directory, which shows if the head
    // table was sought or only the raw bytes were hashed.
    bool reads_directory;
  };
  const Case cases[] = {
      {"empty", {}, 0xa4e2195dbbbfdafd, false},
      {"three bytes", {1, 2, 3}, 0x92cecd8aac9e761c, false},
      {"five bytes", {9, 8, 7, 6, 5}, 0x4107afc87d3df2c5, false},
      {"twelve bytes", counting(12), 0x137babecf1b71094, false},
      {"forty bytes", counting(40), 0xd8bf37925219df41, false},
      {"100 kB, head and tail apart", big, 0x6292cd5f61cd1769, false},
      {"a font with its head table", tiny_font(counting(54)), 0xd83bcbd5fd2e3425, true},
      {"the same font, another head", tiny_font(counting(54, 1)), 0x8ffa170172ddb8d1, true},
      {"a collection of no fonts", empty_collection, 0xfe28fa1b590733ad, false},
  };
  for (const Case& c : cases) {
    // The counter is shared by the whole process and keeps growing, so only the difference across
    // one call means anything.
    const uint64_t reads = font_directory_reads().load();
    EXPECT_EQ(fold_hash_font_prefix(c.bytes), c.fingerprint) << c.name;
    EXPECT_EQ(font_directory_reads().load() - reads, c.reads_directory ? 1u : 0u) << c.name;
  }
}

TEST(FontFingerprint, OnlyTheEndsAndTheHeadCount) {
  std::vector<uint8_t> font = tiny_font(counting(54));
  font.resize(300000, 0x11);
  // Byte 150000 lies in the middle of 300000 and outside the head table, so changing it must leave
  // the fingerprint alone, while changing the last byte must not. Two fonts that differ only in
  // such a middle stretch therefore share a fingerprint.
  std::vector<uint8_t> middle = font;
  middle[150000] = 0x12;
  EXPECT_EQ(fold_hash_font_prefix(font), fold_hash_font_prefix(middle));
  std::vector<uint8_t> tail = font;
  tail.back() = 0x12;
  EXPECT_NE(fold_hash_font_prefix(font), fold_hash_font_prefix(tail));
  // A directory claiming more tables than the file holds is not searched.
  std::vector<uint8_t> claims = tiny_font(counting(54));
  // Byte 5 is the low byte of the table count. 200 tables would need 12 + 200 * 16 = 3212 bytes of
  // directory, and the file has 106, so the read counter must not move.
  claims[5] = 200;
  const uint64_t reads = font_directory_reads().load();
  const uint64_t claimed = fold_hash_font_prefix(claims);
  EXPECT_EQ(font_directory_reads().load(), reads);
  claims[5] = 2;
  EXPECT_NE(fold_hash_font_prefix(claims), claimed);
}

// A batch key in which only the glyph and the colour flag vary, so two keys are equal exactly when
// those arguments are. The other fields are mostly distinct and non-zero, which lets a field
// written to the wrong place show up.
MaskBatchKey key_for(uint32_t glyph, uint8_t color = 0) {
  return {.font_hash = 0xF0F0,
          .instance_key = 7,
          .face_index = 0,
          .glyph = glyph,
          .size_bits = 0x41800000,
          .tuning = 3,
          .x_phase = 15,
          .y_phase = 2,
          .raster_config = 0x41,
          .skew = 12,
          .embolden = 1,
          .color = color};
}

TEST(MaskRecords, LayoutOfOneRecord) {
  MaskBatchBuffers batch;
  const std::vector<uint8_t> pixels = counting(4 * 3 * 2);
  write_mask_record(key_for(36), MaskPlacement{4, 2, -1, 9, MaskFormat::Subpixel, false}, pixels,
                    batch);
  ASSERT_EQ(batch.records.size(), 56u);
  EXPECT_EQ(batch.pixels, pixels);
  MaskBatchRecord r;
  // Copied out rather than cast, since the byte vector holds no MaskBatchRecord object to point
  // at.
  std::memcpy(&r, batch.records.data(), sizeof r);
  EXPECT_EQ(r.font_hash, 0xF0F0u);
  EXPECT_EQ(r.glyph, 36u);
  EXPECT_EQ(r.x_phase, 15);
  EXPECT_EQ(r.embolden, 1);
  EXPECT_EQ(r.zero[0] | r.zero[1], 0);
  // The width shares its word with flags: 4 is the width, and the top bit is set for this Subpixel
  // mask. Code that reads the width has to mask the flag off.
  EXPECT_EQ(r.placement, 4u | 0x80000000u);
  EXPECT_EQ(r.height, 2u);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 9);
  // No placement: an all-zero geometry.
  write_mask_record(key_for(3), std::nullopt, {}, batch);
  ASSERT_EQ(batch.records.size(), 112u);
  // The second record starts at byte 56. Its first 40 bytes are the key, and the last 16 hold
  // placement, height, left and top, which stay zero for a glyph without a placement.
  for (size_t i = 56 + 40; i < 112; ++i)
    EXPECT_EQ(batch.records[i], 0) << i;
}

TEST(MaskRecords, RepeatedKeysAndThePixelLimit) {
  MaskBatchBuffers batch;
  // Sized so the limit is met exactly. Glyph 1 adds 100 bytes and glyph 2 brings the total to 50
  // under the limit; glyph 3's 100 bytes do not fit, but glyph 4's 50 do. The writer counts the
  // bytes it is handed, not width times height, which is why glyph 2 can claim a 1 by 1 placement.
  const std::vector<uint8_t> small(100, 1), big(kMaskBatchPixelLimit - 150, 2);
  const MaskPlacement ten_by_ten{10, 10, 0, 10, MaskFormat::Alpha, false};
  write_mask_record(key_for(1), ten_by_ten, small, batch);
  write_mask_record(key_for(1), ten_by_ten, small, batch);  // the same key
  EXPECT_EQ(batch.records.size(), 56u);
  write_mask_record(key_for(2), MaskPlacement{1, 1, 0, 0, MaskFormat::Alpha, false}, big, batch);
  // Past the limit: left out, and its key stays free.
  write_mask_record(key_for(3), ten_by_ten, small, batch);
  EXPECT_EQ(batch.records.size(), 112u);
  write_mask_record(key_for(4), MaskPlacement{5, 10, 0, 0, MaskFormat::Alpha, false},
                    std::vector<uint8_t>(50, 4), batch);
  EXPECT_EQ(batch.records.size(), 168u);
  EXPECT_EQ(batch.pixels.size(), kMaskBatchPixelLimit);
  // Glyph 3 goes in now because it brings no pixels. Had the refused attempt recorded its key,
  // this call would be dropped as a repeat.
  write_mask_record(key_for(3), MaskPlacement{}, {}, batch);
  EXPECT_EQ(batch.records.size(), 224u);
}

// The key as the mask cache holds it, naming the font by its id in this process. mask_batch_key
// turns it into a batch key that names the font by its fingerprint instead.
GlyphMaskKey glyph_key(uint64_t font_id, uint32_t glyph) {
  return {.font_id = font_id, .glyph = glyph, .size = 16, .x_phase = 30, .raster_config = 0x41};
}

TEST(MaskBatchBlob, RoundTrip) {
  auto font = textlayout::FontData::from_vector(tiny_font(counting(54)));
  const uint64_t hash = fold_hash_font_prefix(font->bytes());
  struct Case {
    const char* name;
    uint32_t glyph;
    std::optional<MaskPlacement> placement;
    std::vector<uint8_t> pixels;
    bool color;
  };
  const Case cases[] = {
      {"a coverage mask", 36, MaskPlacement{3, 2, -1, 9, MaskFormat::Alpha, false}, counting(6, 10),
       false},
      {"a blank glyph", 3, std::nullopt, {}, false},
      {"a subpixel mask", 37, MaskPlacement{6, 1, 0, 4, MaskFormat::Subpixel, false},
       counting(6, 50), false},
      {"a colour image", 900, MaskPlacement{2, 1, 1, 12, MaskFormat::Alpha, true}, counting(8, 90),
       true},
  };
  MaskBatchJob job;
  job.build_stamp = 0x1122334455667788;
  job.fonts.emplace(font->id(), font);
  // The font map takes either font data, to be fingerprinted by the job, or a finished
  // fingerprint. The entry for font 99 must come back with 0xABCD as its font hash, though no font
  // data was given for it.
  job.fonts.emplace(99, uint64_t{0xABCD});  // a fingerprint known already
  for (const Case& c : cases) {
    // Between them the cases use three kinds of source: bytes owned by the entry, a shared vector,
    // and none at all for the blank glyph.
    MaskBatchSource source;
    if (c.color)
      source.pixels = MaskBatchSource::Owned{c.pixels, true};
    else if (c.placement)
      source.pixels = std::make_shared<const std::vector<uint8_t>>(c.pixels);
    job.entries.push_back({glyph_key(font->id(), c.glyph), c.placement, source});
  }
  job.entries.push_back({glyph_key(99, 5), std::nullopt, {}});
  job.entries.push_back({glyph_key(12345, 5), std::nullopt, {}});  // an unknown font: left out
  bool handed = false;
  std::vector<uint8_t> blob;
  job.sink = [&](std::vector<uint8_t> b) {
    handed = true;
    blob = std::move(b);
  };
  job.done = std::make_shared<std::atomic<bool>>(false);
  // A copy of the flag's pointer has to be taken before the job is moved away. The sink writes to
  // locals by reference, which holds here because it has run by the time build_mask_batch returns.
  const auto done = job.done;
  build_mask_batch(std::move(job));
  ASSERT_TRUE(handed);
  EXPECT_TRUE(done->load());
  ASSERT_GE(blob.size(), 24u);
  EXPECT_EQ(std::string(blob.begin(), blob.begin() + 8), "TARNMSK1");
  // A 24-byte header, five 56-byte records, then the pixels: 6 for the coverage mask, 6 for the
  // subpixel mask and 2 * 1 * 4 = 8 for the colour image, 324 bytes in all. The two blank entries
  // add a record each but no pixels, and the entry of the unknown font adds nothing.
  EXPECT_EQ(blob.size(), 24 + 56 * 5 + 6 + 6 + 8);

  base::Result<PrebuiltMaskTable> table = read_mask_batch(blob);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(table->build_stamp, 0x1122334455667788u);
  EXPECT_TRUE(table->has_color);
  ASSERT_EQ(table->order.size(), 5u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const MaskBatchKey key = mask_batch_key(glyph_key(font->id(), c.glyph), hash, c.color);
    EXPECT_EQ(table->order[i], key) << c.name;
    auto it = table->entries.find(key);
    ASSERT_NE(it, table->entries.end()) << c.name;
    // A blank glyph is stored with zero geometry, so it reads back as a default placement rather
    // than as a missing one.
    EXPECT_EQ(it->second.placement, c.placement.value_or(MaskPlacement{})) << c.name;
    const auto pixels = table->pixels(it->second);
    ASSERT_TRUE(pixels) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(pixels->begin(), pixels->end()), c.pixels) << c.name;
  }
  EXPECT_EQ(table->order[4].font_hash, 0xABCDu);

  // Written again with the table as the prebuilt one, nothing is lost or
  // repeated.
  MaskBatchJob again;
  again.build_stamp = 5;
  again.prebuilt = std::make_shared<const PrebuiltMaskTable>(*table);
  base::Result<PrebuiltMaskTable> reread = read_mask_batch(mask_batch_blob(again));
  ASSERT_TRUE(reread) << reread.error();
  EXPECT_EQ(reread->order, table->order);
  EXPECT_EQ(reread->blob.size(), blob.size());
}

// A bare 24-byte header: magic at 0, version at 8 and record count at 20, with bytes 12 to 19 left
// zero. The numbers are copied in the host's byte order, unlike the big-endian font fields above.
std::vector<uint8_t> header(uint32_t version, uint32_t count) {
  std::vector<uint8_t> out(24, 0);
  std::memcpy(out.data(), "TARNMSK1", 8);
  std::memcpy(out.data() + 8, &version, 4);
  std::memcpy(out.data() + 20, &count, 4);
  return out;
}

void add_record(std::vector<uint8_t>& blob, const MaskBatchKey& key,
                std::optional<MaskPlacement> placement) {
  // Each call starts with fresh buffers, so the writer's check for repeated keys never sees an
  // earlier record. That is what lets a test put the same key in a blob twice. Pixels are not
  // added here; the caller appends them once all the records are in.
  MaskBatchBuffers batch;
  write_mask_record(key, placement, {}, batch);
  blob.insert(blob.end(), batch.records.begin(), batch.records.end());
}

TEST(MaskBatchBlob, BadBlobsAreErrors) {
  std::vector<uint8_t> wrong_magic = header(2, 0);
  wrong_magic[7] = '2';
  const struct {
    const char* name;
    std::vector<uint8_t> blob;
  } cases[] = {
      {"too short", {'T', 'A', 'R', 'N'}},
      {"another magic", wrong_magic},
      {"version 1", header(1, 0)},
      {"more records than bytes", header(2, 1)},
      {"a count that wraps", header(2, 0xFFFFFFFF)},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(read_mask_batch(c.blob)) << c.name;
  // The same header with version 2 and no records is accepted, so each header failure above comes
  // from the one field that was changed.
  EXPECT_TRUE(read_mask_batch(header(2, 0)));
}

TEST(MaskBatchBlob, RecordsBeyondTheirPixelsAreLeftOut) {
  std::vector<uint8_t> blob = header(2, 5);
  add_record(blob, key_for(1), MaskPlacement{2, 2, 0, 2, MaskFormat::Alpha, false});
  add_record(blob, key_for(1), MaskPlacement{1, 1, 0, 1, MaskFormat::Alpha, false});  // again
  add_record(blob, key_for(2, 1), MaskPlacement{1, 1, 0, 1, MaskFormat::Alpha, false});
  add_record(blob, key_for(3), MaskPlacement{2, 1, 0, 1, MaskFormat::Alpha, false});
  // Width times height times four bytes comes to just under 2^64, so the size needs 64-bit
  // arithmetic to be seen as running past the blob.
  add_record(blob, key_for(4),
             MaskPlacement{0x3FFFFFFF, 0xFFFFFFFF, 0, 0, MaskFormat::Alpha, true});
  // Pixels for the first three records and one byte of the fourth's.
  for (uint8_t b : {1, 2, 3, 4, 5, 6, 7})
    blob.push_back(b);
  base::Result<PrebuiltMaskTable> table = read_mask_batch(blob);
  ASSERT_TRUE(table) << table.error();
  // The repeat keeps the first; the colour record without four bytes per
  // texel, and those whose pixels run past the blob, are left out.
  ASSERT_EQ(table->order, (std::vector<MaskBatchKey>{key_for(1)}));
  EXPECT_FALSE(table->has_color);
  const auto pixels = table->pixels(table->entries.at(key_for(1)));
  ASSERT_TRUE(pixels);
  EXPECT_EQ(std::vector<uint8_t>(pixels->begin(), pixels->end()),
            (std::vector<uint8_t>{1, 2, 3, 4}));
}

// The mask cache consults a table that a host published, once a pump has
// adopted it, in render modes 3 to 8.
class PrebuiltFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    auto data = textlayout::FontData::read_file(kDejaVu);
    ASSERT_TRUE(data);
    font_.data = *data;
    font_.font_id = (*data)->id();
    font_.size = 16;
  }
  // The published table is shared by all contexts, so one left behind would be adopted by the next
  // test's upkeep.
  void TearDown() override { publish_prebuilt_mask_table(nullptr); }

  // A new context has adopted no table yet, even when one is published; the caller runs
  // frame_upkeep if it wants one.
  std::unique_ptr<TextContext> context(TextRenderMode mode) {
    auto cx = TextContext::empty();
    cx->set_text_render_mode(mode);
    return cx;
  }
  // Draws at pen position 4, 10 and scale 1. Quads pile up in quads_ from call to call, so a test
  // that counts them clears the vector first.
  MaskFetch fetch(TextContext& cx, uint32_t glyph) {
    return cx.mask_cache()->fetch(cx.glyph_draw(), font_, {}, glyph,
                                  glyph_pen(cx.glyph_draw(), 4, 10, font_.size), 1, 0, 0, quads_);
  }
  // The key and placement the mask cache gives the glyph in the mode.
  std::pair<GlyphMaskKey, PlacedMask> made(TextRenderMode mode, uint32_t glyph) {
    auto cx = context(mode);
    EXPECT_EQ(fetch(*cx, glyph).status, FetchStatus::Placed);
    EXPECT_EQ(cx->atlas.masks.size(), 1u);
    const auto& [key, entry] = *cx->atlas.masks.begin();
    return {key, entry.slot};
  }
  // Gathers the mask row by row into a tight array of width * height bytes. The page's rows are
  // kAtlasPageSize apart, so the mask is not contiguous there.
  std::vector<uint8_t> texels(const TextContext& cx, const PlacedMask& slot) {
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < slot.height; ++y) {
      for (uint32_t x = 0; x < slot.width; ++x)
        out.push_back(cx.atlas.page(slot.page).texels[(slot.y + y) * kAtlasPageSize + slot.x + x]);
    }
    return out;
  }
  // Goes through a real blob, so the writer and reader are covered as well. A failed ASSERT here
  // returns from this helper only; the calling test carries on.
  void publish(const std::vector<MaskBatchEntry>& entries) {
    MaskBatchJob job;
    job.entries = entries;
    job.fonts.emplace(font_.font_id, font_.data);
    base::Result<PrebuiltMaskTable> table = read_mask_batch(mask_batch_blob(job));
    ASSERT_TRUE(table) << table.error();
    publish_prebuilt_mask_table(std::make_shared<const PrebuiltMaskTable>(std::move(*table)));
  }

  GlyphRunFont font_;
  std::vector<GlyphQuad> quads_;
};

TEST_F(PrebuiltFetch, AnAdoptedTableServesItsMasks) {
  const auto [key, slot] = made(TextRenderMode::Outline, 36);
  // The geometry is the real one but every texel is 0x5A, so finding this pattern in the atlas
  // shows that the table was used and the outline was not rasterised.
  const std::vector<uint8_t> pattern(size_t{slot.width} * slot.height, 0x5A);
  GlyphMaskKey space = key;
  space.glyph = 3;
  publish({{key,
            MaskPlacement{slot.width, slot.height, slot.left, slot.top, MaskFormat::Alpha, false},
            {MaskBatchSource::Owned{pattern, false}}},
           {space, std::nullopt, {}}});

  auto cx = context(TextRenderMode::Outline);
  EXPECT_EQ(cx->prebuilt_masks(), nullptr);
  cx->frame_upkeep(false);
  ASSERT_NE(cx->prebuilt_masks(), nullptr);
  const MaskFetch f = fetch(*cx, 36);
  ASSERT_EQ(f.status, FetchStatus::Placed);
  EXPECT_EQ(f.mask.width, slot.width);
  EXPECT_EQ(f.mask.left, slot.left);
  EXPECT_EQ(f.mask.top, slot.top);
  EXPECT_EQ(texels(*cx, f.mask), pattern);
  EXPECT_EQ(cx->atlas.masks.at(key).state, MaskState::Placed);
  // A prebuilt blank glyph is remembered as blank.
  EXPECT_EQ(fetch(*cx, 3).status, FetchStatus::NoPixels);
  EXPECT_EQ(cx->atlas.masks.at(space).state, MaskState::Blank);
}

TEST_F(PrebuiltFetch, OtherModesAndEntriesOutsideTheirBlobRasterise) {
  const auto [key, slot] = made(TextRenderMode::Grey, 36);
  const std::vector<uint8_t> pattern(size_t{slot.width} * slot.height, 0x5A);
  publish({{key,
            MaskPlacement{slot.width, slot.height, slot.left, slot.top, MaskFormat::Alpha, false},
            {MaskBatchSource::Owned{pattern, false}}}});
  // The published key is the very one Grey mode looks up, so only the render mode can be the
  // reason the pattern is not drawn.
  auto mode0 = context(TextRenderMode::Grey);
  mode0->frame_upkeep(false);
  const MaskFetch own = fetch(*mode0, 36);
  ASSERT_EQ(own.status, FetchStatus::Placed);
  EXPECT_NE(texels(*mode0, own.mask), pattern);

  // A table whose entry points past its blob: the glyph is made as usual.
  const auto [key4, slot4] = made(TextRenderMode::Outline, 36);
  // Built by hand because read_mask_batch drops records whose pixels run past the blob. The entry
  // starts at byte 8 of a 16-byte blob, which leaves 8 bytes for the whole mask. Its left and top
  // are zero, while the expected left is the one rasterising gives.
  auto table = std::make_shared<PrebuiltMaskTable>();
  table->entries.emplace(
      mask_batch_key(key4, fold_hash_font_prefix(font_.data->bytes()), false),
      PrebuiltMask{8, MaskPlacement{slot4.width, slot4.height, 0, 0, MaskFormat::Alpha, false}});
  table->blob.assign(16, 0x5A);
  publish_prebuilt_mask_table(table);
  auto cx = context(TextRenderMode::Outline);
  cx->frame_upkeep(false);
  const MaskFetch f = fetch(*cx, 36);
  ASSERT_EQ(f.status, FetchStatus::Placed);
  EXPECT_EQ(f.mask.width, slot4.width);
  EXPECT_EQ(f.mask.left, slot4.left);
}

TEST_F(PrebuiltFetch, AColourGlyphComesBackAsItsImage) {
  auto emoji = textlayout::FontData::read_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  ASSERT_TRUE(emoji);
  font_.data = *emoji;
  font_.font_id = (*emoji)->id();
  const uint32_t glyph = 1000;  // an emoji glyph; its outline-less image is not looked at
  const GlyphMaskKey key{
      .font_id = font_.font_id, .glyph = glyph, .size = 16, .raster_config = 0x41};
  const std::vector<uint8_t> rgba = counting(2 * 1 * 4, 100);
  publish({{key,
            MaskPlacement{2, 1, 3, 11, MaskFormat::Alpha, true},
            {MaskBatchSource::Owned{rgba, true}}}});
  auto cx = context(TextRenderMode::Outline);
  cx->frame_upkeep(false);
  ASSERT_TRUE(cx->prebuilt_masks() && cx->prebuilt_masks()->has_color);
  // A colour glyph takes no atlas slot: fetch appends the quad itself and reports Passing. The
  // quad's image number 1 refers to inline_images[0], and the placement is applied to the pen,
  // giving x = 4 + 3 = 7 and y = 10 - 11 = -1.
  EXPECT_EQ(fetch(*cx, glyph).status, FetchStatus::Passing);
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0].image, 1u);
  EXPECT_EQ(quads_[0].x, 4 + 3);
  EXPECT_EQ(quads_[0].y, 10 - 11);
  ASSERT_EQ(cx->inline_images.size(), 1u);
  EXPECT_EQ(cx->inline_images[0].copy_pixels(), rgba);
  // Drawn again from the image map, not the table.
  quads_.clear();
  EXPECT_EQ(fetch(*cx, glyph).status, FetchStatus::Passing);
  EXPECT_EQ(cx->color_glyphs().registered, 1u);
}

// A mask that only the GPU holds is filled by the batch job as the mask
// cache's own CPU fill would have placed it.
TEST_F(PrebuiltFetch, GpuOnlyMasksAreFilledByTheJob) {
  auto cpu = context(TextRenderMode::Outline);
  ASSERT_EQ(fetch(*cpu, 36).status, FetchStatus::Placed);
  ASSERT_EQ(cpu->atlas.masks.size(), 1u);
  const auto& [cpu_key, cpu_entry] = *cpu->atlas.masks.begin();
  const std::vector<uint8_t> expected = texels(*cpu, cpu_entry.slot);
  // Guards the final comparison: if the expected mask were all zero, a job that filled nothing
  // would pass.
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](uint8_t b) { return b != 0; }));

  auto gpu = context(TextRenderMode::Outline);
  // Must be set before the fetch, which then queues the fill and leaves the entry in FillQueued,
  // with no CPU texels to copy into a batch.
  gpu->atlas.gpu_fill_state = GpuFillState::GpuFills;
  ASSERT_EQ(fetch(*gpu, 36).status, FetchStatus::Placed);
  ASSERT_EQ(gpu->atlas.masks.size(), 1u);
  const auto& [key, entry] = *gpu->atlas.masks.begin();
  ASSERT_EQ(entry.state, MaskState::FillQueued);
  EXPECT_EQ(key, cpu_key);
  const PlacedMask& slot = entry.slot;

  MaskBatchJob job;
  job.fonts.emplace(font_.font_id, font_.data);
  // The destination is 0, 0 with the slot's own size, so the job fills a tight mask instead of a
  // spot on an atlas page. Fill{0} below is the index of this request.
  job.fill_requests.push_back({0, 0, slot.width, slot.height, entry.fill});
  const std::span<const OutlineTexel> store = gpu->atlas.outlines.texels();
  // The fill reads its outline from this store, so the job gets its own copy, which no longer
  // depends on the atlas.
  job.outline_texels =
      std::make_shared<const std::vector<OutlineTexel>>(store.begin(), store.end());
  job.entries.push_back(
      {key,
       MaskPlacement{slot.width, slot.height, slot.left, slot.top, MaskFormat::Alpha, false},
       {MaskBatchSource::Fill{0}}});
  base::Result<PrebuiltMaskTable> table = read_mask_batch(mask_batch_blob(job));
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->order.size(), 1u);
  const auto pixels = table->pixels(table->entries.at(table->order[0]));
  ASSERT_TRUE(pixels);
  EXPECT_EQ(std::vector<uint8_t>(pixels->begin(), pixels->end()), expected);
}

}  // namespace
}  // namespace tarn
