/*
 * Runs a table of pointer positions through `frame_hit_test` and compares the part of the window
 * frame each one hits.
 */
#include "platform/wsys/frame_hit.h"

#include <gtest/gtest.h>

#include <vector>

namespace wsys {
namespace {

struct HitCase {
  const char* name;
  double x;
  double y;
  // In physical pixels with the scale already applied, as the function is not told the scale: 8 ×
  // 1.5 = 12.
  double border;
  bool maximised;
  FrameHit want;
};

// A 300 × 200 window: 8 pixels of edge at scale 1, 12 at 1.5; the caption
// strip and the body are client area, as is everything once maximised.
TEST(FrameHit, EdgesAndCornersResizeAndTheRestIsClient) {
  const PhysicalSize window{300, 200};
  // The near edges end before the border width: 7.5 hits and 8 does not. The far edges begin at
  // the size less the border: 300 − 8 = 292 hits and 291.9 does not. At 12 pixels the corner
  // starts at 288, 188. A border of 0 leaves no edge, even at 0, 0.
  const std::vector<HitCase> cases = {
      {"top left corner", 0, 0, 8, false, FrameHit::TopLeft},
      {"top edge", 150, 7.5, 8, false, FrameHit::Top},
      {"just below the top edge", 150, 8, 8, false, FrameHit::Client},
      {"top right corner", 299, 3, 8, false, FrameHit::TopRight},
      {"right edge", 292, 100, 8, false, FrameHit::Right},
      {"just inside the right edge", 291.9, 100, 8, false, FrameHit::Client},
      {"bottom right corner", 299, 199, 8, false, FrameHit::BottomRight},
      {"bottom edge", 150, 195, 8, false, FrameHit::Bottom},
      {"bottom left corner", 2, 196, 8, false, FrameHit::BottomLeft},
      {"left edge", 0, 100, 8, false, FrameHit::Left},
      {"the caption strip", 150, 20, 8, false, FrameHit::Client},
      {"the body", 150, 100, 8, false, FrameHit::Client},
      {"left edge at 1.5", 11, 100, 12, false, FrameHit::Left},
      {"past the edge at 1.5", 12, 100, 12, false, FrameHit::Client},
      {"bottom right at 1.5", 288, 188, 12, false, FrameHit::BottomRight},
      {"a corner while maximised", 0, 0, 8, true, FrameHit::Client},
      {"an edge while maximised", 150, 199, 12, true, FrameHit::Client},
      {"no border", 0, 0, 0, false, FrameHit::Client},
  };
  for (const HitCase& c : cases) {
    // Names the row in a failure, since all rows share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frame_hit_test(window, c.x, c.y, c.border, c.maximised), c.want);
  }
}

}  // namespace
}  // namespace wsys
