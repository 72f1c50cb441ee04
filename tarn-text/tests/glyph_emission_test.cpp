#include "tarn-text/glyph_emission.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/textlayout/queries.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

struct FetchCall {
  GlyphRunFont font;
  size_t coord_count;
  uint32_t glyph;
  float x, y, scale;
  uint16_t color_index;
  uint32_t text_offset;
};

// Records every fetch and pushes a quad at the pen it was given.
class RecordingMasks : public MaskCache {
 public:
  explicit RecordingMasks(std::vector<FetchCall>& calls) : calls_(calls) {}
  MaskFetch fetch(const GlyphDrawCx&, const GlyphRunFont& font, std::span<const int16_t> coords,
                  uint32_t glyph, const GlyphPen& pen, float scale, uint16_t color_index,
                  uint32_t text_offset, std::vector<GlyphQuad>& quads) override {
    calls_.push_back({font, coords.size(), glyph, pen.x, pen.y, scale, color_index, text_offset});
    GlyphQuad quad;
    quad.x = pen.x;
    quad.y = pen.y;
    quad.text_offset = text_offset;
    quad.color_index = color_index;
    quads.push_back(quad);
    return {};
  }

 private:
  std::vector<FetchCall>& calls_;
};

constexpr float kAll = std::numeric_limits<float>::infinity();

class Emit : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "");
    cx_->set_mask_cache(std::make_unique<RecordingMasks>(calls_));
  }
  TextLayout shape(std::string_view text, std::optional<float> width = std::nullopt,
                   bool italic = false, std::span<const TextSpan> spans = {}) {
    ShapeRequest request;
    request.text = text;
    request.spans = spans;
    request.style.font_size = 16;
    request.style.italic = italic;
    request.max_width = width;
    return cx_->shape(request);
  }
  std::vector<GlyphQuad> emit(const textlayout::Layout& layout, float scale, bool want_offsets,
                              float band_top = -kAll, float band_bottom = kAll, float origin_x = 0,
                              float origin_y = 0) {
    calls_.clear();
    std::vector<GlyphQuad> quads;
    emit_glyph_run(*cx_, layout, origin_x, origin_y, scale, want_offsets, band_top, band_bottom,
                   quads);
    return quads;
  }
  std::vector<FetchCall> calls_;
  std::unique_ptr<TextContext> cx_;
};

TEST_F(Emit, BandOutsideTheLinesEmitsNothing) {
  TextLayout layout = shape("alpha beta gamma delta", 60.0f);
  ASSERT_GE(layout->lines.size(), 3u);
  const float first_top = layout->lines.front().metrics.top;
  const float last_bottom = layout->lines.back().metrics.bottom;
  EXPECT_TRUE(emit(*layout, 1, false, first_top - 20, first_top - 1).empty());
  EXPECT_TRUE(emit(*layout, 1, false, last_bottom + 1, last_bottom + 20).empty());
  EXPECT_TRUE(calls_.empty());
  // Without a mask cache nothing is drawn at all.
  cx_->set_mask_cache(nullptr);
  EXPECT_TRUE(emit(*layout, 1, false).empty());
}

TEST_F(Emit, BandPicksTheLinesItMeets) {
  TextLayout layout = shape("alpha beta gamma delta", 60.0f);
  ASSERT_GE(layout->lines.size(), 3u);
  const textlayout::Line& second = layout->lines[1];
  emit(*layout, 1, true, second.metrics.top + 1, second.metrics.bottom - 1);
  ASSERT_FALSE(calls_.empty());
  for (const FetchCall& call : calls_) {
    EXPECT_GE(call.text_offset, second.text.start);
    EXPECT_LT(call.text_offset, second.text.end);
  }
  EXPECT_EQ(emit(*layout, 1, false).size(), layout->glyphs.size());
}

TEST_F(Emit, NoOffsetsAndNoColourRunsGiveZeros) {
  TextLayout layout = shape("Hello world");
  std::vector<GlyphQuad> quads = emit(*layout, 1, false);
  ASSERT_EQ(quads.size(), layout->glyphs.size());
  for (const GlyphQuad& q : quads) {
    EXPECT_EQ(q.text_offset, 0u);
    EXPECT_EQ(q.color_index, 0u);
  }
  // Asked for, the offsets are the clusters' first bytes.
  quads = emit(*layout, 1, true);
  std::vector<uint32_t> offsets;
  for (const GlyphQuad& q : quads)
    offsets.push_back(q.text_offset);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(Emit, ColourRunsGiveTheirIndices) {
  TextLayout layout = shape("Hello world");
  cx_->paint_colors.runs = {{1, 3, 2}, {6, 11, 1}};
  for (bool want_offsets : {false, true}) {
    std::vector<GlyphQuad> quads = emit(*layout, 1, want_offsets);
    std::vector<uint16_t> colors;
    for (const GlyphQuad& q : quads) {
      colors.push_back(q.color_index);
      if (!want_offsets) {
        EXPECT_EQ(q.text_offset, 0u);
      }
    }
    EXPECT_EQ(colors, (std::vector<uint16_t>{0, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1}));
  }
}

TEST_F(Emit, RightToLeftRunsFindTheirColoursInVisualOrder) {
  // Hebrew letters are two bytes each; the first letter is drawn rightmost.
  TextLayout layout = shape("\u05d0\u05d1\u05d2");
  cx_->paint_colors.runs = {{0, 2, 3}};
  std::vector<GlyphQuad> quads = emit(*layout, 1, true);
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[2].text_offset, 0u);
  EXPECT_EQ(quads[2].color_index, 3u);
  EXPECT_EQ(quads[0].color_index, 0u);
  EXPECT_LT(quads[0].x, quads[2].x);
}

TEST_F(Emit, PositionsAtScaleOneAndTwo) {
  TextLayout layout = shape("Hello big world", 70.0f);
  ASSERT_GE(layout->lines.size(), 2u);
  const float ox = 10.25f, oy = 3.5f;
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    emit(*layout, scale, false, -kAll, kAll, ox, oy);
    size_t call = 0;
    for (uint32_t l = 0; l < layout->lines.size(); ++l) {
      const float baseline = std::round(layout->lines[l].metrics.baseline * scale + oy);
      for (const textlayout::PlacedCluster& p : textlayout::placed_clusters(*layout, l)) {
        float pen = p.x;
        const textlayout::Cluster& cluster = layout->clusters[p.cluster];
        for (uint32_t g = cluster.glyphs.start; g < cluster.glyphs.end; ++g, ++call) {
          const textlayout::Glyph& glyph = layout->glyphs[g];
          ASSERT_LT(call, calls_.size());
          EXPECT_EQ(calls_[call].glyph, glyph.id);
          EXPECT_FLOAT_EQ(calls_[call].x, (glyph.x_offset + pen) * scale + ox);
          EXPECT_FLOAT_EQ(calls_[call].y, glyph.y_offset * scale + baseline);
          EXPECT_EQ(calls_[call].scale, scale);
          EXPECT_EQ(calls_[call].font.baseline, layout->lines[l].metrics.baseline);
          EXPECT_EQ(calls_[call].font.size, 16.0f);
          pen += glyph.advance;
        }
      }
    }
    EXPECT_EQ(call, calls_.size());
  }
}

TEST_F(Emit, RunFontsCarrySynthesisAndFace) {
  TextLayout upright = shape("Slant");
  emit(*upright, 1, false);
  ASSERT_FALSE(calls_.empty());
  const textlayout::FontRecord& record = upright->fonts[upright->runs[0].font];
  EXPECT_EQ(calls_[0].font.font_id, record.font_id);
  EXPECT_EQ(calls_[0].font.data, record.data);
  EXPECT_EQ(calls_[0].font.instance_key, 0u);  // the static Inter faces
  EXPECT_EQ(calls_[0].font.skew, 0);
  EXPECT_EQ(calls_[0].font.embolden, 0);

  // The built-in Inter faces have no italic, so italic is slanted.
  TextLayout italic = shape("Slant", std::nullopt, true);
  emit(*italic, 1, false);
  ASSERT_FALSE(calls_.empty());
  for (const FetchCall& call : calls_)
    EXPECT_EQ(call.font.skew, 12);

  // A style whose brush carries the synthetic-bold bit is emboldened.
  textlayout::Layout bold = *upright;
  for (textlayout::ResolvedStyle& style : bold.styles)
    style.brush |= 0x8000;
  emit(bold, 1, false);
  ASSERT_FALSE(calls_.empty());
  for (const FetchCall& call : calls_)
    EXPECT_EQ(call.font.embolden, 1);
}

TEST_F(Emit, InvisiblyThinRunsDrawNothingButKeepOffsets) {
  TextSpan larger;
  larger.font_size = 20;
  larger.start = 3;
  larger.end = 5;
  const std::vector<TextSpan> spans{larger};
  textlayout::Layout layout = *shape("ab cd", std::nullopt, false, spans);
  ASSERT_EQ(layout.runs.size(), 2u);
  layout.runs[0].font_size = 0.001f;
  emit(layout, 1, true);
  std::vector<uint32_t> offsets;
  for (const FetchCall& call : calls_) {
    offsets.push_back(call.text_offset);
    EXPECT_EQ(call.font.size, 20.0f);
  }
  EXPECT_EQ(offsets, (std::vector<uint32_t>{3, 4}));
}

}  // namespace
}  // namespace tarn
