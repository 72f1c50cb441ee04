/*
 * Applies commands to a PlayerModel and checks the position, pending seek, version and transport
 * state they leave. No media or real clock takes part: the duration arrives in an Opened command
 * and time as the plain number in a Tick. Since the model can be copied and its fields set
 * directly, tests start from a prepared state instead of playing up to it.
 */
#include "tarn-media/player_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarn {
namespace {

MediaInfo media_of(double duration) {
  MediaInfo media;
  media.duration = duration;
  return media;
}

PlayerCommand opened(double duration) {
  return PlayerCommand{PlayerCommand::Opened{media_of(duration)}};
}

// The open is applied first and the fields are overwritten after it, so that it can't alter them.
// Tick `at` stands for position `pos`. The version keeps whatever the open left, which is why the
// tests compare with a value read beforehand.
PlayerModel playing_at(double at, double pos, double duration, bool looping) {
  PlayerModel model = PlayerModel::opened_as(true);
  model.apply(opened(duration));
  model.looping = looping;
  model.position = pos;
  model.transport.state = Transport::Playing{TickAnchor{at, pos}};
  return model;
}

TEST(PlayerModel, SeeksAreClampedBeforeAndAfterTheOpen) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double target;
    std::optional<double> duration;  // opened before the seek
    double stored;
  };
  // Targets that aren't finite go to 0, even positive infinity, rather than to the end. The upper
  // limit needs a known duration: 90 becomes 60 in a 60 s clip but stays 90 before the open.
  const Case cases[] = {
      {nan, 60.0, 0.0},   {inf, 60.0, 0.0},           {-5.0, 60.0, 0.0},
      {90.0, 60.0, 60.0}, {90.0, std::nullopt, 90.0}, {12.5, 60.0, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    PlayerModel model = PlayerModel::opened_as(false);
    if (c.duration) model.apply(opened(*c.duration));
    model.apply(PlayerCommand::seek(c.target));
    EXPECT_EQ(model.pending_seek, c.stored);
    EXPECT_EQ(model.position, c.stored);
  }
  // The open lowers a seek made before it to the duration.
  PlayerModel model = PlayerModel::opened_as(false);
  model.apply(PlayerCommand::seek(90.0));
  model.apply(opened(60.0));
  EXPECT_EQ(model.pending_seek, 60.0);
  EXPECT_EQ(model.position, 60.0);
  // The early seek and the open that lowers it raise the version by one in all.
  EXPECT_EQ(model.version, 1u);
}

TEST(PlayerModel, TransportCommandsByState) {
  PlayerModel ended = PlayerModel::opened_as(true);
  ended.apply(opened(10.0));
  ended.position = 10.0;
  ended.transport.state = Transport::Ended{};
  // Play and seek are tried on separate copies, as each of them leaves the ended state.
  PlayerModel restarted = ended;
  restarted.apply(PlayerCommand::play());
  EXPECT_TRUE(restarted.playing());
  // Play at the end must also ask for a seek to 0; otherwise the position would still be at the
  // duration.
  EXPECT_EQ(restarted.pending_seek, 0.0);
  EXPECT_EQ(restarted.position, 0.0);

  PlayerModel sought = ended;
  sought.apply(PlayerCommand::seek(3.0));
  EXPECT_TRUE(std::holds_alternative<Transport::Paused>(sought.transport.state));

  PlayerModel failed = PlayerModel::opened_as(true);
  // The first failure wins: neither the second one nor the play replaces it or raises the version
  // again.
  failed.apply(PlayerCommand{PlayerCommand::Fail{"first"}});
  failed.apply(PlayerCommand{PlayerCommand::Fail{"second"}});
  failed.apply(PlayerCommand::play());
  EXPECT_EQ(failed.transport.state, (Transport::State{Transport::Failed{"first", false}}));
  EXPECT_EQ(failed.version, 1u);
  // A failure is handed out once: the first take asks for a report and the next one gets nothing.
  EXPECT_EQ(failed.apply(PlayerCommand{PlayerCommand::TakeFailure{}}), PlayerEffect::ReportFailure);
  EXPECT_EQ(failed.apply(PlayerCommand{PlayerCommand::TakeFailure{}}), PlayerEffect::None);

  PlayerModel paused = PlayerModel::opened_as(false);
  paused.apply(opened(10.0));
  paused.apply(PlayerCommand::seek(4.0));
  // A tick while paused clears the pending seek but doesn't move the position, whatever time it
  // carries.
  paused.apply(PlayerCommand{PlayerCommand::Tick{50.0}});
  EXPECT_EQ(paused.position, 4.0);
  EXPECT_FALSE(paused.playing());
  EXPECT_FALSE(paused.pending_seek);
}

TEST(PlayerModel, TicksAdvanceWrapOrEnd) {
  struct Case {
    double now;
    bool looping;
    double position;
    bool ended;
  };
  // The position is pos plus the time since the anchor: 2 + 3.5 = 5.5. At tick 110 it would be 12,
  // which wraps to 2 when looping and otherwise stops at the duration, 10.
  const Case cases[] = {
      {103.5, false, 5.5, false},
      {110.0, true, 2.0, false},
      {110.0, false, 10.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    PlayerModel model = playing_at(100.0, 2.0, 10.0, c.looping);
    const std::uint64_t version = model.version;
    model.apply(PlayerCommand{PlayerCommand::Tick{c.now}});
    EXPECT_DOUBLE_EQ(model.position, c.position);
    EXPECT_EQ(model.ended(), c.ended);
    // Ending raises the version, while a plain advance or a wrap by tick leaves it alone.
    EXPECT_EQ(model.version, version + (c.ended ? 1 : 0));
  }
  // A tick before the anchor re-anchors at the current position.
  PlayerModel model = playing_at(100.0, 2.0, 10.0, false);
  model.apply(PlayerCommand{PlayerCommand::Tick{103.5}});
  // Time running backwards must not pull the position back. It stays at 5.5 and is tied to tick
  // 99, so a tick at 100 would then give 6.5.
  model.apply(PlayerCommand{PlayerCommand::Tick{99.0}});
  EXPECT_EQ(model.position, 5.5);
  EXPECT_EQ(model.transport.state, (Transport::State{Transport::Playing{TickAnchor{99.0, 5.5}}}));
}

TEST(PlayerModel, SettlePositionRestartsALoopOrEnds) {
  for (const bool looping : {true, false}) {
    PlayerModel model = playing_at(0.0, 9.0, 10.0, looping);
    const std::uint64_t version = model.version;
    // The answer tells whether the loop restarted. Unlike a tick, which wraps 12 to 2, this
    // restarts at exactly 0; without looping the position is held at the duration.
    EXPECT_EQ(model.settle_position(12.0, true), looping);
    EXPECT_EQ(model.position, looping ? 0.0 : 10.0);
    EXPECT_EQ(model.ended(), !looping);
    EXPECT_EQ(model.version, version + (looping ? 0 : 1));
  }
}

TEST(PlayerModel, WrapIntoTheDuration) {
  EXPECT_DOUBLE_EQ(wrap_into(12.5, 10.0), 2.5);
  // The remainder of a negative position must be brought up into the range: -2 + 10 = 8.
  // Not-a-number gives the duration instead of spreading into the position.
  EXPECT_DOUBLE_EQ(wrap_into(-2.0, 10.0), 8.0);
  EXPECT_EQ(wrap_into(std::nan(""), 10.0), 10.0);
}

}  // namespace
}  // namespace tarn
