/*
 * Steps the hover delay machine by hand: events go through hover_delay_step with a list of entries
 * and a path, and the outcomes are compared. An outcome is empty when there is nothing to do;
 * otherwise it says whether to show or hide, with a due time if that has to wait. The entries hold
 * the state between steps, so the order of events decides each result.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/interaction/hover_delay.h"

namespace tarn {
namespace {

using hover_delay::Update;

// The first flag says the pointer is over the element, the second that showing is allowed. The
// delays default to 0.2 s in and 0.3 s out.
Update over(double now, float in = 0.2f, float out = 0.3f) {
  return Update{true, true, in, out, now};
}
Update away(double now, float in = 0.2f, float out = 0.3f) {
  return Update{false, true, in, out, now};
}

// A due time as the machine computes it: the 32-bit delay added to the
// 64-bit clock.
double due(double now, float delay) {
  // 0.2f widened to double is not the double 0.2, so an expected time written as 1.2 would fail
  // the exact comparison.
  return now + static_cast<double>(delay);
}

// No due time means the change takes effect at once.
HoverDelayChange shown() {
  return HoverDelayChange{std::nullopt, true};
}
HoverDelayChange hidden() {
  return HoverDelayChange{std::nullopt, false};
}

TEST(HoverDelay, SequencesOfOneElement) {
  struct Case {
    const char* name;
    std::vector<HoverDelayEvent> events;
    std::vector<HoverDelayOutcome> outcomes;
  };
  const HoverDelayOutcome none = std::nullopt;
  // In the grace rows the pointer leaves at 2.0, so hiding is due at 2.3. Coming back at 2.1
  // cancels that and the event at 2.5 does nothing; without a return, the event at 2.35 hides, and
  // a new hover at 2.4 waits its full delay again.
  const Case cases[] = {
      {"no delay in shows at once", {over(1.0, 0.0f)}, {shown()}},
      {"a delay in waits for its due time",
       {over(1.0), hover_delay::Due{1.1}, hover_delay::Due{due(1.0, 0.2f)}},
       {HoverDelayChange{due(1.0, 0.2f), true}, none, shown()}},
      {"leaving before the delay ends hides nothing",
       {over(1.0), away(1.1), hover_delay::Due{5.0}},
       {HoverDelayChange{due(1.0, 0.2f), true}, none, none}},
      {"coming back within the grace time keeps it shown",
       {over(1.0, 0.0f), away(2.0), over(2.1), hover_delay::Due{2.5}},
       {shown(), HoverDelayChange{due(2.0, 0.3f), false}, none, none}},
      {"after the grace time a new delay in starts",
       {over(1.0, 0.0f), away(2.0), hover_delay::Due{2.35}, over(2.4)},
       {shown(), HoverDelayChange{due(2.0, 0.3f), false}, hidden(),
        HoverDelayChange{due(2.4, 0.2f), true}}},
      {"no delay out hides at once", {over(1.0, 0.0f), away(2.0, 0.0f, 0.0f)}, {shown(), hidden()}},
      {"showing not allowed", {Update{true, false, 0.0f, 0.0f, 1.0}}, {none}},
      {"cancel drops a pending show only",
       {over(1.0), hover_delay::CancelPending{}, over(2.0, 0.0f), hover_delay::CancelPending{},
        away(3.0, 0.0f, 0.0f)},
       {HoverDelayChange{due(1.0, 0.2f), true}, none, shown(), none, hidden()}},
      {"hide now ends a shown hover",
       {over(1.0, 0.0f), hover_delay::HideNow{}, hover_delay::HideNow{}},
       {shown(), hidden(), none}},
  };
  for (const Case& c : cases) {
    // Each case starts with no entries, so nothing carries over from the row before.
    std::vector<HoverDelayEntry> entries;
    std::vector<HoverDelayOutcome> outcomes;
    for (const HoverDelayEvent& event : c.events) {
      outcomes.push_back(hover_delay_step(entries, "root/tip", event));
    }
    EXPECT_EQ(outcomes, c.outcomes) << c.name;
  }
}

TEST(HoverDelay, ForgetTellsWhetherTheHoverMustEnd) {
  std::vector<HoverDelayEntry> entries;
  hover_delay_step(entries, "pending", over(1.0));
  hover_delay_step(entries, "shown", over(1.0, 0.0f));
  hover_delay_step(entries, "hiding", over(1.0, 0.0f));
  hover_delay_step(entries, "hiding", away(2.0));
  // A pending hover was never shown, so there is nothing to end. One waiting to hide is still on
  // screen and counts as shown.
  EXPECT_FALSE(hover_delay_forget(entries, "pending"));
  EXPECT_TRUE(hover_delay_forget(entries, "shown"));
  EXPECT_TRUE(hover_delay_forget(entries, "hiding"));
  EXPECT_FALSE(hover_delay_forget(entries, "absent"));
  // Forgetting removes the entry whatever the answer was.
  EXPECT_TRUE(entries.empty());
}

TEST(HoverDelay, AChangedEntryMovesToTheEnd) {
  std::vector<HoverDelayEntry> entries;
  hover_delay_step(entries, "a", over(1.0));
  hover_delay_step(entries, "b", over(1.0, 0.5f));
  // a was due at about 1.2, so this event shows it and moves its entry behind b, which is left
  // waiting.
  hover_delay_step(entries, "a", hover_delay::Due{1.25});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, "b");
  EXPECT_EQ(entries[1].path, "a");
  EXPECT_EQ(entries[1].state, HoverDelayState::Shown);
}

}  // namespace
}  // namespace tarn
