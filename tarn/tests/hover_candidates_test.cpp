#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

constexpr Color kShade{0.0f, 0.0f, 0.0f, 0.25f};

El shaded(const char* key, float y) {
  return El{}
      .key(key)
      .absolute_at(0, y)
      .width(Dimension::points(100))
      .height(Dimension::points(40))
      .hover_fill(kShade)
      .on_press([](int&) {});
}

// A box 40 high that clips two shaded buttons: the second lies wholly
// below the clip.
struct ClippedColumn {
  ClippedColumn() {
    w.hooks.on_view = [] {
      return El{}.key("root").child(El{}.key("box")
                                        .width(Dimension::points(100))
                                        .height(Dimension::points(40))
                                        .clip()
                                        .child(shaded("seen", 0))
                                        .child(shaded("cut", 60)));
    };
    w.show();
  }
  [[nodiscard]] std::uint64_t id(const char* key) const { return w.node(key)->node_id; }
  test::ClockedWindow<int> w;
};

// A move between two frames tests only the hover-styled elements the last
// frame left where the pointer can reach them, so its cost follows what is
// on screen: the button clipped out of view is not among them.
TEST(HoverCandidates, AMoveTestsOnlyWhatThePointerCanReach) {
  ClippedColumn c;
  EXPECT_EQ(c.w.rt->pointer.state.hover_candidates, std::vector<std::uint64_t>{c.id("seen")});
}

// The cheaper test still finds a move that changes the hover: onto the
// button in view, and off it again, each asks for a frame.
TEST(HoverCandidates, AMoveOnOrOffTheButtonInViewAsksForAFrame) {
  ClippedColumn c;
  Runtime& rt = *c.w.rt;
  struct Step {
    Point at;
    bool due;
  };
  const Step steps[] = {{{50, 20}, true}, {{50, 30}, false}, {{300, 300}, true}};
  double now = rt.motion.clock;
  for (const Step& s : steps) {
    now += 0.01;
    host_pointer_move(rt, s.at, now);
    EXPECT_EQ(rt.pointer.state.hover_styling_due, s.due) << s.at.x << ", " << s.at.y;
    c.w.frame();
  }
}

}  // namespace
}  // namespace tarn
