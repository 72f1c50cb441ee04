#include <gtest/gtest.h>

#include "src/daemon_dirs.h"
#include "src/palette.h"
#include "src/screens/recording_view.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"
#include "testing/fake_recorder.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;
using tarn::El;

// The value of the card's row keyed "detail-" + id.
std::string detail(const El& view, std::string_view id) {
  const El* row = find_key(view, "detail-" + std::string(id));
  if (row == nullptr) return "<no row>";
  return text_of(*row, "value");
}

LivePlayer player(std::string name, std::string champion, bool blue) {
  LivePlayer p;
  p.name = std::move(name);
  p.champion = std::move(champion);
  p.blue_team = blue;
  return p;
}

class RecordingViewTest : public AppTest {
 protected:
  AppState state = recording();

  static AppState recording() {
    AppState s = offline();
    s.status.is_recording = true;
    return s;
  }
  El view() const { return recording_view(state, AppPalette::make(1)); }
};

TEST_F(RecordingViewTest, IdleShowsOnlyTheHeadAndTheIdleBlock) {
  state.status.is_recording = false;
  El v = view();
  EXPECT_EQ(text_of(v, "subtitle"), "Nothing is being recorded");
  EXPECT_EQ(text_of(v, "idle-title"), "Nothing is being recorded");
  EXPECT_TRUE(find_key(v, "actions")->children_list.empty());
  for (std::string_view gone : {"dot", "hero", "halves", "detail-recorded"})
    EXPECT_EQ(find_key(v, gone), nullptr) << gone;
}

TEST_F(RecordingViewTest, TheCardsValues) {
  struct Case {
    std::uint64_t bytes;
    std::string shown;
  };
  state.live_recording.video = LiveVideo{"/videos/game.mp4", 0};
  for (const Case& c : {Case{0, "0 kB"}, Case{1'048'575, "1024 kB"}, Case{1'048'576, "1.0 MB"},
                        Case{3'221'225'472, "3072.0 MB"}}) {
    state.live_recording.video->second = c.bytes;
    EXPECT_EQ(detail(view(), "size"), c.shown) << c.bytes;
  }
  EXPECT_EQ(detail(view(), "file"), "game.mp4");
  state.live_recording.video = LiveVideo{"/videos/\xff.mp4", 10};
  EXPECT_EQ(detail(view(), "file"), "not written yet");
  EXPECT_EQ(detail(view(), "size"), "—");

  // Without settings and without a start.
  for (std::string_view id : {"quality", "encoder", "audio", "started"})
    EXPECT_EQ(detail(view(), id), "—") << id;
  EXPECT_EQ(detail(view(), "recorded"), "0:00");
  EXPECT_EQ(text_of(view(), "subtitle"), "Waiting for the game");

  state.settings = Settings::defaults();
  state.settings->video.encoder_preset.variant = EncoderPreset::X264{};
  state.settings->output.path.clear();
  El v = view();
  EXPECT_EQ(detail(v, "quality"), "High · 60 fps");
  EXPECT_EQ(detail(v, "encoder"), "x264 (Software)");
  EXPECT_EQ(detail(v, "folder"), recordings_dir().string());
  const El* row = find_key(v, "detail-quality");
  EXPECT_EQ((*row->semantics)->label, "Quality: High · 60 fps");
}

TEST_F(RecordingViewTest, TheAudioList) {
  struct Case {
    std::string_view name;
    bool enabled, game, mic;
    std::vector<std::pair<std::string, bool>> apps;
    std::string shown;
  };
  const Case cases[] = {
      {"game only", true, true, false, {}, "Game"},
      {"everything",
       true,
       true,
       true,
       {{"Discord", true}, {"Spotify", false}, {"OBS", true}},
       "Game, Microphone, Discord, OBS"},
      {"nothing captured", true, false, false, {{"Spotify", false}}, "Nothing"},
      {"sound off", false, true, true, {{"Discord", true}}, "No sound"},
  };
  for (const Case& c : cases) {
    Settings settings = Settings::defaults();
    settings.audio.enabled = c.enabled;
    settings.audio.capture_game = c.game;
    settings.audio.capture_mic = c.mic;
    for (const auto& [name, on] : c.apps) {
      AudioSource app;
      app.name = name;
      app.enabled = on;
      settings.audio.capture_apps.push_back(app);
    }
    EXPECT_EQ(recording_audio_text(&settings), c.shown) << c.name;
  }
  EXPECT_EQ(recording_audio_text(nullptr), "—");
}

TEST_F(RecordingViewTest, TheLivePanelsFigures) {
  struct Case {
    std::uint64_t gold;
    std::string shown;
  };
  LiveGameData game;
  game.players = {player("Me", "Ahri", true)};
  game.players[0].kills = 3;
  game.players[0].deaths = 1;
  game.players[0].assists = 7;
  game.players[0].ward_score = 12.5;
  game.local_player = 0;
  for (const Case& c : {Case{999, "999"}, Case{1000, "1.0K"}, Case{1'260'000, "1.3M"}}) {
    game.current_gold = c.gold;
    state.live_recording.live = game;
    El shown = view();
    const El* gold = find_key(shown, "stat-Gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(text_of(*gold, "value"), c.shown);
  }
  El v = view();
  EXPECT_EQ(text_of(*find_key(v, "stat-K / D / A"), "value"), "3/1/7");
  EXPECT_EQ(text_of(*find_key(v, "stat-Vision"), "value"), "13");
  EXPECT_EQ(text_of(*find_key(v, "who"), "champion"), "Ahri");

  // A local player past the end of the list is no local player.
  game.local_player = 4;
  state.live_recording.live = game;
  v = view();
  EXPECT_EQ(find_key(v, "stat-Gold"), nullptr);
  EXPECT_EQ(text_of(v, "waiting-detail"), "The game has not reported a scoreline yet.");
  EXPECT_EQ(text_of(*find_key(v, "who"), "champion"), "Recording");
  EXPECT_EQ(text_of(v, "queue"), "—");
  EXPECT_EQ(text_of(v, "started"), "Starting");
  state.live_recording.live = std::string("the game is not answering");
  EXPECT_EQ(text_of(view(), "waiting-detail"), "the game is not answering");
}

// The keys of a team card's rows, in order.
std::vector<std::string> team_rows(const El& view, std::string_view title) {
  std::vector<std::string> keys;
  std::function<void(const El&)> walk = [&](const El& e) {
    // A card: its header, then the box of rows.
    const El* header = e.children_list.size() == 2 && e.children_list[0].key_text == "header"
                           ? find_key(e.children_list[0], "header-label")
                           : nullptr;
    if (header && header->text && (*header->text)->text == title) {
      for (const El& row : e.children_list[1].children_list)
        if (row.key_text && !row.key_text->starts_with("sep")) keys.push_back(*row.key_text);
      return;
    }
    for (const El& c : e.children_list)
      walk(c);
  };
  walk(view);
  return keys;
}

TEST_F(RecordingViewTest, TeamsAndTheirRows) {
  EXPECT_EQ(team_rows(view(), "Blue team"), std::vector<std::string>{"no-players"});
  EXPECT_EQ(team_rows(view(), "Red team"), std::vector<std::string>{"no-players"});

  LiveGameData game;
  game.players = {player("a", "A", false), player("b", "B", true),    player("c", "C", false),
                  player("d", "D", false), player("e", "Ahri", true), player("f", "Ahri", false)};
  game.players[2].dead = true;
  game.players[2].respawn_timer = 7.2;
  game.players[3].dead = true;
  game.players[3].respawn_timer = -3.0;
  state.live_recording.live = game;
  El v = view();
  EXPECT_EQ(team_rows(v, "Blue team"), (std::vector<std::string>{"player-0-B", "player-1-Ahri"}));
  // The red side reads from the far end; one champion twice keeps two rows.
  EXPECT_EQ(team_rows(v, "Red team"),
            (std::vector<std::string>{"player-0-Ahri", "player-1-D", "player-2-C", "player-3-A"}));
  const El* dead = find_key(v, "player-2-C");
  EXPECT_EQ(text_of(*dead, "respawn"), "8s");
  EXPECT_EQ((*find_key(*dead, "respawn")->text)->color, AppPalette::make(1)[Swatch::danger]);
  EXPECT_EQ((*find_key(*dead, "name")->text)->color, AppPalette::make(1)[Swatch::text_muted]);
  EXPECT_EQ(text_of(*find_key(v, "player-1-D"), "respawn"), "0s");
  EXPECT_EQ(find_key(*find_key(v, "player-3-A"), "respawn"), nullptr);

  // One red player only: the blue card waits.
  game.players = {player("a", "A", false)};
  state.live_recording.live = game;
  EXPECT_EQ(team_rows(view(), "Blue team"), std::vector<std::string>{"no-players"});
  EXPECT_EQ(team_rows(view(), "Red team"), std::vector<std::string>{"player-0-A"});
}

// The stop buttons and the dialog against the fake recorder.
class StopDeleteTest : public AppTest {
 protected:
  ::testing::FakeRecorder recorder{home / "rd"};
  AppState state = connected();

  AppState connected() {
    using namespace std::chrono_literals;
    fs::create_directories(home / "app");
    recorder.on("stopRecording", [](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(r, nullptr);
    });
    AppState s(DaemonClient::spawn(
        false, DaemonLink{IpcConfig{home / "rd", 5s, 1ms}, DaemonLaunch{home / "app", 50ms, 1ms}}));
    s.status.is_recording = true;
    s.screen = Screen::Recording;
    return s;
  }

  std::size_t stops() const {
    std::size_t n = 0;
    for (const auto& r : recorder.requests())
      n += r.command == "stopRecording";
    return n;
  }

  El dialog_layer() {
    std::vector<El> overlays;
    stop_delete_dialog(state, AppPalette::make(1), overlays);
    EXPECT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0].key_text, "stop-delete-scrim");
    return overlays.at(1);
  }
};

TEST_F(StopDeleteTest, YesClosesMarksAndSendsOneStop) {
  press(*find_key(recording_view(state, AppPalette::make(1)), "stop-delete"), state);
  EXPECT_TRUE(state.live_recording.stop_dialog_open);
  El layer = dialog_layer();
  EXPECT_EQ(text_of(layer, "stop-delete-question"), "Stop recording and delete it?");
  press(*find_key(layer, "stop-delete-yes"), state);
  EXPECT_FALSE(state.live_recording.stop_dialog_open);
  EXPECT_TRUE(state.live_recording.delete_on_stop);
  EXPECT_TRUE(testing::wait_until([&] { return stops() == 1; }));
}

TEST_F(StopDeleteTest, NoAndDismissSendNothing) {
  state.live_recording.stop_dialog_open = true;
  press(*find_key(dialog_layer(), "stop-delete-no"), state);
  EXPECT_FALSE(state.live_recording.stop_dialog_open);
  state.live_recording.stop_dialog_open = true;
  dismiss(*find_key(dialog_layer(), "stop-delete-dialog"), state);
  EXPECT_FALSE(state.live_recording.stop_dialog_open);
  EXPECT_FALSE(state.live_recording.delete_on_stop);
  // A stop sent afterwards is the only one to arrive.
  press(*find_key(recording_view(state, AppPalette::make(1)), "stop-recording"), state);
  EXPECT_TRUE(testing::wait_until([&] { return stops() == 1; }));
  EXPECT_EQ(stops(), 1u);
  EXPECT_FALSE(state.live_recording.delete_on_stop);
}

TEST_F(StopDeleteTest, AReplyPathOutsideTheRecordingsFoldersDeletesNothing) {
  testing::TempFolder elsewhere;
  fs::path outside = elsewhere / "precious.mp4";
  elsewhere.write("precious.mp4", "keep me");
  state.live_recording.delete_on_stop = true;
  state.apply_stop_reply(json::Value{{"path", outside.string()}});
  EXPECT_TRUE(fs::exists(outside));
  ASSERT_TRUE(state.notice);
  EXPECT_TRUE(state.notice->is_error);
  EXPECT_EQ(state.notice->text,
            "could not delete " + outside.string() + ": it lies outside the recordings folders");

  // Inside the recordings folder the same reply deletes.
  fs::path inside = recordings_dir() / "game.mp4";
  home.write("data/recordings/game.mp4", "video");
  ASSERT_TRUE(fs::exists(inside));
  state.live_recording.delete_on_stop = true;
  state.apply_stop_reply(json::Value{{"path", inside.string()}});
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_EQ(state.notice, (Notice{"Recording deleted", false}));
}

}  // namespace
}  // namespace morvex::app_testing
