#include "tarn-text/outline/vertical_hint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/textlayout/font_collection.h"
#include "platform/textlayout/font_data.h"

namespace tarn {
namespace {

constexpr const char* kDejaVuFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kInterPath = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";

const FaceVerticalMetrics kMetrics{2048, 1100, 1480, 1900, 0};

TEST(FitVerticalHint, OnlyWholeSizesFromSevenToEighteen) {
  struct Case {
    double size;
    bool hinted;
  };
  for (const Case c : {Case{6.0, false}, Case{6.5, false}, Case{7.0, true}, Case{12.0, true},
                       Case{12.5, false}, Case{18.0, true}, Case{18.5, false}, Case{19.0, false}}) {
    EXPECT_EQ(fit_vertical_hint(kMetrics, c.size, 0).has_value(), c.hinted) << c.size;
  }
}

// At 12 px: s = 12/2048, e = 0.1815; the x-height of 6.445 px rounds to 6
// plainly and to 7 boosted, so the deviations choose.
TEST(FitVerticalHint, TwelvePixels) {
  const std::optional<HintTransform> h = fit_vertical_hint(kMetrics, 12, 0);
  ASSERT_TRUE(h);
  const double s = 12.0 / 2048;
  // With b = 0 the first value is −0.0 and lo equals w.
  EXPECT_EQ(h->neg_d, 0.0);
  EXPECT_TRUE(std::signbit(h->neg_d));
  const double w = std::min((1480 - 1100) * 0.5, 0.333 * 1100) * s;
  EXPECT_DOUBLE_EQ(h->lo, w);
  EXPECT_DOUBLE_EQ(h->x, 1100 * s);
  EXPECT_DOUBLE_EQ(h->cap, 1480 * s);
  // The x-height and the cap height go to whole pixels.
  EXPECT_EQ(h->xt, std::trunc(h->xt));
  EXPECT_TRUE(h->xt == 6 || h->xt == 7) << h->xt;
  EXPECT_EQ(h->ct, std::trunc(h->ct));
  // The map is continuous at x and keeps the font box top.
  EXPECT_NEAR(h->apply(h->x), h->xt, 1e-12);
  const double top = 1900 * s;
  EXPECT_NEAR(h->apply(top), top, 1e-9);
}

TEST(FitVerticalHint, RejectedFits) {
  FaceVerticalMetrics same = kMetrics;
  same.x_top = same.o_top;
  EXPECT_FALSE(fit_vertical_hint(same, 12, 0));
}

TEST(FitVerticalHint, ShiftMovesTheTargetsDown) {
  const std::optional<HintTransform> plain = fit_vertical_hint(kMetrics, 12, 0);
  const std::optional<HintTransform> shifted = fit_vertical_hint(kMetrics, 12, 0.25);
  ASSERT_TRUE(plain && shifted);
  EXPECT_EQ(shifted->neg_d, -0.25);
  EXPECT_DOUBLE_EQ(shifted->x, plain->x + 0.25);
  EXPECT_DOUBLE_EQ(shifted->xt, plain->xt - 0.25);
}

TEST(SpecialOfPostscriptName, Table) {
  EXPECT_EQ(special_of_postscript_name(".SFNS-Regular"), 79);
  EXPECT_EQ(special_of_postscript_name(".SFNS"), 79);
  EXPECT_EQ(special_of_postscript_name("Helvetica"), 85);
  EXPECT_EQ(special_of_postscript_name("Helvetica-Bold"), 0);
  EXPECT_EQ(special_of_postscript_name("DejaVuSans"), 0);
}

TEST(FaceVerticalMetrics, FromTheFaceAndItsHintReference) {
  textlayout::FontCollection fonts;
  fonts.register_file(kDejaVuFont);
  fonts.register_file(kInterPath);
  ASSERT_EQ(fonts.faces().size(), 2u);
  const textlayout::Face& dejavu = fonts.face(0);
  const std::optional<FaceVerticalMetrics> m =
      face_vertical_metrics(dejavu.data->bytes(), 0, dejavu.hint_reference);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->units_per_em, 2048);
  EXPECT_EQ(m->o_top, dejavu.hint_reference->o_top);
  EXPECT_EQ(m->x_top, dejavu.hint_reference->x_top);
  EXPECT_GT(m->box_top, m->x_top);
  EXPECT_EQ(m->special, 0);
  // A face without a hint reference ("o" or "X" missing or without points)
  // gives none, so no NaN reaches a glyph; so does a face without 'glyf'.
  EXPECT_FALSE(face_vertical_metrics(dejavu.data->bytes(), 0, std::nullopt));
  const textlayout::Face& inter = fonts.face(1);
  EXPECT_FALSE(face_vertical_metrics(inter.data->bytes(), 0, inter.hint_reference));
  EXPECT_FALSE(
      face_vertical_metrics(dejavu.data->bytes(), 0, textlayout::HintReference{-INFINITY, 1480}));
}

TEST(VerticalMetricsCache, EmptiesWholeAtTheLimit) {
  VerticalMetricsCache cache;
  int measured = 0;
  auto measure = [&] {
    ++measured;
    return std::optional<FaceVerticalMetrics>{};
  };
  for (uint64_t id = 0; id < VerticalMetricsCache::kLimit; ++id)
    (void)cache.find_or_measure({id, 0, 0}, measure);
  EXPECT_EQ(cache.size(), 256u);
  // A face already held is found without emptying.
  (void)cache.find_or_measure({5, 0, 0}, measure);
  EXPECT_EQ(measured, 256);
  EXPECT_EQ(cache.size(), 256u);
  (void)cache.find_or_measure({999, 0, 0}, measure);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(measured, 257);
}

}  // namespace
}  // namespace tarn
