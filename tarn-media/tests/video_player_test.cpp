/*
 * Checks what VideoPlayer::open returns and how the players behave, first with no opener
 * installed, then with a ScriptedOpener in scope. The opener collects the players it makes in
 * `opened`, so a test can act through the VideoPlayer handle and compare that with what the
 * scripted player recorded. The clips that must open are small files written to a temporary
 * folder, because the clip rules look at the file system.
 */
#include "tarn-media/video_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "tarn-media/testing/scripted_player.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

TEST(VideoPlayerTest, WithoutABackEndPlayersOpenFailed) {
  std::shared_ptr<VideoPlayer> player = VideoPlayer::open("/no/such.mp4", true, {});
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->status());
  EXPECT_FALSE(player->is_playing());
}

// The back end sees only clips the clip rules accept, by their absolute
// path; a refusal is the failed player's status.
TEST(VideoPlayerTest, TheClipRulesRunBeforeTheBackEnd) {
  const ::testing::TempFolder folder;
  std::ofstream(folder.path() / "v.mp4") << "v";
  std::filesystem::create_directory(folder.path() / "dir.mp4");
  testing::ScriptedOpener opener;
  // Relative on purpose: the comparison with the absolute path below then shows that open made the
  // path absolute before handing it over.
  const std::filesystem::path inside = std::filesystem::relative(folder.path() / "v.mp4");
  struct Case {
    std::filesystem::path media;
    std::string refusal;  // empty: opened
  };
  const Case cases[] = {
      {inside, ""},
      {folder.path() / "gone.mp4", "no such file: " + (folder.path() / "gone.mp4").string()},
      {folder.path() / "dir.mp4", "not a file: " + (folder.path() / "dir.mp4").string()},
      {"/proc/self/fd/0.mp4", "local media must be a plain local file path: /proc/self/fd/0.mp4"},
      {folder.path() / "v.txt",
       "unsupported local media file type: " + (folder.path() / "v.txt").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    // One opener serves the whole loop, so the player made for an accepted clip would otherwise
    // still be listed when a refused case expects an empty list.
    opener.opened.clear();
    const std::shared_ptr<VideoPlayer> player = VideoPlayer::open(c.media, false, {});
    ASSERT_TRUE(player);
    if (c.refusal.empty()) {
      ASSERT_EQ(opener.opened.size(), 1u);
      EXPECT_EQ(opener.opened[0]->media, std::filesystem::absolute(inside));
      EXPECT_FALSE(player->status());
    } else {
      EXPECT_TRUE(opener.opened.empty());
      EXPECT_EQ(player->status(), c.refusal);
    }
  }
}

TEST(VideoPlayerTest, ScriptedPlayersRecordAndAct) {
  const ::testing::TempFolder folder;
  std::ofstream(folder.path() / "v.mp4") << "v";
  testing::ScriptedOpener opener;
  // With a known length of 10 seconds the seeks below have an end to be limited to: 12 lands on 10
  // and -1 on 0.
  opener.prepare = [](testing::ScriptedPlayer& p) {
    p.duration = 10.0;
    p.duration_known = true;
  };
  std::shared_ptr<VideoPlayer> player = VideoPlayer::open(folder.path() / "v.mp4", true, {});
  ASSERT_EQ(opener.opened.size(), 1u);
  testing::ScriptedPlayer& p = *opener.opened[0];
  EXPECT_TRUE(p.audio_only);
  EXPECT_FALSE(player->is_playing());
  player->command(PlayerCommand::play());
  EXPECT_TRUE(player->is_playing());
  player->command(PlayerCommand::seek(12.0));
  EXPECT_EQ(player->position(), 10.0);
  player->command(PlayerCommand::seek(-1.0));
  EXPECT_EQ(player->position(), 0.0);
  player->command(PlayerCommand::pause());
  EXPECT_FALSE(player->is_playing());
  player->set_volume(2.0f);
  EXPECT_EQ(p.volume, 1.0f);
  // NaN has to leave the volume at the 1.0 to which the 2.0 above was limited.
  player->set_volume(std::nanf(""));
  EXPECT_EQ(p.volume, 1.0f);
  // Commands are recorded as sent, so the seeks keep 12 and -1 although the positions were
  // limited; volume changes do not appear here.
  EXPECT_EQ(p.commands, (std::vector{PlayerCommand::play(), PlayerCommand::seek(12.0),
                                     PlayerCommand::seek(-1.0), PlayerCommand::pause()}));
}

}  // namespace
}  // namespace tarn
