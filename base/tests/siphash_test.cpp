#include "base/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// The reference inputs of the SipHash paper: key 00 01 .. 0f, message
// 00 01 .. (n − 1); the 1-3 values are those of Rust's SipHasher13.
TEST(SipHash, OneThreeReferenceVectors) {
  const base::SipKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  std::array<uint8_t, 16> message;
  for (size_t i = 0; i < message.size(); ++i)
    message[i] = static_cast<uint8_t>(i);
  struct Case {
    size_t length;
    uint64_t hash;
  };
  for (const Case& c : {Case{0, 0xabac0158050fc4dcull}, Case{1, 0xc9f49bf37d57ca93ull},
                        Case{7, 0xd3927d989bb11140ull}, Case{8, 0x369095118d299a8eull},
                        Case{9, 0x25a48eb36c063de4ull}, Case{15, 0xd320d86d2a519956ull},
                        Case{16, 0xcc4fdd1a7d908b66ull}}) {
    EXPECT_EQ(base::sip_hash_1_3(key, std::span(message).first(c.length)), c.hash) << c.length;
  }
}

}  // namespace
