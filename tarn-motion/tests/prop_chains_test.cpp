#include "tarn-motion/store/prop_chains.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// A chain let go of whole, or emptied by takes from its head, leaves no
// count behind: its property reads as held by no one, and its entries
// serve the next chain.
TEST(PropChains, AChainLetGoOfLeavesNoPropertyHeld) {
  PropChains<int> chains;
  std::uint32_t a = kNone;
  for (PropId prop = 0; prop < 3; ++prop)
    a = chains.set(a, prop, 10 + prop);
  std::uint32_t b = chains.set(kNone, 1, 99);
  EXPECT_EQ(chains.set(a, 2, 22), a) << "a value set again keeps the head";
  ASSERT_NE(chains.find(a, 2), nullptr);
  EXPECT_EQ(*chains.find(a, 2), 22);

  chains.release(a);
  EXPECT_FALSE(chains.any_of_prop(0));
  EXPECT_FALSE(chains.any_of_prop(2));
  EXPECT_TRUE(chains.any_of_prop(1)) << "the other chain holds it";

  EXPECT_EQ(chains.take(b, 1), 99);
  EXPECT_EQ(b, kNone) << "the head taken, the chain is empty";
  EXPECT_FALSE(chains.any_of_prop(1));
  EXPECT_EQ(chains.take(b, 1), std::nullopt);

  std::uint32_t c = kNone;
  for (PropId prop = 0; prop < 4; ++prop)
    c = chains.set(c, prop, prop);
  EXPECT_LE(c, 3u) << "freed entries serve again";
}

}  // namespace
}  // namespace tarn
