/*
 * Draws 64 ids from os::uuid_v4, checks the form of each and uses a set to show that no two are
 * equal.
 */
#include "platform/os/random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The 8-4-4-4-12 lower-case form with version 4 and the RFC 4122 variant.
bool is_uuid_v4(const std::string& id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    char c = id[i];
    // One comparison covers both mistakes: a dash out of place, and another character at 8, 13, 18
    // or 23 where a dash belongs.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return id[14] == '4' && std::string("89ab").find(id[19]) != std::string::npos;
}

TEST(Uuid, HasTheVersion4FormAndDiffersEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    std::string id = os::uuid_v4();
    EXPECT_TRUE(is_uuid_v4(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
