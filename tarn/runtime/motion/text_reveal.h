#pragma once

// The loop registry's text reveals: the commit steps an element's reveal
// when its text may have grown, and the frame asks whether any reveal
// still needs frames.

#include <cstdint>
#include <string_view>

#include "tarn-motion/ids.h"

namespace tarn {

class LoopRegistry;
class MotionStore;

struct RevealFlags {
  bool restart = false;  // reveal the whole text again
  bool show = false;     // show the text at once (an instant commit, reduced motion)
};

// Brings `owner`'s reveal up to its text: the words that are new since the
// last step are scheduled from the owner's clock time, `fade` seconds each.
// A text that no longer extends what was revealed (it was edited inside)
// reveals again from its start.
void step_reveal(LoopRegistry& loops, NodeId owner, std::string_view text, float fade,
                 RevealFlags flags, const MotionStore& store);

// Drops the reveals that have finished; true while one still runs on a
// clock that moves.
[[nodiscard]] bool reveals_live(LoopRegistry& loops, const MotionStore& store);

}  // namespace tarn
