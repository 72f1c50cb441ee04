/*
 * Pins the hash formulas, mostly at compile time, so a change in the mixing steps stops the build.
 */
#include "base/fx_hash.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(FxHash, KeepsTheValuesOfTheTablesThatUseIt) {
  // One word hashes to word * multiplier; each further word rotates first.
  static_assert(fx_hash(std::uint64_t{1}) == kFxMultiplier);
  static_assert(fx_hash(std::uint64_t{0}) == 0);
  constexpr std::uint64_t a = 0x1234, b = 0xABCD;
  static_assert(fx_hash(a, b) == (std::rotl(a * kFxMultiplier, 5) ^ b) * kFxMultiplier);
  EXPECT_EQ(FxIdHash{}(7), static_cast<std::size_t>(7 * kFxMultiplier));
  // The first word is multiplied and rotated before the second is mixed in, so swapping them
  // changes the result.
  EXPECT_NE(fx_hash(a, b), fx_hash(b, a));
}

TEST(FxHash, NodeIdsMultiplyThenRotate) {
  static_assert(node_id_hash(0) == 0);
  // Hashing 1 leaves the bare multiplier, which isolates the rotation.
  static_assert(node_id_hash(1) == std::rotl(kNodeIdMultiplier, 26));
  EXPECT_EQ(NodeIdHash{}(3), static_cast<std::size_t>(std::rotl(3 * kNodeIdMultiplier, 26)));
}

}  // namespace
}  // namespace base
