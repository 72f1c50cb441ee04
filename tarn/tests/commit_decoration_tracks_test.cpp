/*
 * Checks when a changed paint colour gets a motion track in the scene. The first test calls
 * animate_paint_color on a bare Scene with one mounted owner and reads the result from the scene
 * and its store. The second commits the same keyed view twice through a runtime and looks at the
 * tracks of its gradient's two colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/decoration_tracks.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

constexpr Color kTrackRed{1, 0, 0, 1};
constexpr Color kTrackBlue{0, 0, 1, 1};
constexpr NodeId kOwner = 7;
constexpr PropId kProp = kGradientFirstColor;

// An empty optional is never near, so a colour the scene does not have fails the expectation
// instead of being dereferenced.
bool near_color(std::optional<Color> got, Color want) {
  return got && std::fabs(got->r - want.r) < 1e-4f && std::fabs(got->g - want.g) < 1e-4f &&
         std::fabs(got->b - want.b) < 1e-4f && std::fabs(got->a - want.a) < 1e-4f;
}

TEST(DecorationTracks, AColourStartsATrackOnlyFromAnOldValue) {
  enum class Want { NoTrack, SetToNew, MovesToNew };
  struct Case {
    const char* name;
    bool tracked;  // the owner already has a track at red
    std::optional<Color> old;
    bool instant;
    Want want;
  };
  // The new colour is kTrackBlue in every case, so an old value of blue means unchanged. In the
  // last case old and new are both blue while the track still stands at red: the instant change
  // has to bring the track itself to blue.
  const std::vector<Case> cases = {
      {"new, nothing to start from", false, std::nullopt, false, Want::NoTrack},
      {"new, instant", false, kTrackRed, true, Want::NoTrack},
      {"unchanged, no track", false, kTrackBlue, false, Want::NoTrack},
      {"changed", false, kTrackRed, false, Want::MovesToNew},
      {"tracked, changed", true, kTrackRed, false, Want::MovesToNew},
      {"tracked, instant", true, kTrackRed, true, Want::SetToNew},
      {"tracked, unchanged but instant", true, kTrackBlue, true, Want::SetToNew},
  };
  for (const Case& c : cases) {
    // A fresh scene for each case, so that no track carries over into the next.
    Scene scene;
    scene.mount(kOwner, MountDesc{}, false, 0.0f);
    if (c.tracked) scene.set_color(kOwner, kProp, ValueKind::Color, kTrackRed);
    animate_paint_color(scene, kOwner, kProp, c.old, kTrackBlue, 0.3f, 0.0f, c.instant);
    const bool moving = scene.store().is_moving(kOwner, kProp);
    switch (c.want) {
      case Want::NoTrack:
        EXPECT_FALSE(scene.store().has_track(kOwner, kProp)) << c.name;
        break;
      case Want::SetToNew:
        EXPECT_TRUE(near_color(scene.color(kOwner, kProp), kTrackBlue)) << c.name;
        EXPECT_FALSE(moving) << c.name;
        break;
      case Want::MovesToNew:
        EXPECT_TRUE(moving) << c.name;
        // Nothing advances the scene after the call, so a moving track still reads red here.
        EXPECT_TRUE(near_color(scene.color(kOwner, kProp), kTrackRed))
            << c.name << ": starts at the old one";
        break;
    }
  }
}

TEST(DecorationTracks, AGradientChangeSpringsFromTheOldColours) {
  auto rt = test::make_runtime(400, 300);
  Color top = kTrackRed;
  // The view captures top by reference, so assigning it below changes what the next build
  // declares.
  test::FnView view([&] {
    return El{}
        .key("panel")
        .width(Dimension::points(100))
        .height(Dimension::points(50))
        .vertical_gradient(top, kTrackBlue);
  });
  HandlerCx cx;
  rt->build_and_commit(view, cx, {});
  // The id is looked up once and used after the second commit too: the panel keeps its key and
  // place, and with them its id.
  std::uint64_t id = 0;
  for (const RetainedNode& n : rt->tree.nodes)
    if (n.key == "panel") id = n.node_id;
  EXPECT_FALSE(rt->motion.scene.store().has_track(id, kGradientFirstColor)) << "drawn as it is";

  // The first colour goes from red to blue while the second is blue in both builds, so only the
  // first may move.
  top = kTrackBlue;
  rt->build_and_commit(view, cx, {});
  EXPECT_TRUE(rt->motion.scene.store().is_moving(id, kGradientFirstColor));
  EXPECT_FALSE(rt->motion.scene.store().has_track(id, kGradientSecondColor)) << "unchanged";
}

}  // namespace
}  // namespace tarn
