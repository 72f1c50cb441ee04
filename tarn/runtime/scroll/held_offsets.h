#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

struct SpringFollower;

// The offset a row keeps while its height animates, so that the rows around
// it do not jump.
struct HeldOffset {
  enum class Mode : std::uint8_t { Tracking = 0, Spring = 1 };

  Mode mode = Mode::Tracking;
  float offset = 0.0f;
  float velocity = 0.0f;
  float reference = 0.0f;
  std::uint64_t owner = 0;
};

struct HeldOffsets {
  // The step of the held offsets' springs.
  static constexpr float kStep = 1.0f / 240.0f;

  // Advances the owner's entries over `steps` steps of 1/240 s and then
  // `remainder`; true while an entry of the owner remains.
  bool advance(std::uint64_t owner, const SpringFollower& follower, float spring_duration,
               float spring_bounce, std::uint32_t steps, float remainder);

  std::vector<HeldOffset> entries;
};

struct StickyAncestor {
  bool found = false;
  std::uint32_t index = 0;
};

struct ScrollAnchor;
struct RetainedNode;

// The stuck sticky header above `from` that holds the view, walking up to
// `stop` or the root.
[[nodiscard]] StickyAncestor stuck_sticky_ancestor(const std::vector<float>& sticky_offsets,
                                                   const std::vector<ScrollAnchor>& anchors,
                                                   const std::vector<RetainedNode>& nodes,
                                                   bool enabled, std::uint32_t from,
                                                   std::uint32_t stop);

}  // namespace tarn
