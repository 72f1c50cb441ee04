// Whether the frame after a runtime frame may be the renderer's alone
// follows that frame's own verdict: the frame step tells paint whether the
// loop stays live and on what kinds of motion.
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <variant>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/cycle.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/text_flight_fixture.h"

namespace tarn {
namespace {

// A dot pulsing on a repeating loop beside a label.
El pulsing_dot() {
  const Keyframes pulse{.points = {{0.0f, 0.3f}, {0.5f, 1.0f}, {1.0f, 0.3f}}, .period = 1.0f};
  return El{}
      .child(El{}.key("dot")
                 .absolute_at(100, 100)
                 .width(Dimension::points(80))
                 .height(Dimension::points(80))
                 .background(Color{0.9f, 0.5f, 0.2f, 1.0f})
                 .loop(LoopSpec{pulse, 1.0}))
      .child(el::text("Pulse").key("label").absolute_at(10, 10));
}

TEST(RendererAloneFrames, FollowTheLastRuntimeFramesVerdict) {
  struct Case {
    const char* name;
    bool text_flies;
    std::uint16_t kinds;
    // Empty: the renderer advances the dot's record alone.
    std::string_view reason;
  };
  const Case cases[] = {
      {"only the pulse repeats", false, motion_kind::kLoops, ""},
      {"a text flies beside it", true, motion_kind::kLoops | motion_kind::kTextFlight,
       "motion: a text flight"},
  };
  for (const Case& c : cases) {
    test::ViewWindow w;
    w.view = pulsing_dot;
    w.rt->commit.dirty = 1;
    ASSERT_TRUE(w.frame()) << c.name;
    if (c.text_flies) w.rt->paint.text_flights.push_back(test::flight_to("label", w.rt->motion.time));
    ASSERT_TRUE(w.frame()) << c.name;
    EXPECT_EQ(w.rt->paint.motion_live, 1) << c.name;
    EXPECT_EQ(w.rt->paint.motion_kinds, c.kinds) << c.name;
    // A window's runtime counts its clock from a real instant.
    w.rt->motion.clock_anchor = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    const LiveAnswer answer = paint_live_reason(paint_records(*w.rt), live_frame(*w.rt), 1.0 / 60);
    if (c.reason.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::vector<std::uint32_t>>(answer))
          << c.name << ": " << std::get<std::string_view>(answer);
      EXPECT_EQ(std::get<std::vector<std::uint32_t>>(answer).size(), 1u) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string_view>(answer)) << c.name;
      EXPECT_EQ(std::get<std::string_view>(answer), c.reason) << c.name;
    }
  }
}

// Once the pulse is gone, the verdict of the frames that follow says
// nothing moves: the one before it does not live on.
TEST(RendererAloneFrames, AFrameWithNothingMovingLeavesNothingLive) {
  test::ViewWindow w;
  w.view = pulsing_dot;
  w.rt->commit.dirty = 1;
  ASSERT_TRUE(w.frame());
  ASSERT_EQ(w.rt->paint.motion_live, 1);
  w.view = [] { return El{}.child(el::text("Still").key("label")); };
  w.rt->commit.dirty = 1;
  w.frame();
  w.settle();
  EXPECT_EQ(w.rt->paint.motion_live, 0);
  EXPECT_EQ(w.rt->paint.motion_kinds, 0);
}

}  // namespace
}  // namespace tarn
