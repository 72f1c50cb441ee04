#include "tarn-media/video_player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tarn-media/testing/scripted_player.h"

namespace tarn {
namespace {

TEST(VideoPlayerTest, WithoutABackEndPlayersOpenFailed) {
  std::shared_ptr<VideoPlayer> player = VideoPlayer::open("/no/such.mp4", true, {});
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->status());
  EXPECT_FALSE(player->is_playing());
}

TEST(VideoPlayerTest, ScriptedPlayersRecordAndAct) {
  testing::ScriptedOpener opener;
  opener.prepare = [](testing::ScriptedPlayer& p) {
    p.duration = 10.0;
    p.duration_known = true;
  };
  std::shared_ptr<VideoPlayer> player = VideoPlayer::open("/v.mp4", true, {});
  ASSERT_EQ(opener.opened.size(), 1u);
  testing::ScriptedPlayer& p = *opener.opened[0];
  EXPECT_TRUE(player->is_playing());
  player->command(PlayerCommand::seek(12.0));
  EXPECT_EQ(player->position(), 10.0);
  player->command(PlayerCommand::seek(-1.0));
  EXPECT_EQ(player->position(), 0.0);
  player->command(PlayerCommand::pause());
  EXPECT_FALSE(player->is_playing());
  player->set_volume(2.0f);
  EXPECT_EQ(p.volume, 1.0f);
  player->set_volume(std::nanf(""));
  EXPECT_EQ(p.volume, 1.0f);
  EXPECT_EQ(p.commands, (std::vector{PlayerCommand::seek(12.0), PlayerCommand::seek(-1.0),
                                     PlayerCommand::pause()}));
}

}  // namespace
}  // namespace tarn
