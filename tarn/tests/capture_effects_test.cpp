/*
 * Feeds hand-made touch actions to apply_capture_effects and checks what they do to a container's
 * scroll state. Each Capture holds one container under kList; a test sets its position or motion,
 * applies effects and reads the state back. Vertical motion lives in phase.motion and horizontal
 * motion in x_motion, so the tests look in different places for the two axes. The optional result
 * is empty when an effect does not answer for the axis, true while a coast goes on, and false once
 * it has come to rest or the bounds are held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/interaction/touch_arbiter.h"
#include "tarn/runtime/scroll/capture_effects.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr std::uint64_t kList = 7;

// The meaning of `amount` and `value` depends on the effect. A drag takes the finger's travel and
// the offset it started from, a fling the lift velocity, a coast the seconds passed and the
// maximum offset, and HoldBounds just the maximum, in `value`.
TouchAction effect(CaptureEffect kind, float amount, double value, bool horizontal = false) {
  return TouchAction{kind, horizontal ? std::uint8_t{1} : std::uint8_t{0}, amount, kList, value};
}

// One container of 1000 points' maximum, at rest at `y`.
struct Capture {
  explicit Capture(double y = 0.0) {
    // Creates the container's entry, which s() later looks up and dereferences without a check.
    ScrollState& s = states.state(kList);
    s.y = y;
    s.y_max = 1000.0;
    s.x_max = 500.0;
  }
  std::optional<bool> apply(std::vector<TouchAction> effects) {
    return apply_capture_effects(CaptureCx{states, nodes, machine, pointer}, effects);
  }
  ScrollState& s() { return *states.find(kList); }

  ScrollTable states;
  std::vector<RetainedNode> nodes;
  TouchArbiter machine;
  PointerState pointer;
};

// The finger's travel past an end shows through the rubber band: about
// 194 points for a 1000-point pull, never 300.
TEST(CaptureEffects, DragsFollowTheFingerWithARubberBandPastTheEnds) {
  struct Case {
    const char* name;
    double start;
    float travel;
    double shown;
  };
  // Offsets move against the finger: 150 points of travel from 400 show 250. Past an end, 1000
  // points give 550 / (1 + 550 / 300), about 194.12, and however long the pull, the result stays
  // below 300.
  for (const Case& c : {
           Case{"inside the content, one to one", 400.0, 150.0f, 250.0},
           Case{"1000 points past the start", 0.0, 1000.0f, -0.55 * 1000 / (1 + 0.55 * 1000 / 300)},
           Case{"1000 points past the end", 1000.0, -1000.0f, 1000.0 + 194.1176},
           Case{"far past the start stays inside the band", 0.0, 1e6f, -299.8},
       }) {
    Capture cap;
    EXPECT_EQ(cap.apply({effect(CaptureEffect::DragTo, c.travel, c.start)}), std::nullopt)
        << c.name << ": a drag does not answer for the axis";
    EXPECT_NEAR(cap.s().y, c.shown, 0.1) << c.name;
    EXPECT_TRUE(cap.s().phase.moved) << c.name;
  }
}

TEST(CaptureEffects, FlingsAreClampedAndMoveAgainstTheFinger) {
  struct Case {
    const char* name;
    float lift;
    bool horizontal;
    bool mirrored;
    float velocity;
  };
  // Speeds are cut to 8000 and the sign is turned, as the content moves against the finger. A
  // mirrored horizontal axis turns it once more, so 300 stays 300.
  for (const Case& c : {
           Case{"a fast upward lift", -20000.0f, false, false, 8000.0f},
           Case{"a fast downward lift", 20000.0f, false, false, -8000.0f},
           Case{"sideways", 300.0f, true, false, -300.0f},
           Case{"sideways, mirrored", 300.0f, true, true, 300.0f},
       }) {
    Capture cap;
    cap.s().x_reversed = c.mirrored;
    cap.apply({effect(CaptureEffect::Fling, c.lift, 0.0, c.horizontal)});
    const float v = c.horizontal ? std::get<ScrollFling>(cap.s().x_motion).velocity
                                 : std::get<ScrollPhase::Momentum>(cap.s().phase.motion).velocity;
    EXPECT_EQ(v, c.velocity) << c.name;
  }
  Capture stop;
  stop.s().x_motion = ScrollFling{120.0f};
  stop.apply({effect(CaptureEffect::Fling, 0.0f, 0.0, true)});
  EXPECT_TRUE(std::holds_alternative<ScrollIdle>(stop.s().x_motion))
      << "a sideways fling of 0 ends the momentum";
}

// Coasting decays inside the content; past an end a critically damped
// spring returns it and snaps once close and slow.
TEST(CaptureEffects, CoastsDecayAndSpringBackFromPastAnEnd) {
  Capture inside(500.0);
  inside.s().phase.motion = ScrollPhase::Momentum{1000.0f};
  EXPECT_EQ(inside.apply({effect(CaptureEffect::Coast, 0.1f, 1000.0)}), true);
  // The speed falls by exp(-2.002 t), and the distance is the integral of that. After 0.1 seconds
  // the factor is about 0.819, so the offset is near 590.6 and the speed near 818.6.
  const double e = std::exp(-2.002 * 0.1);
  EXPECT_NEAR(inside.s().y, 500.0 + (1 - e) * 1000.0 / 2.002, 1e-3);
  EXPECT_NEAR(std::get<ScrollPhase::Momentum>(inside.s().phase.motion).velocity, 1000.0 * e, 0.01);

  struct Case {
    const char* name;
    double y;
    float velocity;
    bool snaps;
  };
  // The step below is 0 seconds long, so the spring moves nothing and the snap rule alone decides.
  // Both cases are equally close to the end, and only the slower one snaps.
  for (const Case& c : {Case{"0.05 past the end at 0.5 points a second", 1000.05, 0.5f, true},
                        Case{"0.05 past the end at 2 points a second", 1000.05, 2.0f, false}}) {
    Capture past(c.y);
    past.s().phase.motion = ScrollPhase::Momentum{c.velocity};
    const std::optional<bool> live = past.apply({effect(CaptureEffect::Coast, 0.0f, 1000.0)});
    EXPECT_EQ(live, !c.snaps) << c.name;
    // Compared exactly, because a snap puts the offset on the maximum itself and not just near it.
    EXPECT_EQ(past.s().y == 1000.0, c.snaps) << c.name;
    EXPECT_EQ(past.s().phase.is<ScrollPhase::Idle>(), c.snaps) << c.name;
  }

  Capture pulled(-194.0);
  pulled.s().phase.motion = ScrollPhase::Momentum{0.0f};
  int frames = 0;
  // The loop ends when the coast no longer reports true. The limit of 120 frames, two seconds at
  // this step, keeps a spring that never settles from hanging the test.
  while (pulled.apply({effect(CaptureEffect::Coast, 1.0f / 60.0f, 1000.0)}) == true)
    ASSERT_LT(++frames, 120);
  EXPECT_EQ(pulled.s().y, 0.0) << "springs back to the start and rests there";
}

TEST(CaptureEffects, HoldingTheBoundsAnswersForTheAxis) {
  Capture cap(300.0);
  cap.s().phase.motion = ScrollPhase::Momentum{500.0f};
  // Stopping ends the momentum but gives no answer for the axis; holding the bounds does answer,
  // with false.
  EXPECT_EQ(cap.apply({effect(CaptureEffect::StopVertical, 0.0f, 0.0)}), std::nullopt);
  EXPECT_TRUE(cap.s().phase.is<ScrollPhase::Idle>());
  EXPECT_EQ(cap.apply({effect(CaptureEffect::HoldBounds, 0.0f, -4.0)}), false);
  EXPECT_EQ(cap.s().y_max, 0.0) << "a negative maximum holds as 0";
  // Built by hand because effect() always names kList, and this action needs a node that the table
  // does not hold.
  EXPECT_EQ(cap.apply({TouchAction{CaptureEffect::HoldBounds, 0, 0.0f, kList + 1, 10.0}}),
            std::nullopt)
      << "a node without a scroll state is skipped";
}

}  // namespace
}  // namespace tarn
