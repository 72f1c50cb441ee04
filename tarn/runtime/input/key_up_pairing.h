#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

// Pairs key releases with the press they end, so that a key-up reaches the
// element that had focus when its key went down, and swallows the key-ups
// of keys an input method used.
struct KeyUpPairing {
  enum class Suppression : std::uint8_t { Deliver = 0, SwallowNext = 1, SwallowCounting = 2 };

  // The focused element when the key went down; none without one.
  std::optional<std::string> target;
  // Every key-up of that press was delivered: later ones find no target.
  bool taken = false;
  std::uint32_t expected = 0;
  Suppression suppression = Suppression::Deliver;
  std::uint32_t suppression_count = 0;

  // A key press that is not a modifier key: `composing` while an input
  // method composes, `focused` the focused element's path.
  void note_down(bool composing, bool repeat, const std::optional<std::string>& focused);
};

}  // namespace tarn
