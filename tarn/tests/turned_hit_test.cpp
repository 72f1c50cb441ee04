/*
 * Checks that hit testing and pointer presses follow an element's drawn rotation rather than its
 * layout box. A window fixture lays out a card with a chip inside and turns the card in the motion
 * scene; one test then queries the topmost element at chosen points, the other sends presses and
 * reads the order in which handlers ran.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

struct Presses {
  std::vector<std::string> pressed;
};

constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Color kInk{0.1f, 0.2f, 0.3f, 1.0f};

// A 100 × 60 card at (100, 100) with a 40 × 20 chip in its top left
// corner, both pressable; the card turns a quarter about its centre
// (150, 130), so it covers (120, 80)–(180, 180) and the chip (160, 80)–
// (180, 120).
struct TurnedCard : test::ClockedWindow<Presses> {
  TurnedCard() {
    hooks.on_view = [] {
      return El{}.child(
          El{}.key("card")
              .width(Dimension::points(100))
              .height(Dimension::points(60))
              .background(kGrey)
              .absolute_at(100, 100)
              .on_press([](Presses& s) { s.pressed.emplace_back("card"); })
              .child(El{}.key("chip")
                         .width(Dimension::points(40))
                         .height(Dimension::points(20))
                         .background(kInk)
                         .on_press([](Presses& s) { s.pressed.emplace_back("chip"); })));
    };
    // The first show puts the card in the tree; its node id, which the rotation is set on, cannot
    // be read before that.
    show();
    rt->motion.scene.set_scalar(node("card")->node_id, prop::kRotation, ValueKind::Turn,
                                std::numbers::pi_v<float> / 2);
    frame();
  }

  // Gives the key of the topmost hittable node, or nullopt where the point meets none.
  [[nodiscard]] std::optional<std::string> top_at(Point p) const {
    const std::optional<std::uint32_t> at = topmost_hittable_at(hit_records(*rt), p);
    if (!at) return std::nullopt;
    return rt->tree.nodes[*at].key;
  }
};

TEST(TurnedHitTesting, APointGoesBackThroughTheTurn) {
  struct Case {
    const char* name;
    Point p;
    std::optional<std::string> top;
  };
  // Undoing the quarter turn maps an offset (x, y) from the centre to (y, -x). So (170, 100),
  // offset (20, -30), goes back to (120, 110), inside the unturned chip; (110, 130) goes back to
  // (150, 170), below the card's edge at 160.
  const std::vector<Case> cases = {
      {"above the unturned card, inside the turned one", {150, 90}, "card"},
      {"inside the unturned card, beside the turned one", {110, 130}, std::nullopt},
      {"the chip where the turn carried it", {170, 100}, "chip"},
      {"the card where the chip lay before the turn", {125, 110}, "card"},
      {"the card's turned centre", {150, 130}, "card"},
  };
  const TurnedCard w;
  for (const Case& c : cases)
    EXPECT_EQ(w.top_at(c.p), c.top) << c.name;
}

TEST(TurnedHitTesting, APressOnATurnedElementReachesIt) {
  TurnedCard w;
  for (const Point p : {Point{170, 100}, Point{150, 170}}) {
    host_pointer_press(*w.rt, p, w.script.now);
    host_pointer_release(*w.rt, p, w.script.now);
    w.frame();
  }
  // The exact list also shows that a press on the chip does not run the card's handler as well.
  EXPECT_EQ(w.state.pressed, (std::vector<std::string>{"chip", "card"}));
}

}  // namespace
}  // namespace tarn
