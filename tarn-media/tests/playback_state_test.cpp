/*
 * Checks the playback state machine, its clock arithmetic and the vblank grid. The first test
 * feeds events to transition, which changes the state in place and returns the actions to carry
 * out, so both results of one call are compared. The vblank test differs in that
 * hand_vblank_timing changes state shared by all callers in the process: its calls build on each
 * other, and it expects that no period has been handed in before it runs.
 */
#include "tarn-media/playback_state.h"

#include <gtest/gtest.h>

#include "tarn-media/vblank_timing.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using A = PlaybackAction;
// A fixed instant makes the expected texts exact: it prints as "at: 1000".
const MediaInstant T = MediaInstant{} + 1000s;

TEST(PlaybackState, TransitionsAndTheirActions) {
  struct Case {
    const char* name;
    PlayerState::Variant from;
    PlaybackEvent event;
    std::string to;
    std::vector<PlaybackAction> actions;
  };
  // Position 10 at T, moving at rate 1. A retime at T + 2s therefore has to continue from 12, not
  // from 10, or the position would jump when the rate changes.
  const Anchor clock{T, 10.0, 1.0};
  // A jump stops the output first only when it was playing, and it keeps the wish to play. A first
  // picture or a resume starts the clock ahead by its second argument: 2.5 + 0.5 = 3 and 12 + 0.5
  // = 12.5. In the paused case that lead is ignored and 2.5 stands. A correction with a different
  // rate is dropped, since it was measured against another clock rate. A failed player stays
  // failed and asks for no action.
  const Case cases[] = {
      {"open",
       PlayerState::Idle{3.0},
       playback::Open{true},
       "Opening { at: 3, play: true }",
       {A{A::Start{3.0}}}},
      {"opened",
       PlayerState::Opening{3.0, false},
       playback::DecoderOpened{},
       "Buffering { at: 3, play: false }",
       {}},
      {"jump while playing",
       PlayerState::Playing{clock},
       playback::Jump{4.0},
       "Buffering { at: 4, play: true }",
       {A{A::Stop{}}, A{A::SeekTo{4.0}}}},
      {"jump while paused",
       PlayerState::Paused{1.0},
       playback::Jump{4.0},
       "Buffering { at: 4, play: false }",
       {A{A::SeekTo{4.0}}}},
      {"jump when ended",
       PlayerState::Ended{10.0},
       playback::Jump{0.0},
       "Buffering { at: 0, play: false }",
       {A{A::SeekTo{0.0}}}},
      {"jump while idle", PlayerState::Idle{1.0}, playback::Jump{4.0}, "Idle { at: 4 }", {}},
      {"first picture, paused",
       PlayerState::Buffering{2.0, false},
       playback::FirstPicture{2.5, 0.008, 1.0, T},
       "Paused { at: 2.5 }",
       {}},
      {"first picture, playing",
       PlayerState::Buffering{2.0, true},
       playback::FirstPicture{2.5, 0.5, 1.0, T},
       "Playing { clock: Anchor { at: 1000, pos: 3, rate: 1 } }",
       {A{A::Run{Anchor{T, 3.0, 1.0}}}}},
      {"resume from paused",
       PlayerState::Paused{12.0},
       playback::Resume{0.5, 1.0, T},
       "Playing { clock: Anchor { at: 1000, pos: 12.5, rate: 1 } }",
       {A{A::Run{Anchor{T, 12.5, 1.0}}}}},
      {"resume when ended",
       PlayerState::Ended{10.0},
       playback::Resume{0.5, 1.0, T},
       "Ended { at: 10 }",
       {}},
      {"halt while opening",
       PlayerState::Opening{1.0, true},
       playback::Halt{5.0},
       "Opening { at: 1, play: false }",
       {}},
      {"halt while playing",
       PlayerState::Playing{clock},
       playback::Halt{11.0},
       "Paused { at: 11 }",
       {A{A::Stop{}}}},
      {"retime while playing",
       PlayerState::Playing{clock},
       playback::Retime{2.0, T + 2s},
       "Playing { clock: Anchor { at: 1002, pos: 12, rate: 2 } }",
       {A{A::Run{Anchor{T + 2s, 12.0, 2.0}}}}},
      {"retime while paused",
       PlayerState::Paused{1.0},
       playback::Retime{1.0, T},
       "Paused { at: 1 }",
       {}},
      {"starve",
       PlayerState::Playing{clock},
       playback::Starve{10.1},
       "Buffering { at: 10.1, play: true }",
       {A{A::Stop{}}}},
      {"reach end",
       PlayerState::Playing{clock},
       playback::ReachEnd{30.0},
       "Ended { at: 30 }",
       {A{A::Stop{}}}},
      {"reset while paused",
       PlayerState::Paused{7.0},
       playback::Reset{7.0},
       "Idle { at: 7 }",
       {A{A::Stop{}}}},
      {"correct of another rate",
       PlayerState::Playing{clock},
       playback::Correct{Anchor{T, 11.0, 2.0}},
       "Playing { clock: Anchor { at: 1000, pos: 10, rate: 1 } }",
       {}},
      {"correct",
       PlayerState::Playing{clock},
       playback::Correct{Anchor{T, 10.004, 1.0}},
       "Playing { clock: Anchor { at: 1000, pos: 10.004, rate: 1 } }",
       {}},
      {"failed absorbs", PlayerState::Failed{}, playback::Open{true}, "Failed", {}},
      {"decoder failed",
       PlayerState::Paused{1.0},
       playback::DecoderFailed{},
       "Failed",
       {A{A::Stop{}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerState state{c.from};
    // The call changes the state, so it has to come before the text of the state is compared.
    EXPECT_EQ(transition(state, c.event), c.actions);
    EXPECT_EQ(debug_text(state), c.to);
  }
}

TEST(PlaybackState, AnchorArithmetic) {
  const Anchor clock{T, 10.0, 1.0};
  // An anchor also works backwards: two seconds before T the position is 10 - 2 = 8, and
  // instant_of below inverts this, with position 9 falling at T - 1s.
  EXPECT_DOUBLE_EQ(clock.position_at(T - 2s), 8.0);
  EXPECT_DOUBLE_EQ(clock.position_at(T + 500ms), 10.5);
  EXPECT_EQ(clock.instant_of(13.0), T + 3s);
  EXPECT_EQ(clock.instant_of(9.0), T - 1s);
  // At rate 0 the position stays at 0 and doesn't reach 1, so there is no instant to return.
  EXPECT_FALSE((Anchor{T, 0.0, 0.0}.instant_of(1.0)));
  EXPECT_EQ(seconds_to_duration(1.5), 1500ms);
  // 2^-32 s is about 0.23 ns, less than the smallest step of the duration, and becomes zero.
  EXPECT_EQ(seconds_to_duration(0x1p-32), 0ns);
  // A negative length is a broken precondition that ends the process, with the function's name in
  // the message. The death test runs the call in a child process, so the tests after it go on.
  EXPECT_DEATH((void)seconds_to_duration(-1.0), "seconds_to_duration");
}

// The host hands one refresh a second; the grid then holds for every
// caller.
TEST(VblankTiming, TheNextVblankOnTheHostsGrid) {
  // All instants below are offsets from this one reading, so the results are exact although the
  // clock is real.
  const auto v = std::chrono::steady_clock::now();
  EXPECT_EQ(next_vblank_after(v), v) << "no period before the host hands one";
  hand_vblank_timing(1000.0, v);  // 1 ms: refused
  EXPECT_FALSE(vblank_timing().period);
  hand_vblank_timing(0.0, v);  // 0 Hz paces as 60 Hz
  // Later lines add up multiples of this period, so the test stops here if it is wrong.
  ASSERT_EQ(vblank_timing().period, 16666667ns);
  EXPECT_EQ(next_vblank_after(v), v + 16666667ns);
  // This is exactly 2 ms before the vblank, which still counts as the next one. One nanosecond
  // later, on the line below, the answer moves on a whole period to 2 * 16666667 = 33333334 ns.
  EXPECT_EQ(next_vblank_after(v + 14666667ns), v + 16666667ns);
  EXPECT_EQ(next_vblank_after(v + 14666668ns), v + 33333334ns);
  // The grid reaches back before the instant it was handed with: 10 ms before v, the next vblank
  // is v itself.
  EXPECT_EQ(next_vblank_after(v - 10ms), v);
  hand_vblank_timing(144.0, v + 100ms);  // within the second: kept
  EXPECT_EQ(vblank_timing().period, 16666667ns);
}

}  // namespace
}  // namespace tarn
