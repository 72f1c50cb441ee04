/*
 * Updates the pairing on each press: composing presses set up swallowing, while other non-repeat
 * presses end it and record a new target.
 */
#include "tarn/runtime/input/key_up_pairing.h"

#include <limits>

namespace tarn {
namespace {

std::uint32_t saturating_inc(std::uint32_t n) {
  return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

}  // namespace

void KeyUpPairing::note_down(bool composing, bool repeat,
                             const std::optional<std::string>& focused) {
  if (composing) {
    // The input method takes these keys: their key-ups are swallowed.
    if (!repeat) {
      suppression_count =
          suppression == Suppression::SwallowCounting ? saturating_inc(suppression_count) : 1;
      suppression = Suppression::SwallowCounting;
    } else if (suppression != Suppression::SwallowCounting) {
      suppression = Suppression::SwallowNext;
    }
    return;
  }
  if (repeat) return;
  suppression = Suppression::Deliver;
  // A second press before any release raises expected from 1 to 2; once taken is set, counting
  // restarts at 1.
  expected = taken ? 1 : saturating_inc(expected);
  taken = false;
  target = focused;
}

}  // namespace tarn
