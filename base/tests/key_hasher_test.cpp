#include "base/key_hasher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace base {
namespace {

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(KeyHasher, PublishedVectors) {
  EXPECT_EQ(bytes_digest(bytes_of("abc")), 0xe7cfbde76661213full);
  KeyHasher h;
  h.write_str("abc");
  EXPECT_EQ(h.finish(), 0x24da88ebcbd06184ull);
}

TEST(KeyHasher, DigestPathsByLength) {
  // 16 bytes take one pair of reads, 17 a block and the overlapping tail;
  // every length from 0 to 40 gives a distinct digest.
  std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  std::set<uint64_t> seen;
  for (size_t n = 0; n <= text.size(); ++n)
    seen.insert(bytes_digest(bytes_of(std::string_view(text).substr(0, n))));
  EXPECT_EQ(seen.size(), text.size() + 1);
}

}  // namespace
}  // namespace base
