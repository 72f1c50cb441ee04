#include "tarn-text/outline/fill_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/textlayout/font_data.h"
#include "tarn-text/outline/freetype.h"
#include "tarn-text/outline/store.h"
#include "tarn-text/tests/raster/freetype_reference.h"

namespace tarn {
namespace {

using testing_fonts::compare_with_reference;
using testing_fonts::Difference;
using testing_fonts::freetype_reference;
using testing_fonts::kDejaVu;
using testing_fonts::kInter;
using testing_fonts::Reference;

constexpr char kText[] = "Hamburgefonstiv&@%8";

// A mask of one glyph laid out as the mask cache lays out an outline mask
// with no dilation and no hint, the pen on a whole pixel.
struct OutlineMask {
  std::vector<uint8_t> bytes;
  FillParams fill;
  uint32_t width = 0, rows = 0;
  int left = 0, top = 0;  // pixels from the pen to the left column and up to the top row
};

OutlineMask outline_mask(const OutlineStore& store, const OutlineResult& r, float size) {
  const float s = size / r.units_per_em;
  const float x0 = r.bounds.xmin * s - 1, x1 = r.bounds.xmax * s + 1;
  const float y0 = r.bounds.ymin * s - 1, y1 = r.bounds.ymax * s + 1;
  const int left = static_cast<int>(std::floor(x0)), right = static_cast<int>(std::ceil(x1));
  const int top = static_cast<int>(std::floor(-y1)), bottom = static_cast<int>(std::ceil(-y0));
  OutlineMask m;
  m.width = static_cast<uint32_t>(right - left);
  m.rows = static_cast<uint32_t>(bottom + 1 - top);
  m.left = left;
  m.top = -top;
  m.fill = {static_cast<float>(-left), static_cast<float>(-top), r.first_texel, 0, s, 0, 0};
  fill_one(store.texels(), m.fill, 0, 0, m.width, m.rows, m.bytes);
  return m;
}

// FreeType's rendering at 16 times the size, averaged over 16 × 16 blocks:
// the pixel coverage of the outline to within about 1/255.
Reference supersampled_reference(FT_Face face, uint32_t glyph, float size) {
  constexpr int kFactor = 16;
  const Reference big = freetype_reference(face, glyph, size * kFactor);
  Reference r;
  r.left = static_cast<int>(std::floor(static_cast<float>(big.left) / kFactor));
  r.top = static_cast<int>(std::ceil(static_cast<float>(big.top) / kFactor));
  const int right = static_cast<int>(std::ceil(static_cast<float>(big.left + big.width) / kFactor));
  const int bottom =
      static_cast<int>(std::floor(static_cast<float>(big.top - big.height) / kFactor));
  r.width = right - r.left;
  r.height = r.top - bottom;
  for (int j = 0; j < r.height; ++j) {
    for (int i = 0; i < r.width; ++i) {
      int sum = 0;
      for (int b = 0; b < kFactor; ++b) {
        const int row = big.top - ((r.top - j) * kFactor - b);
        for (int a = 0; a < kFactor; ++a) {
          const int col = (r.left + i) * kFactor + a - big.left;
          if (row >= 0 && row < big.height && col >= 0 && col < big.width)
            sum += big.pixels[static_cast<size_t>(row * big.width + col)];
        }
      }
      r.pixels.push_back(static_cast<uint8_t>((sum + kFactor * kFactor / 2) / (kFactor * kFactor)));
    }
  }
  return r;
}

Difference compare(const OutlineMask& m, const Reference& r) {
  return compare_with_reference(
      m.left, m.top, static_cast<int>(m.width), static_cast<int>(m.rows),
      [&](int x, int y) -> int {
        return m.bytes[static_cast<size_t>(y) * m.width + static_cast<size_t>(x)];
      },
      r);
}

struct Font {
  std::shared_ptr<const textlayout::FontData> data;
  freetype::Face face;
};

Font open(const char* path) {
  auto data = textlayout::FontData::read_file(path);
  EXPECT_TRUE(data) << path;
  FT_Face raw = nullptr;
  EXPECT_EQ(FT_New_Memory_Face(freetype::thread_library(), (*data)->bytes().data(),
                               static_cast<FT_Long>((*data)->bytes().size()), 0, &raw),
            0);
  return {*data, freetype::Face(raw)};
}

OutlineResult record_of(OutlineStore& store, const Font& font, uint32_t glyph) {
  OutlineSource source;
  source.font = font.data->bytes();
  source.glyph = glyph;
  GlyphOutlineKey key;
  key.font_id = font.data->id();
  key.glyph = glyph;
  return store.glyph_outline(key, source);
}

// The row fill is the per-box coverage at every texel centre, and both
// match FreeType's area coverage of the same unhinted outline. FreeType is
// asked at 16 times the size and averaged: at the size itself its scaled
// outline is off by up to 50/255 on a pixel of Inter at these sizes. The
// records approximate cubics by quadratics within 0.1 font units, so a
// pixel differs by at most 4/255 and under 1/2 on average.
TEST(OutlineFill, MatchesCoverageAndFreeTypeOnDejaVuAndInter) {
  for (const char* path : {kDejaVu, kInter}) {
    const Font font = open(path);
    OutlineStore store;
    for (int size = 11; size <= 24; ++size) {
      for (const char c : std::string(kText)) {
        const uint32_t glyph = FT_Get_Char_Index(font.face.get(), static_cast<FT_ULong>(c));
        const OutlineResult r = record_of(store, font, glyph);
        ASSERT_EQ(r.status, OutlineStatus::Ready) << path << " " << c;
        const OutlineMask m = outline_mask(store, r, static_cast<float>(size));
        for (uint32_t j = 0; j < m.rows; ++j) {
          for (uint32_t i = 0; i < m.width; ++i) {
            const OutlinePoint local{static_cast<float>(i) + 0.5f - m.fill.pen_x,
                                     row_centre(m.fill.pen_y, 0, j)};
            const float cov =
                outline_coverage(store.texels(), r.first_texel, 0, local, m.fill.scale, 0, 0.5f);
            const int expected = static_cast<int>(std::nearbyint(cov * 255));
            ASSERT_NEAR(m.bytes[j * m.width + i], expected, 1)
                << path << " " << size << " " << c << " at " << i << "," << j;
          }
        }
        const Difference d = compare(m, supersampled_reference(font.face.get(), glyph, size));
        EXPECT_LE(d.max, 4) << path << " " << size << " " << c;
        EXPECT_LE(d.mean, 0.5) << path << " " << size << " " << c;
      }
    }
  }
}

// Dilated and subpixel fills agree with the per-box coverage as well.
TEST(OutlineFill, DilatedAndSubpixelMasksMatchCoverage) {
  const Font font = open(kDejaVu);
  OutlineStore store;
  const uint32_t glyph = FT_Get_Char_Index(font.face.get(), 'g');
  const OutlineResult r = record_of(store, font, glyph);
  ASSERT_EQ(r.status, OutlineStatus::Ready);
  const float s = 15.0f / r.units_per_em;
  for (const uint32_t mode : {0u, kSubpixelCoverageMode}) {
    const float across = mode == kSubpixelCoverageMode ? 3 : 1;
    const FillParams fill{7.3f * across, 14.25f, r.first_texel, 0, s, 0.4f, mode};
    const uint32_t width = static_cast<uint32_t>(14 * across), rows = 22;
    std::vector<uint8_t> out;
    fill_one(store.texels(), fill, 5, 9, width, rows, out);
    ASSERT_EQ(out.size(), size_t{width} * rows);
    for (uint32_t j = 0; j < rows; ++j) {
      for (uint32_t i = 0; i < width; ++i) {
        const float u = (static_cast<float>(5 + i) + 0.5f - (fill.pen_x + 5)) / across;
        const float cov = outline_coverage(store.texels(), r.first_texel, 0,
                                           {u, row_centre(fill.pen_y, 9, j)}, s, 0.4f, 0.5f);
        EXPECT_NEAR(out[j * width + i], std::nearbyint(cov * 255), 1)
            << mode << " " << i << "," << j;
      }
    }
  }
}

TEST(OutlineFill, EmptySizesAppendNothing) {
  OutlineStore store;
  std::vector<uint8_t> out;
  fill_one(store.texels(), {}, 0, 0, 0, 5, out);
  fill_one(store.texels(), {}, 0, 0, 5, 0, out);
  EXPECT_TRUE(out.empty());
  fill_one(store.texels(), {}, 0, 0, 3, 2, out);
  EXPECT_EQ(out, std::vector<uint8_t>(6, 0));
}

// Requests differing only horizontally share a group and a preparation;
// a request whose row centres round differently is prepared again.
TEST(FillGroups, SharePreparationsWhileRowCentresAgree) {
  const Font font = open(kDejaVu);
  OutlineStore store;
  const OutlineResult r = record_of(store, font, FT_Get_Char_Index(font.face.get(), 'a'));
  const FillParams base{3, 12.5f, r.first_texel, 0, 14.0f / r.units_per_em, 0, 0};
  FillParams other = base;
  other.record = r.first_texel + 1;
  std::vector<FillRequest> requests{
      {0, 0, 12, 16, base},
      {40, 0, 10, 16, FillParams{4.5f, 12.5f, base.record, 0, base.scale, 0, 0}},
      {0, 0, 12, 16, other},
      {80, 3, 12, 16, base},
      // 2^24 and above: the row centres no longer round as at row 3.
      {0, 16777216, 12, 16, base},
  };
  const auto groups = group_fill_requests(requests);
  ASSERT_EQ(groups, (std::vector<std::vector<uint32_t>>{{0, 1, 3, 4}, {2}}));

  std::vector<std::vector<uint8_t>> masks(4);
  FillStats stats;
  fill_group({groups[0], masks, requests, store.texels(), &stats});
  EXPECT_EQ(stats.preparations, 2u);
  EXPECT_EQ(stats.texels, 12u * 16 + 10 * 16 + 12 * 16 + 12 * 16);
  for (size_t i = 0; i < 4; ++i) {
    const FillRequest& q = requests[groups[0][i]];
    std::vector<uint8_t> alone;
    fill_one(store.texels(), q.outline, q.x0, q.first_row, q.width, q.rows, alone);
    EXPECT_EQ(masks[i], alone) << i;
  }

  // Fewer mask buffers than indices: only that many are filled.
  std::vector<std::vector<uint8_t>> two(2);
  fill_group({groups[0], two, requests, store.texels(), nullptr});
  EXPECT_EQ(two[1], masks[1]);
}

}  // namespace
}  // namespace tarn
