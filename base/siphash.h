#pragma once

// SipHash-1-3 (Aumasson and Bernstein, "SipHash: a fast short-input PRF",
// with one compression and three finalisation rounds): the keyed hash of
// hash tables that must not be steered by their keys.

#include <cstdint>
#include <span>

namespace base {

struct SipKey {
  uint64_t k0 = 0, k1 = 0;
};

[[nodiscard]] uint64_t sip_hash_1_3(const SipKey& key, std::span<const uint8_t> bytes);

}  // namespace base
