#include "tarn-motion/scene/resting_colours.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace tarn {
namespace {

RestingColours::Colour colour(float v, ValueKind kind = ValueKind::Color) {
  return {.lanes = {v, v / 2, v / 4, 1}, .kind = kind, .shown = Color{v, v, v, 1}};
}

bool same(const RestingColours::Colour* found, const RestingColours::Colour& want) {
  return found != nullptr && found->kind == want.kind && found->lanes == want.lanes &&
         std::bit_cast<std::array<std::uint32_t, 4>>(found->shown) ==
             std::bit_cast<std::array<std::uint32_t, 4>>(want.shown);
}

constexpr PropId kFill = 64;
constexpr PropId kText = 65;

// Many node channels resting on one colour share its entry, and each
// still reads its own colour back, whatever the others hold, take or let
// go of since.
TEST(RestingColours, NodesShowingOneColourShareItsEntry) {
  struct Case {
    const char* what;
    // The colour (by value) each of slots 0..3 holds on `kFill`, in turn;
    // 0 holds none.
    std::vector<float> held;
    std::size_t kept;
  };
  const Case cases[] = {
      {"one colour on every node", {0.5f, 0.5f, 0.5f, 0.5f}, 1},
      {"two colours in turn", {0.5f, 0.25f, 0.5f, 0.25f}, 2},
      {"zeros of either sign apart", {0.0f, -0.0f, 0.0f, -0.0f}, 2},
      {"a colour per node", {0.1f, 0.2f, 0.3f, 0.4f}, 4},
  };
  for (const Case& c : cases) {
    RestingColours colours;
    for (std::uint32_t slot = 0; slot < c.held.size(); ++slot)
      colours.hold(slot, kFill, colour(c.held[slot]));
    EXPECT_EQ(colours.kept(), c.kept) << c.what;
    for (std::uint32_t slot = 0; slot < c.held.size(); ++slot)
      EXPECT_TRUE(same(colours.find(slot, kFill), colour(c.held[slot]))) << c.what << " " << slot;
    EXPECT_EQ(colours.find(0, kText), nullptr) << c.what;
  }
}

// An entry lives while some node channel rests on it: a hold written
// over, a take and a slot let go of each give up one, and the colour
// freed serves the next one kept.
TEST(RestingColours, AColourLetGoOfByItsLastNodeIsFreed) {
  RestingColours colours;
  colours.hold(0, kFill, colour(0.5f));
  colours.hold(1, kFill, colour(0.5f));
  colours.hold(1, kText, colour(0.5f, ValueKind::Fraction));
  EXPECT_EQ(colours.kept(), 2u) << "another kind is another colour";

  colours.hold(0, kFill, colour(0.5f));
  EXPECT_EQ(colours.kept(), 2u) << "the same colour held again keeps its entry";
  colours.hold(0, kFill, colour(0.75f));
  EXPECT_EQ(colours.kept(), 3u);
  EXPECT_TRUE(same(colours.find(1, kFill), colour(0.5f))) << "slot 1 still rests on it";

  const std::optional<RestingColours::Colour> taken = colours.take(1, kFill);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(same(&*taken, colour(0.5f)));
  EXPECT_EQ(colours.find(1, kFill), nullptr);
  EXPECT_EQ(colours.kept(), 2u) << "its last holder took it";

  colours.release_slot(1);
  EXPECT_EQ(colours.find(1, kText), nullptr);
  EXPECT_EQ(colours.kept(), 1u);
  EXPECT_FALSE(colours.any_of_prop(kText));

  colours.hold(2, kFill, colour(0.5f));
  colours.hold(3, kFill, colour(0.75f));
  EXPECT_EQ(colours.kept(), 2u) << "0.75 is shared, 0.5 kept again in a freed entry";
  EXPECT_TRUE(same(colours.find(0, kFill), colour(0.75f)));
  EXPECT_TRUE(same(colours.find(2, kFill), colour(0.5f)));
  EXPECT_TRUE(same(colours.find(3, kFill), colour(0.75f)));
}

}  // namespace
}  // namespace tarn
