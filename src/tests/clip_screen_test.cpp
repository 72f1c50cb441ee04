/*
 * Drives one clip from its title to the screen that plays it, first through pure text and lookup
 * functions and then through a whole AppState. The fixture puts a real video, thumbnail and
 * metadata file in the clips folder and lists the clip in the state by hand. From there open_clip
 * fills state.clip and creates a scripted player, the actions change both, and clip_view builds a
 * fresh element tree from the state. Tests therefore open a clip before they act on it, and build
 * the view again after a change. What the user is told is read back from state.notice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/read_file.h"
#include "src/app/clip_screen_state.h"
#include "src/app/workers.h"
#include "src/clips.h"
#include "src/palette.h"
#include "src/screens/clip_view.h"
#include "src/screens/clips_actions.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;
using tarn::El;

// Forbidden characters become dashes, and spaces and dots are trimmed from both ends, so a title
// of nothing else ends up empty. The limit of 80 counts characters, not bytes: 79 letters plus the
// two-byte "é" make 81 bytes and are kept whole, while the "bbb" after them is cut.
TEST(ClipTitle, TitlesBecomeFileNames) {
  struct Case {
    std::string title;
    std::string name;
  };
  const Case cases[] = {
      {"Big play?", "Big play-"},
      {"Baron: steal", "Baron- steal"},
      {" ..Quadra kill. . ", "Quadra kill"},
      {std::string(100, 'a'), std::string(80, 'a')},
      {std::string(79, 'a') + "é" + "bbb", std::string(79, 'a') + "é"},
      {". . ..", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(clean_clip_title(c.title), c.name);
  }
}

HistoryEntry clip_game_row(std::string id, std::optional<std::string> champion) {
  HistoryEntry r;
  r.recording_id = std::move(id);
  r.summary.champion = std::move(champion);
  r.summary.queue_label = "Ranked Solo";
  return r;
}

TEST(ClipRecording, TheRecordingIsFoundByMetadataHistoryOrTimeline) {
  // The row with an empty id is there because an empty string is contained in every name. It must
  // match nothing, or "pentakill" would be tied to a game.
  const std::vector<HistoryEntry> history = {clip_game_row("", "Nobody"),
                                             clip_game_row("rec-7", "Ahri")};
  const std::vector<fs::path> timelines = {"/t/../x.json", "/t/rec-9.json"};
  struct Case {
    std::string name;
    std::optional<std::string> metadata;
    std::optional<std::string> id;
  };
  // Metadata wins without a lookup: "rec-1" is in neither the history nor the timelines and is
  // still returned. After that, an id may stand anywhere in the name, as in "my rec-7 clip", and
  // "rec-9" is known only from the stem of a timeline file.
  const Case cases[] = {
      {"anything", "rec-1", "rec-1"},
      {"my rec-7 clip", std::nullopt, "rec-7"},
      {"rec-9-highlight-2", std::nullopt, "rec-9"},
      {"pentakill", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipEntry entry;
    entry.name = c.name;
    entry.recording_id = c.metadata;
    EXPECT_EQ(clip_recording_id(entry, history, timelines), c.id);
  }
}

TEST(ClipTexts, TheDetailLineGivesSizeAndDate) {
  ClipEntry entry;
  entry.size = 1'048'576;
  EXPECT_EQ(clip_detail_text(&entry), "1.0 MB \u00b7 earlier");
  // One byte below the step to megabytes: 1,048,575 / 1024 is 1023.999, which rounds to 1024 kB
  // rather than switching unit. The entry has no modification time, hence "earlier".
  entry.size = 1'048'575;
  EXPECT_EQ(clip_detail_text(&entry), "1024 kB \u00b7 earlier");
  EXPECT_EQ(clip_detail_text(nullptr), "");
}

TEST(ClipTexts, TheGameCard) {
  struct Case {
    std::optional<PlayerStats> stats;
    std::int64_t length;
    std::optional<std::string> champion;
    std::string kda, ratio, queue, name;
  };
  PlayerStats fed;
  fed.kills = 4;
  fed.assists = 6;
  PlayerStats starved;
  starved.deaths = 3;
  // The ratio must survive zero deaths: 4 kills and 6 assists without a death give 10.0. Minutes
  // do not roll over into hours, so 3725 seconds are 62 × 60 + 5, shown as 62:05. A negative
  // length shows as 0:00, and missing stats count as zeros.
  const Case cases[] = {
      {fed, 59, "Ahri", "4/0/6", "10.0 KDA", "Ranked Solo \u00b7 0:59",
       "Open the game this clip came from: Ahri, 4/0/6, Ranked Solo"},
      {starved, 3725, "Garen", "0/3/0", "0.0 KDA", "Ranked Solo \u00b7 62:05",
       "Open the game this clip came from: Garen, 0/3/0, Ranked Solo"},
      {std::nullopt, -1, std::nullopt, "0/0/0", "0.0 KDA", "Ranked Solo \u00b7 0:00",
       "Open the game this clip came from: Unknown champion, 0/0/0, Ranked Solo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kda);
    HistoryEntry row = clip_game_row("r", c.champion);
    row.summary.stats = c.stats;
    row.duration_secs = c.length;
    const GameCardTexts texts = game_card_texts(row);
    EXPECT_EQ(texts.kda, c.kda);
    EXPECT_EQ(texts.ratio, c.ratio);
    EXPECT_EQ(texts.queue, c.queue);
    EXPECT_EQ(texts.name, c.name);
  }
}

// The knob's left edge stops 11 short of the bar's width, so at the end of a 600 wide bar it lies
// at 589. A bar only 11 wide leaves no room to travel, and even the halfway point gives 0.
TEST(ClipTexts, TheKnobStaysOnTheBar) {
  EXPECT_FLOAT_EQ(clip_knob_left(600.0f, 1.0f), 589.0f);
  EXPECT_FLOAT_EQ(clip_knob_left(600.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(clip_knob_left(11.0f, 0.5f), 0.0f);
}

// A clips folder with one clip, its thumbnail and metadata, opened on the
// clip screen with a scripted player.
class ClipScreenTest : public AppTest {
 protected:
  // The folders come first, since an output stream does not create them. The history row carries
  // the same id as the clip's metadata, which is how open_clip can find the game.
  void SetUp() override {
    folder = clips_dir();
    fs::create_directories(folder / "thumbs");
    add_clip("rec-1-clip", "rec-1");
    std::ofstream(folder / "thumbs/rec-1-clip.jpg") << "jpg";
    state.history.push_back(clip_game_row("rec-1", "Ahri"));
  }
  // Runs before the fixture's members are destroyed, so workers get up to 30 seconds to finish
  // while the state still exists.
  void TearDown() override { (void)wait_for_workers(std::chrono::seconds(30)); }

  // Writes the video and lists it directly, without a scan of the folder. Without an id no
  // metadata file is written, which the renaming tests rely on. The size of 5 is the length of the
  // text "video".
  void add_clip(const std::string& name, std::optional<std::string> id) {
    const fs::path video = folder / (name + ".mp4");
    std::ofstream(video) << "video";
    if (id) {
      ASSERT_TRUE(write_clip_metadata(video, *id));
    }
    ClipEntry entry;
    entry.name = name;
    entry.path = video;
    entry.recording_id = std::move(id);
    entry.size = 5;
    state.clips.push_back(entry);
  }
  // Changes only the text in the title field; the clip keeps its name until rename_clip is called.
  void type_title(std::string_view text) { state.clip->title.make_mut().set_text(text); }
  [[nodiscard]] std::string notice() const { return state.notice ? state.notice->text : ""; }

  AppState state = offline();
  AppPalette palette = AppPalette::make(1);
  fs::path folder;
};

TEST_F(ClipScreenTest, OpeningFindsTheGameAndPlaysLooping) {
  open_clip(state, "rec-1-clip");
  ASSERT_TRUE(state.clip);
  EXPECT_EQ(state.screen, Screen::Clip);
  ASSERT_TRUE(state.clip->original_game);
  EXPECT_EQ(state.clip->original_game->summary.champion, "Ahri");
  EXPECT_EQ(state.clip->title->text, "rec-1-clip");
  ASSERT_EQ(players.opened.size(), 1u);
  EXPECT_TRUE(players.opened[0]->looping);
  EXPECT_FALSE(players.opened[0]->muted);
  EXPECT_TRUE(players.opened[0]->playing);

  El root = clip_view(state, palette);
  // The heading shows the champion because a game was found, while the editable title field keeps
  // the clip's own name.
  EXPECT_EQ((*find_key(root, "clip-title")->text)->text, "Ahri");
  EXPECT_NE(find_key(root, "game-card"), nullptr);
  EXPECT_NE(find_key(root, "video"), nullptr);
}

TEST_F(ClipScreenTest, AFailedOpenLeavesTheScreen) {
  for (const auto& [name, text] :
       {std::pair{"nowhere", "No clip named nowhere in the clips folder"},
        std::pair{"gone", "The clip's video is missing from the clips folder"}}) {
    SCOPED_TRACE(name);
    // Listed, its video gone; the search for the other one rescans.
    state.clips.push_back(ClipEntry{"gone", folder / "gone.mp4", {}, {}, 0, {}});
    open_clip(state, name);
    EXPECT_FALSE(state.clip);
    EXPECT_NE(state.screen, Screen::Clip);
    EXPECT_EQ(notice(), text);
  }
}

TEST_F(ClipScreenTest, RenamingMovesVideoThumbnailAndMetadata) {
  add_clip("taken", std::nullopt);
  state.clips.push_back(ClipEntry{"demo", {}, {}, {}, 0, {}});
  open_clip(state, "rec-1-clip");
  struct Case {
    std::string title;
    std::string notice;
  };
  // None of these titles may touch the files. The unchanged name passes without a notice, " . " is
  // empty once cleaned, and "taken" already has a video in the folder.
  for (const Case& c : {Case{"rec-1-clip", ""}, Case{" . ", "Give the clip a title first"},
                        Case{"taken", "A clip with that name exists already"}}) {
    SCOPED_TRACE(c.title);
    state.notice.reset();
    type_title(c.title);
    rename_clip(state);
    EXPECT_EQ(notice(), c.notice);
    EXPECT_EQ(state.clip->name, "rec-1-clip");
    EXPECT_TRUE(fs::exists(folder / "rec-1-clip.mp4"));
  }
  // The cleaned title is what counts: "Big play?" becomes "Big play-" in the file names, in the
  // open clip, in the title field and in the list, where the entry keeps its place at the front.
  type_title("Big play?");
  rename_clip(state);
  EXPECT_EQ(notice(), "Clip renamed");
  EXPECT_EQ(state.clip->name, "Big play-");
  EXPECT_EQ(state.clip->title->text, "Big play-");
  EXPECT_TRUE(fs::exists(folder / "Big play-.mp4"));
  EXPECT_FALSE(fs::exists(folder / "rec-1-clip.mp4"));
  EXPECT_TRUE(fs::exists(folder / "thumbs/Big play-.jpg"));
  EXPECT_EQ(os::read_file(folder / "Big play-.json").value_or(""), R"({"recording_id":"rec-1"})");
  EXPECT_EQ(state.clips.front().name, "Big play-");

  // A clip with an empty path still opens, unlike a listed one whose video has disappeared. It has
  // no file to move, so renaming it only gives a notice.
  open_clip(state, "demo");
  type_title("Other");
  rename_clip(state);
  EXPECT_EQ(notice(), "This demo clip has no file to rename");
}

// Without a metadata file, one is written only for a known game.
TEST_F(ClipScreenTest, RenamingWritesMissingMetadataForAKnownGame) {
  // Neither clip has metadata. The first one's name contains "rec-1", which is in the history, so
  // renaming writes that id down before the name that held it is gone. The name "solo" leads to no
  // game.
  add_clip("rec-1-second", std::nullopt);
  add_clip("solo", std::nullopt);
  open_clip(state, "rec-1-second");
  type_title("Second");
  rename_clip(state);
  EXPECT_EQ(os::read_file(folder / "Second.json").value_or(""), R"({"recording_id":"rec-1"})");
  open_clip(state, "solo");
  type_title("Alone");
  rename_clip(state);
  EXPECT_TRUE(fs::exists(folder / "Alone.mp4"));
  EXPECT_FALSE(fs::exists(folder / "Alone.json"));
}

TEST_F(ClipScreenTest, ShareQueuesTheFileForTheClipboard) {
  open_clip(state, "rec-1-clip");
  press(*find_key(clip_view(state, palette), "share"), state);
  // Pressing the button only queues the file. The next poll hands it to the context's clipboard,
  // and a later poll must not hand it over again, or it would overwrite whatever was copied since.
  tarn::HandlerCx cx;
  EXPECT_TRUE(clip_player_poll(state, cx));
  ASSERT_TRUE(cx.clipboard_write);
  EXPECT_EQ(cx.clipboard_write->text, "");
  EXPECT_EQ(cx.clipboard_write->files, std::vector<fs::path>{folder / "rec-1-clip.mp4"});
  EXPECT_EQ(notice(), "Clip copied. Paste it anywhere.");
  tarn::HandlerCx again;
  (void)clip_player_poll(state, again);
  EXPECT_FALSE(again.clipboard_write);
}

TEST_F(ClipScreenTest, SeeksStayWithinTheClip) {
  open_clip(state, "rec-1-clip");
  tarn::testing::ScriptedPlayer& player = *players.opened[0];
  player.playing = false;
  struct Case {
    bool duration_known;
    double at;
    double by;
    double lands;
  };
  // A seek is clamped to the clip: 29 + 2 lands at 30 and 1 - 2 at 0. With the duration unknown
  // there is no upper end to clamp to, and the seek lands at 0 instead of 7.
  for (const Case c : {Case{true, 29.0, 2.0, 30.0}, Case{true, 1.0, -2.0, 0.0},
                       Case{false, 5.0, 2.0, 0.0}, Case{true, 10.0, 15.0, 25.0}}) {
    SCOPED_TRACE(c.at + c.by);
    player.duration = 30.0;
    player.duration_known = c.duration_known;
    player.current = c.at;
    player_seek_by(state, c.by);
    EXPECT_EQ(player.commands.back(), tarn::PlayerCommand::seek(c.lands));
    EXPECT_EQ(state.clip->position, c.lands);
  }
  // A drag past either end of the bar seeks to that end.
  player.duration_known = true;
  tarn::HandlerCx cx;
  (void)clip_player_poll(state, cx);
  // The pointer's x is measured against this width, set by hand here. On a bar of 600, -40 lies
  // before the start and seeks to 0, while 900 lies past the end and seeks to 30.
  state.clip->timeline_width = 600.0f;
  for (const auto& [x, lands] : {std::pair{-40.0f, 0.0}, std::pair{900.0f, 30.0}}) {
    tarn::DragRecord record;
    record.position.x = x;
    drag(*find_key(clip_view(state, palette), "time-bar"), state, record);
    EXPECT_EQ(player.commands.back(), tarn::PlayerCommand::seek(lands));
  }
}

TEST_F(ClipScreenTest, TheStageSaysWhyItDoesNotPlay) {
  // The hook has to be in place before open_clip, because that call creates the player.
  players.prepare = [](tarn::testing::ScriptedPlayer& p) { p.failure = "the clip wasn't found"; };
  open_clip(state, "rec-1-clip");
  El root = clip_view(state, palette);
  const El* error = find_key(root, "stage-error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ((*error->text)->text, "The clip does not play: the clip wasn't found");
  EXPECT_EQ(find_key(root, "video"), nullptr);
  // With no clip open, the view still has to build and shows a placeholder.
  state.clip.reset();
  EXPECT_NE(find_key(clip_view(state, palette), "clip-none"), nullptr);
}

}  // namespace
}  // namespace morvex::app_testing
