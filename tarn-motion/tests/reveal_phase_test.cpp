/*
 * Checks how a phase schedules newly revealed words and how far each one shows at a given time. A
 * phase is driven by stepping it with an update, a shift or a finish. Each step changes the
 * pending words, the revealed length or both in place, and later steps and `reveal_factor` read
 * what it left, so the order of steps within a test matters. Offsets count bytes of the text, and
 * times are plain numbers handed in, so each expected start can be worked out by hand.
 */
#include "tarn-motion/reveal_phase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

using reveal_command::Finish;
using reveal_command::Shift;
using reveal_command::Update;

// A phase with no pending words gives an empty list, so a case such as "nothing new" compares
// without asking first whether `words` is set.
std::vector<std::uint32_t> offsets(const RevealPhase& p) {
  std::vector<std::uint32_t> out;
  if (p.words)
    for (const RevealWord& w : *p.words)
      out.push_back(w.offset);
  return out;
}

Update update(std::string_view text, double now, RevealMode mode = RevealMode::Continue) {
  return Update{.text = text,
                .fade = 0.2f,
                .mode = mode,
                .instant = false,
                .now = now,
                .clock = std::nullopt};
}

// The first step marks `before` as revealed, so the second schedules just what lies past it. In
// the case with wide spaces the no-break space takes two bytes and the ideographic one three,
// which puts b at 3 and c at 7.
TEST(RevealPhase, WordStartsAfterWhiteSpace) {
  struct Case {
    const char* what;
    std::string before;  // revealed first, with the words dropped
    std::string text;
    std::vector<std::uint32_t> starts;
  } cases[] = {
      {"one space, then two", "", "one two  six", {0, 4, 9}},
      {"growth continuing a word starts a word", "one tw", "one two", {6}},
      {"growth after white space starts past it", "one", "one  two", {5}},
      {"no-break space and ideographic space", "", "a\u00a0b\u3000c", {0, 3, 7}},
      {"nothing new", "one", "one", {}},
  };
  for (const Case& c : cases) {
    RevealPhase p;
    reveal_phase_step(p, update(c.before, 1.0, RevealMode::Nothing));
    reveal_phase_step(p, update(c.text, 1.0));
    EXPECT_EQ(offsets(p), c.starts) << c.what;
    EXPECT_EQ(p.revealed, c.text.size()) << c.what;
  }
}

TEST(RevealPhase, StaggerShrinksWithTheBacklog) {
  std::string many;
  for (int i = 0; i < 30; ++i)
    many += "w ";
  // The step is 0.02 less 0.0145 times backlog / 24, with the backlog capped at 24: two words give
  // about 0.0188, the thirty of `many` give 0.0055.
  struct Case {
    const char* what;
    std::string text;
    bool instant;
    double step;
  } cases[] = {
      {"two words: a backlog of two", "a b", false, 0.02 - 0.0145 * 2 / 24},
      {"a backlog of 24 or more: the shortest", many, false, 0.0055},
      {"instant: one start for all", "a b", true, 0.0},
  };
  for (const Case& c : cases) {
    RevealPhase p;
    Update u = update(c.text, 1.0);
    u.instant = c.instant;
    reveal_phase_step(p, u);
    ASSERT_TRUE(p.words) << c.what;
    EXPECT_DOUBLE_EQ((*p.words)[0].start, 1.0) << c.what;
    EXPECT_NEAR((*p.words)[1].start - (*p.words)[0].start, c.step, 1e-12) << c.what;
  }
}

TEST(RevealPhase, ModesFadeFinishAndShift) {
  RevealPhase p;
  reveal_phase_step(p, update("one two", 1.0));
  reveal_phase_step(p, update("one two three", 1.0));
  EXPECT_EQ(offsets(p), (std::vector<std::uint32_t>{0, 4, 8})) << "continue keeps the pending";
  // Two words put the last start at about 1.0188; the third word takes that same start, not the
  // 1.0 of its own update.
  EXPECT_DOUBLE_EQ((*p.words)[2].start, (*p.words)[1].start) << "the next word follows the last";

  reveal_phase_step(p, update("new", 2.0, RevealMode::Restart));
  EXPECT_EQ(offsets(p), (std::vector<std::uint32_t>{0})) << "restart drops the pending";

  reveal_phase_step(p, update("new text", 2.0, RevealMode::Nothing));
  EXPECT_FALSE(p.words) << "any other mode reveals nothing";
  EXPECT_EQ(p.revealed, 8u);

  reveal_phase_step(p, update("new", 3.0, RevealMode::Restart));
  Update still = update("new more", 3.0);
  still.fade = 0.0f;
  reveal_phase_step(p, still);
  EXPECT_EQ(offsets(p), (std::vector<std::uint32_t>{0})) << "no fade schedules nothing new";

  reveal_phase_step(p, Shift{0.5});
  EXPECT_DOUBLE_EQ((*p.words)[0].start, 3.5);
  // The finish measures from the last start with this fade: 3.5 + 0.2 is 3.7, so 3.6 keeps the
  // word and 3.71 drops it.
  p.fade = 0.2f;
  reveal_phase_step(p, Finish{3.6});
  EXPECT_TRUE(p.words) << "the last word started less than a fade ago";
  reveal_phase_step(p, Finish{3.71});
  EXPECT_FALSE(p.words);
}

TEST(RevealPhase, AGivenClockWakesAtTheLastWord) {
  RevealPhase p;
  Update u = update("a b", 1.0);
  u.clock = 1.1;
  // Two new words and 18 stagger steps of waiting: a backlog of 20; the
  // first word starts one stagger after the clock.
  const double waiting = 0.02 - 0.0145 * 20 / 24;
  EXPECT_NEAR(*reveal_phase_step(p, u), 1.1 + 2 * waiting, 1e-12);
  u.clock = 5.0;  // outside [now, now + fade]: now
  // A fresh phase, since the words pending in `p` would add to the backlog.
  RevealPhase q;
  EXPECT_NEAR(*reveal_phase_step(q, u), 1.0 + (0.02 - 0.0145 * 2 / 24), 1e-12);
  EXPECT_EQ(reveal_phase_step(q, update("a b c", 1.0)), std::nullopt);
}

// An offset belongs to the last word that starts at or before it: 25 counts from the word at 20,
// whose start of 2.0 is still ahead at 1.3, while 3 precedes both words and is whole.
TEST(RevealFactor, EaseOutAndStepFill) {
  RevealPhase fade{std::vector<RevealWord>{{10, 1.0}, {20, 2.0}}, 0, 0.3f};
  RevealPhase step{std::vector<RevealWord>{{10, 1.0}}, 0, 0.0f};
  struct Case {
    const char* what;
    const RevealPhase& phase;
    std::uint64_t offset;
    double now;
    float expected;
  } cases[] = {
      {"before the first word: whole", fade, 3, 0.0, 1.0f},
      {"half way: 1 - (1 - 0.5)^3", fade, 12, 1.15, 0.875f},
      {"at its start: hidden", fade, 10, 1.0, 0.0f},
      {"after its fade: whole", fade, 15, 1.3, 1.0f},
      {"the later word counts from its own start", fade, 25, 1.3, 0.0f},
      {"no fade: hidden before its start", step, 12, 0.99, 0.0f},
      {"no fade: whole from its start", step, 12, 1.0, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(reveal_factor(c.phase, c.offset, c.now), c.expected, 1e-5f) << c.what;
  EXPECT_EQ(reveal_factor(RevealPhase{}, 50, 0.0), 1.0f);
}

}  // namespace
}  // namespace tarn
