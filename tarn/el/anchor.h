#pragma once

#include <cstdint>
#include <string>

namespace tarn {

enum class AnchorSide : std::uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

// How an anchored element lines up with its anchor across the side it sits
// on: by the near edges (left or top), the centres, or the far edges.
enum class AnchorAlign : std::uint8_t { Start = 0, Center = 1, End = 2 };

// An element placed next to another one (a pop-up, a menu, a tip). The
// anchor's key also keeps the element painted with its anchor when that is
// raised.
struct AnchorSpec {
  std::string key;  // the key of the element it is anchored to
  AnchorSide side = AnchorSide::Bottom;
  std::uint8_t align = 0;  // an `AnchorAlign`
  float gap = 0.0f;        // points
  // 1: the element is limited to the larger side when it fits on neither.
  std::uint8_t setting = 0;
  // The element keeps its own size whatever its anchor chain is scaled by.
  bool unscaled = false;
  // The placed position is rounded to whole points.
  bool snap = false;

  friend bool operator==(const AnchorSpec&, const AnchorSpec&) = default;
};

}  // namespace tarn
