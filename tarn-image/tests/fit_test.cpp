/*
 * Compares fit_image with a table of expected results. A case gives the fitting, the box, the
 * picture's pixel size and a snap strength, and states where the picture is drawn and which part
 * of it shows. The drawn rectangle is x, y, width, height, while the window holds two corners as
 * fractions of the picture. One loop runs the whole table and puts the case's name in the failure
 * text.
 */
#include "tarn-image/fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

TEST(FitImage, Cases) {
  using enum ImageFit;
  using enum ImageAlign;
  struct Case {
    const char* name;
    ImageFitting fitting;
    Vec4 rect;
    uint32_t width, height;
    // At 0 the computed edges stay as they are and at 1 they land on whole pixels. At 0.5 they go
    // half way: y moves from 3.333 towards 4 and stops at 3.667.
    float snap;
    // For cover, a 200 × 100 picture fills the 100 × 100 box at scale 1, so the middle half shows,
    // from 0.25 to 0.75.
    Vec4 drawn, window;
  };
  const Vec4 square{0, 0, 100, 100};
  const std::vector<Case> cases = {
      {"contain",
       {Contain, false, Center, Center},
       square,
       200,
       100,
       0,
       {0, 25, 100, 50},
       {0, 0, 1, 1}},
      {"cover", {Cover, false, Center, Center}, square, 200, 100, 0, square, {0.25f, 0, 0.75f, 1}},
      {"natural, start",
       {Contain, true, Start, Start},
       square,
       200,
       100,
       0,
       {0, 0, 100, 100},
       {0, 0, 0.5f, 1}},
      {"natural, end",
       {Contain, true, End, Start},
       square,
       200,
       100,
       0,
       {0, 0, 100, 100},
       {0.5f, 0, 1, 1}},
      {"fill", {Fill, false, Start, End}, {3, 4, 50, 60}, 7, 9, 1, {3, 4, 50, 60}, {0, 0, 1, 1}},
      {"not decoded", {Contain, false, Center, Center}, square, 0, 0, 1, square, {0, 0, 1, 1}},
      {"no snap off whole pixels",
       {Contain, false, Center, Center},
       {0, 0, 3.4f, 3.4f},
       10,
       10,
       1,
       {0, 0, 3.4f, 3.4f},
       {0, 0, 1, 1}},
      // 3 × 1 in a 10 × 10 box: drawn 10 × 3.333 at y 3.333, snapped 10 × 3 at y 4 (3.5 rounds up).
      {"snapped",
       {Contain, false, Center, Center},
       {0, 0, 10, 10},
       3,
       1,
       1,
       {0, 4, 10, 3},
       {0, 0, 1, 1}},
      {"half snapped",
       {Contain, false, Center, Center},
       {0, 0, 10, 10},
       3,
       1,
       0.5f,
       {0, 3.6666667f, 10, 3.1666667f},
       {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const FittedImage f = fit_image(c.fitting, c.rect, c.width, c.height, c.snap);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ((&f.rect.x)[i], (&c.drawn.x)[i]) << c.name << " rect " << i;
      EXPECT_FLOAT_EQ((&f.window.x)[i], (&c.window.x)[i]) << c.name << " window " << i;
    }
  }
}

}  // namespace
}  // namespace tarn
