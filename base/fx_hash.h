#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace base {

// The Fx hash: rotate, mix one word in, multiply. Fast and good enough for
// tables keyed by ids and small tuples that no outsider chooses.
inline constexpr std::uint64_t kFxMultiplier = 0x517cc1b727220a95;

constexpr std::uint64_t fx_add(std::uint64_t hash, std::uint64_t word) {
  return (std::rotl(hash, 5) ^ word) * kFxMultiplier;
}

template <class... Words>
constexpr std::uint64_t fx_hash(Words... words) {
  std::uint64_t hash = 0;
  ((hash = fx_add(hash, static_cast<std::uint64_t>(words))), ...);
  return hash;
}

// The hasher of unordered tables keyed by a 64-bit id.
struct FxIdHash {
  std::size_t operator()(std::uint64_t id) const { return static_cast<std::size_t>(fx_hash(id)); }
};

// The hash of node side tables: multiply, then rotate the well-mixed high
// bits down.
inline constexpr std::uint64_t kNodeIdMultiplier = 0xf1357aea2e62a9c5;

constexpr std::uint64_t node_id_hash(std::uint64_t id) {
  return std::rotl(id * kNodeIdMultiplier, 26);
}

struct NodeIdHash {
  std::size_t operator()(std::uint64_t id) const {
    return static_cast<std::size_t>(node_id_hash(id));
  }
};

}  // namespace base
