/*
 * Steps a node's text reveal through two texts and reads back the words still fading. The first
 * text sets what was revealed before, and the second decides whether the new tail, the whole text
 * or nothing fades in.
 */
#include "tarn/runtime/motion/text_reveal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn-motion/looping.h"
#include "tarn-motion/store/store.h"

namespace tarn {
namespace {

// A reveal without words gives an empty list; an id that was never stepped makes the lookup throw.
std::vector<std::uint32_t> word_offsets(const LoopRegistry& loops, NodeId id) {
  std::vector<std::uint32_t> out;
  const RevealPhase& p = loops.reveals.at(id);
  if (p.words)
    for (const RevealWord& w : *p.words)
      out.push_back(w.offset);
  return out;
}

TEST(StepReveal, TheModeFollowsTheTextAndTheFlags) {
  // In the split character row the old end, 1, falls between the two bytes of one character, so
  // the words start over at 0 and 4.
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    RevealFlags flags;
    std::vector<std::uint32_t> words;
  } cases[] = {
      {"grown at its end: the new words", "one", "one two", {}, {4}},
      {"shortened: again from the start", "one two", "one", {}, {0}},
      {"the old end inside a character: again from the start", "a\xc3", "a\xc3\xa9 b", {}, {0, 4}},
      {"asked to restart", "one", "one two", {.restart = true, .show = false}, {0, 4}},
      {"shown at once", "one", "one two", {.restart = false, .show = true}, {}},
  };
  for (const Case& c : cases) {
    LoopRegistry loops;
    MotionStore store;
    // Showing the first text at once leaves no words of its own to mix with those of the second
    // step.
    step_reveal(loops, 7, c.before, 0.2f, {.restart = false, .show = true}, store);
    step_reveal(loops, 7, c.after, 0.2f, c.flags, store);
    EXPECT_EQ(word_offsets(loops, 7), c.words) << c.what;
    EXPECT_EQ(loops.reveals.at(7).revealed, c.after.size()) << c.what;
  }
}

TEST(RevealsLive, WhileAWordFadesOnAMovingClock) {
  LoopRegistry loops;
  MotionStore store;
  step_reveal(loops, 7, "", 0.2f, {}, store);
  step_reveal(loops, 7, "one two", 0.2f, {}, store);
  EXPECT_TRUE(reveals_live(loops, store));
  store.set_owner_rate(7, 0.0f);
  EXPECT_FALSE(reveals_live(loops, store)) << "a stopped clock reveals nothing more";
  // The rate has to be restored before the clock moves 0.25, past the 0.2 given to the reveal.
  store.set_owner_rate(7, 1.0f);
  store.advance_time(0.25);
  EXPECT_FALSE(reveals_live(loops, store));
  EXPECT_FALSE(loops.reveals.at(7).words) << "the finished reveal dropped its words";
}

}  // namespace
}  // namespace tarn
