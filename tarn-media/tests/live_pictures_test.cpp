// A player with pictures stepped as paint steps it, at real instants: the
// stepped clip's pictures reach the surface in order, a seek shows the
// new place first and a loop wraps the position.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tarn-media/media_player.h"
#include "tarn-media/tests/media_fixtures.h"
#include "tarn-media/vblank_timing.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The stepped clip's frame N is a flat grey of luma 16 + 2N.
int frame_of_grey(std::uint8_t grey) {
  return (grey - 16) / 2;
}

struct ShownPicture {
  std::uint64_t sequence = 0;
  int frame = 0;
  double position = 0.0;
  Clock::time_point at;
};

// Steps `player` every 16.667 ms until `done` holds for the pictures
// shown so far or `limit` passes; each new frame on the surface is kept.
class LivePainter {
 public:
  explicit LivePainter(std::shared_ptr<MediaPlayer> player) : player_(std::move(player)) {}

  bool paint_until(const std::function<bool(const std::vector<ShownPicture>&)>& done,
                   std::chrono::milliseconds limit,
                   std::chrono::microseconds interval = std::chrono::microseconds(16667)) {
    const Clock::time_point until = Clock::now() + limit;
    Clock::time_point next = Clock::now();
    while (Clock::now() < until) {
      (void)player_->paint_step(next);
      keep_new_frame();
      if (done(shown)) return true;
      next += interval;
      std::this_thread::sleep_until(next);
    }
    return false;
  }

  std::vector<ShownPicture> shown;

 private:
  void keep_new_frame() {
    const std::shared_ptr<const SurfaceFrame> frame = player_->surface()->current_frame();
    if (!frame || (!shown.empty() && shown.back().sequence == frame->sequence)) return;
    shown.push_back({frame->sequence, frame_of_grey(frame->picture.plane0.at(0)),
                     player_->lock().position, Clock::now()});
  }

  std::shared_ptr<MediaPlayer> player_;
};

TEST(LivePictures, PicturesArriveInOrderASeekShowsTheNewPlaceAndALoopWraps) {
  set_live_window(true);
  const ::testing::TempFolder folder;
  const std::filesystem::path clip = fixtures::stepped_clip(folder);
  std::shared_ptr<MediaPlayer> player = MediaPlayer::open({"mp4", clip}, false, {});
  player->command(PlayerCommand::play());
  LivePainter painter(player);
  ASSERT_TRUE(painter.paint_until([](const auto& s) { return s.size() >= 8; }, 10s))
      << "pictures shown: " << painter.shown.size() << ", status "
      << player->status().value_or("none");
  for (std::size_t i = 1; i < painter.shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(painter.shown[i].sequence, painter.shown[i - 1].sequence + 1);
    EXPECT_GT(painter.shown[i].frame, painter.shown[i - 1].frame);
  }
  for (const ShownPicture& p : painter.shown)
    EXPECT_EQ(p.frame, static_cast<int>(std::lround(p.position * 10.0))) << "grey against time";

  // The first picture after a seek to 5 s is within one frame of it.
  player->command(PlayerCommand::seek(5.0));
  const std::size_t before = painter.shown.size();
  ASSERT_TRUE(painter.paint_until([&](const auto& s) { return s.size() > before; }, 10s));
  EXPECT_NEAR(painter.shown[before].frame, 50, 1) << "an old picture after the seek";

  // Looping, the last lap's end wraps the position and bumps the version
  // once.
  player->set_looping(true);
  player->command(PlayerCommand::seek(9.6));
  const std::uint64_t version = player->lock().version;
  const std::size_t lap = painter.shown.size();
  ASSERT_TRUE(
      painter.paint_until([&](const auto& s) { return s.size() > lap && s.back().frame < 5; }, 10s))
      << "no picture of the next lap";
  EXPECT_LT(player->lock().position, 1.0);
  EXPECT_EQ(player->lock().version, version + 1);
}

// The clip's player, live, muted and playing: its clock is silent.
std::shared_ptr<MediaPlayer> muted_and_playing(const std::filesystem::path& clip) {
  set_live_window(true);
  std::shared_ptr<MediaPlayer> player = MediaPlayer::open({"mp4", clip}, false, {});
  player->set_muted(true);
  player->command(PlayerCommand::play());
  return player;
}

// A muted player keeps a silent clock; a window that paints only twice a
// second (a software GPU) still sees its pictures move on.
TEST(LivePictures, AMutedPlayerPaintedSlowlyMovesOn) {
  const ::testing::TempFolder folder;
  LivePainter painter(muted_and_playing(fixtures::stepped_clip(folder)));
  EXPECT_TRUE(painter.paint_until([](const auto& s) { return !s.empty() && s.back().frame >= 10; },
                                  10s, 500ms))
      << "the last frame shown: " << (painter.shown.empty() ? -1 : painter.shown.back().frame);
}

// Painted twice a second, the pictures keep up with the clock: the ten
// frames a second advance about five a paint, not the three a full queue
// holds, which would leave the picture further behind at every paint.
TEST(LivePictures, ASlowlyPaintedPlayerShowsThePictureOfItsClock) {
  const ::testing::TempFolder folder;
  LivePainter painter(muted_and_playing(fixtures::stepped_clip(folder)));
  ASSERT_TRUE(painter.paint_until([](const auto& s) { return s.size() >= 8; }, 10s, 500ms))
      << "pictures shown: " << painter.shown.size();
  const ShownPicture& first = painter.shown[1];
  for (std::size_t i = 2; i < painter.shown.size(); ++i) {
    const ShownPicture& p = painter.shown[i];
    const double frames = std::chrono::duration<double>(p.at - first.at).count() * 10.0;
    EXPECT_GE(p.frame - first.frame, frames - 2.0) << "picture " << i << " lags its clock";
  }
}

}  // namespace
}  // namespace tarn
