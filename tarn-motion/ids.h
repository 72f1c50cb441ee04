#pragma once

#include <cstdint>
#include <string>

namespace tarn {

// The runtime's identity of an element taking part in motion.
using NodeId = std::uint64_t;
// An animatable property of an owner; ids below 12 are the scene's channels.
using PropId = std::uint16_t;

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr int kMaxLanes = 16;

std::string node_debug(NodeId id);
std::string prop_debug(PropId prop);

// A track index with the epoch of the motion it names; stale handles read as
// absent.
struct TrackHandle {
  std::uint32_t track = kNone;
  std::uint32_t epoch = 0;
  friend bool operator==(const TrackHandle&, const TrackHandle&) = default;
};

}  // namespace tarn
