#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/textlayout/layout.h"
#include "tarn-text/paint/tooltip.h"
#include "tarn-text/tests/paint/paint_fakes.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// Kinds are held as floats because a record stores its kind in `params.y`, which the tests compare
// directly.
constexpr float kBox = static_cast<float>(InstanceKind::Box);
constexpr float kShadow = static_cast<float>(InstanceKind::Shadow);
constexpr float kGlyphKind = static_cast<float>(InstanceKind::Glyph);
// Left, top, right, bottom: the centre is at x = 150, and a tooltip 6 below the bottom edge starts
// at y = 126.
constexpr std::array<float, 4> kAnchor{100, 100, 200, 120};

// The test framework makes a new fixture object for each test, so the record lists start empty,
// while the static text context is shared by the whole suite.
class TooltipPaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  // Released here so that the context does not live on until static destruction at program exit.
  static void TearDownTestSuite() { cx_.reset(); }

  // An 800 × 600 window; the shadow painter records its calls and pushes
  // a kind-1 record in their place.
  TooltipRuntime runtime(float scale = 1) {
    // The runtime refers to the fixture's lists and its shadow callback captures `this`, so it
    // must not outlive the test. `scale` turns points into pixels; the window size stays in
    // points.
    return {.display_list = list_,
            .context = *cx_,
            .images = nullptr,
            .quads = quads_,
            .paint_shadow =
                [this](std::vector<Instance>& list, const BoxShadow& shadow) {
                  // The full shadow is kept for checking its fields, while the record pushed below
                  // shows where in the drawing order it came.
                  shadows_.push_back(shadow);
                  Instance r;
                  r.params.y = kShadow;
                  list.push_back(r);
                },
            .window_width = 800,
            .window_height = 600,
            .scale = scale};
  }

  std::vector<float> kinds() const {
    std::vector<float> out;
    for (const Instance& r : list_)
      out.push_back(r.params.y);
    return out;
  }

  // The left bearing of the mask a glyph record samples: its rectangle
  // starts that far from the pen's whole pixel.
  float left_bearing(const Instance& glyph) const {
    // A missing mask fails the test but returns 0, so the helper never dereferences an empty
    // result.
    const auto mask = fakes::atlas_mask_of(*cx_, glyph);
    EXPECT_TRUE(mask);
    return mask ? static_cast<float>(mask->second.left) : 0;
  }

  // A glyph record's pen: the whole pixel its mask hangs from plus the
  // phase the mask was made at.
  float pen_x(const Instance& glyph) const {
    // `x_phase` counts sixtieths of a pixel. With rect.x 12, left 1 and phase 15 the pen is at 12
    // - 1 + 0.25 = 11.25.
    const auto mask = fakes::atlas_mask_of(*cx_, glyph);
    return mask ? glyph.rect.x - static_cast<float>(mask->second.left) + mask->first.x_phase / 60.0f
                : 0;
  }
  float pen_y(const Instance& glyph) const {
    // The mask's top is added because it is measured upwards from the baseline, while y grows
    // downwards. Here the phase counts quarters: rect.y 10, top 12 and phase 2 give 22.5.
    const auto mask = fakes::atlas_mask_of(*cx_, glyph);
    return mask ? glyph.rect.y + static_cast<float>(mask->second.top) + mask->first.y_phase / 4.0f
                : 0;
  }

  // Uses the light automatic style and the same 800 width as `runtime()`, so that its sizes can be
  // compared with what was painted.
  TooltipLayout measure(std::string_view text, float scale = 1) {
    return measure_tooltip(*cx_, automatic_tooltip_style(false), text, scale, 800);
  }

  static inline std::unique_ptr<TextContext> cx_;
  std::vector<Instance> list_;
  std::vector<GlyphQuad> quads_;
  std::vector<BoxShadow> shadows_;
};

TEST_F(TooltipPaint, PanelRecordBelowTheAnchor) {
  for (float s : {1.0f, 2.0f}) {
    list_.clear();
    TooltipLayout m = measure("Copy", s);
    PointRect placed =
        paint_tooltip(runtime(s), {.text = "Copy", .anchor = kAnchor, .side = TooltipSide::Below});
    // Centred on the anchor: 150 - width / 2. The returned rectangle stays in unrounded points,
    // while the record holds pixels with x and width each rounded after scaling.
    float x = (300 - m.width) / 2;
    EXPECT_EQ(placed, (PointRect{x, 126, m.width, 24}));
    ASSERT_FALSE(list_.empty());
    Instance expected;
    expected.rect = {std::round(x * s), 126 * s, std::round(m.width * s), 24 * s};
    expected.radii = {5 * s, 5 * s, 5 * s, 5 * s};
    expected.fill = {0.98f, 0.98f, 0.98f, 1};
    expected.border = {0, 0, 0, 0.16f};
    expected.params = {1 * s, 0, 0, 1};  // the border width in pixels
    expected.clip = kUnboundedClip;
    // Comparing the whole record also requires the fields not set above to keep their defaults.
    EXPECT_EQ(list_[0], expected) << "scale " << s;
  }
}

TEST_F(TooltipPaint, AutomaticStyleFollowsTheFrameThenTheAppearance) {
  struct Case {
    FrameBackground frame_background;
    bool appearance_dark;
    float panel;
  };
  // The first two cases set the frame against the appearance to show that a decided frame wins.
  // The appearance counts only when the frame is undecided.
  for (Case c :
       {Case{FrameBackground::Light, true, 0.98f}, Case{FrameBackground::Dark, false, 0.17f},
        Case{FrameBackground::Undecided, true, 0.17f},
        Case{FrameBackground::Undecided, false, 0.98f}}) {
    list_.clear();
    TooltipRuntime rt = runtime();
    rt.frame_background = c.frame_background;
    rt.appearance_dark = c.appearance_dark;
    paint_tooltip(rt, {.text = "Copy", .anchor = kAnchor});
    EXPECT_FLOAT_EQ(list_[0].fill.x, c.panel) << static_cast<int>(c.frame_background);
  }
}

TEST_F(TooltipPaint, ShadowsPanelThenEachRowsLabelAndCaps) {
  // Slot 0 is the one that should draw. Slot 3 is visible by its alpha but has the empty kind, so
  // it is skipped too, and slot 2 keeps what the automatic style gave it.
  TooltipStyle style = automatic_tooltip_style(false);
  style.shadows[0] = {0, 2, 8, 0, {0, 0, 0, 0.3f}, TooltipShadowKind::Shadow};
  style.shadows[1] = {0, 4, 8, 0, {0, 0, 0, 0}, TooltipShadowKind::Shadow};  // transparent: skipped
  style.shadows[3] = {0, 4, 8, 0, {0, 0, 0, 0.5f}, TooltipShadowKind::Empty};
  TooltipRuntime rt = runtime();
  // The runtime takes a pointer, so `style` has to stay alive until painting is done.
  rt.style = &style;
  // The byte 1f ends the label and separates the caps. The literals are split because C is a hex
  // digit and would otherwise be read as part of the escape.
  paint_tooltip(rt, {.text = "Copy\x1f"
                             "Ctrl\x1f"
                             "C",
                     .anchor = kAnchor,
                     .opacity = 0.5f,
                     .side = TooltipSide::Below});
  // The indices used below follow from this order: 0 shadow, 1 panel, 2 to 5 label, 6 first cap, 7
  // to 10 its text, 11 second cap, 12 its text.
  EXPECT_EQ(kinds(),
            (std::vector<float>{kShadow, kBox, kGlyphKind, kGlyphKind, kGlyphKind, kGlyphKind, kBox,
                                kGlyphKind, kGlyphKind, kGlyphKind, kGlyphKind, kBox, kGlyphKind}));
  ASSERT_EQ(shadows_.size(), 1u);
  const BoxShadow& shadow = shadows_[0];
  EXPECT_EQ(shadow.rect, list_[1].rect);
  EXPECT_EQ(shadow.radii, (std::array<float, 4>{5, 5, 5, 5}));
  EXPECT_FLOAT_EQ(shadow.slot.blur, 8);
  EXPECT_FLOAT_EQ(shadow.opacity, 0.5f);
  EXPECT_EQ(shadow.clip, kUnboundedClip);
  EXPECT_TRUE(shadow.opaque);

  // Label glyphs from the left padding, then the caps after the label gap
  // and between them the cap gap.
  TooltipLayout m = measure(
      "Copy\x1f"
      "Ctrl\x1f"
      "C");
  const TooltipRow& row = m.rows[0];
  float left = list_[1].rect.x + 7;
  EXPECT_FLOAT_EQ(list_[2].rect.x - left_bearing(list_[2]), left);
  const Instance& ctrl = list_[6];
  const Instance& c = list_[11];
  EXPECT_FLOAT_EQ(ctrl.rect.x, std::round(left + row.label_width + 6));
  EXPECT_FLOAT_EQ(ctrl.rect.z, row.caps[0].width);
  // The sum is rounded once at the end; adding up already rounded cap positions could land a pixel
  // away.
  EXPECT_FLOAT_EQ(c.rect.x, std::round(left + row.label_width + 6 + row.caps[0].width + 2));
  EXPECT_EQ(ctrl.radii, (Vec4{3, 3, 3, 3}));
  // The request's opacity multiplies each colour's own alpha: 0.08 becomes 0.04 here, and the cap
  // text's 0.7 becomes 0.35.
  EXPECT_FLOAT_EQ(ctrl.fill.w, 0.08f * 0.5f);
  EXPECT_FLOAT_EQ(list_[7].fill.w, 0.7f * 0.5f);  // cap text
  EXPECT_FLOAT_EQ(list_[2].fill.w, 0.5f);         // label
  // Cap text centred in its cap.
  const TextLayout& ctrl_text = row.caps[0].layout;
  EXPECT_FLOAT_EQ(list_[7].rect.x - left_bearing(list_[7]),
                  ctrl.rect.x + std::round((ctrl.rect.z - ctrl_text->width) / 2));
}

TEST_F(TooltipPaint, EmptyCapIsSixteenPointsWide) {
  PointRect placed = paint_tooltip(runtime(), {.text = "A\x1f", .anchor = kAnchor});
  // A trailing separator still opens a cap. It has no text, so its box is the last record.
  EXPECT_EQ(kinds(), (std::vector<float>{kBox, kGlyphKind, kBox}));
  TooltipLayout m = measure("A\x1f");
  const Instance& cap = list_[2];
  // The 16-high cap sits 4 below the top of the 24-high panel, leaving 4 beneath it.
  EXPECT_EQ(cap.rect, (Vec4{std::round(list_[0].rect.x + 7 + m.rows[0].label_width + 6),
                            std::round(placed.y) + 4, 16, 16}));
}

TEST_F(TooltipPaint, FadingAndShrinkingAboutThePivot) {
  TooltipRequest request{.text =
                             "Copy\x1f"
                             "Ctrl",
                         .anchor = kAnchor,
                         .side = TooltipSide::Below};
  PointRect rest_rect = paint_tooltip(runtime(), request);
  // Copied because the same list is cleared and painted into again for the shrunken state.
  std::vector<Instance> rest = list_;
  list_.clear();
  request.opacity = 0.5f;
  request.scale = 0.9f;
  PointRect small_rect = paint_tooltip(runtime(), request);
  EXPECT_EQ(small_rect, rest_rect);  // the unscaled rectangle
  ASSERT_EQ(list_.size(), rest.size());

  TooltipPivot pivot = tooltip_pivot(rest_rect, kAnchor, 1);
  for (size_t i = 0; i < rest.size(); ++i) {
    const Instance &a = rest[i], &b = list_[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.params.y, a.params.y);
    if (a.params.y == kGlyphKind) {
      // Glyphs are drawn anew at 0.9 times the size, their pens moved about
      // the pivot (to a quarter pixel) and their baselines on whole pixels.
      const auto was = fakes::atlas_mask_of(*cx_, a), is = fakes::atlas_mask_of(*cx_, b);
      ASSERT_TRUE(was && is);
      EXPECT_EQ(is->first.glyph, was->first.glyph);
      EXPECT_FLOAT_EQ(is->first.size, was->first.size * 0.9f);
      // Allows the quarter-pixel step of the pen plus a little slack; the vertical check below
      // allows a further pixel for the baseline's rounding.
      EXPECT_NEAR(pen_x(b), pivot.x + (pen_x(a) - pivot.x) * 0.9f, 0.26f);
      EXPECT_NEAR(pen_y(b), pivot.y + (pen_y(a) - pivot.y) * 0.9f, 1.26f);
    } else {
      // Distances from the pivot shrink, not the coordinates themselves: an edge 50 to the right
      // of it ends up 45 to the right.
      EXPECT_NEAR(b.rect.x, pivot.x + (a.rect.x - pivot.x) * 0.9f, 1e-3);
      EXPECT_NEAR(b.rect.y, pivot.y + (a.rect.y - pivot.y) * 0.9f, 1e-3);
      EXPECT_FLOAT_EQ(b.rect.z, a.rect.z * 0.9f);
      EXPECT_FLOAT_EQ(b.rect.w, a.rect.w * 0.9f);
    }
    EXPECT_FLOAT_EQ(b.fill.w, a.fill.w * 0.5f);
    // Colour falls together with alpha, as premultiplied colours must when they fade.
    EXPECT_FLOAT_EQ(b.fill.x, a.fill.x * 0.5f);
    if (a.params.y == kBox) {
      EXPECT_FLOAT_EQ(b.radii.x, a.radii.x * 0.9f);
    }
  }
}

TEST_F(TooltipPaint, RightToLeftLayoutMirrorsTheRow) {
  TooltipRuntime rt = runtime();
  rt.rtl_layout = true;
  paint_tooltip(rt, {.text = "Copy\x1f"
                             "C",
                     .anchor = kAnchor});
  // The records keep the left-to-right order, label before cap; only their positions are mirrored.
  EXPECT_EQ(kinds(), (std::vector<float>{kBox, kGlyphKind, kGlyphKind, kGlyphKind, kGlyphKind, kBox,
                                         kGlyphKind}));
  TooltipLayout m = measure(
      "Copy\x1f"
      "C");
  const TooltipRow& row = m.rows[0];
  float right = list_[0].rect.x + list_[0].rect.z - 7;
  float label_x = right - row.label_width;
  EXPECT_FLOAT_EQ(list_[1].rect.x - left_bearing(list_[1]), label_x);
  // `caps_width` already includes the gap of 6 next to the label, so nothing more is subtracted.
  EXPECT_FLOAT_EQ(list_[5].rect.x, std::round(label_x - row.caps_width));
  EXPECT_LT(list_[5].rect.x + list_[5].rect.z, list_[1].rect.x);
}

TEST_F(TooltipPaint, RightToLeftLabelStartsAtItsPlace) {
  // A right-to-left paragraph stands at the end of its 300-point wrapping
  // width; the origin shift brings it back to the left padding.
  paint_tooltip(runtime(), {.text = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", .anchor = kAnchor});
  ASSERT_GT(list_.size(), 1u);
  // Takes the smallest pen position over all glyphs, as the first record of right-to-left text
  // need not be the leftmost.
  float leftmost = list_[1].rect.x - left_bearing(list_[1]);
  for (size_t i = 1; i < list_.size(); ++i)
    leftmost = std::min(leftmost, list_[i].rect.x - left_bearing(list_[i]));
  EXPECT_NEAR(leftmost, list_[0].rect.x + 7, 1);
}

}  // namespace
}  // namespace tarn
