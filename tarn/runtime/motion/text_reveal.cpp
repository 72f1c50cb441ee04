/*
 * Keeps one reveal phase per owner in the loop registry and moves it on in two ways. A commit
 * steps it with the current text, choosing to show, continue or restart; the frame sends a finish
 * step with the owner's time and learns whether frames are still needed.
 */
#include "tarn/runtime/motion/text_reveal.h"

#include "tarn-motion/looping.h"
#include "tarn-motion/reveal_phase.h"
#include "tarn-motion/store/store.h"

namespace tarn {
namespace {

bool continuation_byte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

RevealMode mode_of(const RevealPhase& phase, std::string_view text, RevealFlags flags) {
  if (flags.show) return RevealMode::Nothing;
  if (flags.restart || phase.revealed > text.size()) return RevealMode::Restart;
  const auto at = static_cast<std::size_t>(phase.revealed);
  // For a two-byte character, C3 A9, a revealed count of 1 lands on A9, inside it, so the reveal
  // restarts.
  const bool on_boundary =
      at == text.size() || !continuation_byte(static_cast<unsigned char>(text[at]));
  return on_boundary ? RevealMode::Continue : RevealMode::Restart;
}

}  // namespace

void step_reveal(LoopRegistry& loops, NodeId owner, std::string_view text, float fade,
                 RevealFlags flags, const MotionStore& store) {
  RevealPhase& phase = loops.reveals[owner];
  const reveal_command::Update update{.text = text,
                                      .fade = fade,
                                      .mode = mode_of(phase, text, flags),
                                      .instant = false,
                                      .now = store.owner_time(owner),
                                      .clock = std::nullopt};
  reveal_phase_step(phase, update);
}

bool reveals_live(LoopRegistry& loops, const MotionStore& store) {
  bool live = false;
  for (auto& [owner, phase] : loops.reveals) {
    // Every phase gets its finish step, so the loop does not stop at the first live one; an owner
    // at rate 0 asks for no frames.
    reveal_phase_step(phase, reveal_command::Finish{store.owner_time(owner)});
    if (phase.words && store.owner_rate(owner) > 0.0f) live = true;
  }
  return live;
}

}  // namespace tarn
