/*
 * Builds the review screen's element trees from a state filled by hand, works their controls, and
 * checks the state, the texts and the commands that scripted players recorded. No media is
 * decoded: `players_with` puts scripted players where the review keeps its video and track
 * players, and hands back raw pointers to them. A test fills `review`, builds a tree, finds a
 * control by its key and presses it, then reads `review` and the players. A tree shows the state
 * it was built from, so a test builds a new one to see a later change.
 */
#include <gtest/gtest.h>

#include "src/palette.h"
#include "src/screens/review_actions.h"
#include "src/screens/review_view.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"

namespace morvex::app_testing {
namespace {

using tarn::El;
using tarn::PlayerCommand;
using tarn::testing::ScriptedPlayer;

// A missing key and an element without text both give a marker such as "<no clip-range>", so the
// comparison fails with a readable message where a null pointer would have ended the run.
std::string text_under(const El& root, std::string_view key) {
  const El* e = find_key(root, key);
  if (e == nullptr || !e->text) return "<no " + std::string(key) + ">";
  return (*e->text)->text;
}

// The two parts add up to the event's time: 65 s and 900'000'000 ns stand for 65.9 s.
TimelineEvent event(std::string type, std::string description, std::int64_t secs,
                    std::int32_t nanos = 0) {
  TimelineEvent e;
  e.event_type = std::move(type);
  e.description = std::move(description);
  e.video_timestamp = Duration{secs, nanos};
  return e;
}

class ReviewViewTest : public AppTest {
 protected:
  AppState state = offline();
  // Refers into `state`, so it must be declared after it: members are initialised in the order of
  // their declaration.
  ReviewState& review = state.review;

  // Gives each test an empty timeline and a length of 600 s, but no player, highlight or clip
  // range; a test adds what it needs.
  void SetUp() override {
    Timeline t;
    t.recording_id = "rec";
    review.timeline = t;
    review.duration = 600.0;
  }

  // A scripted video player, and `tracks` scripted track players.
  std::vector<ScriptedPlayer*> players_with(std::size_t tracks) {
    // The pointers own nothing: they hold only while `review` keeps the players. A second call
    // replaces the players, so pointers from an earlier call must not be used again. The video
    // comes first, and track i is at i + 1.
    std::vector<ScriptedPlayer*> all;
    review.player = std::make_shared<ScriptedPlayer>();
    all.push_back(scripted(review.player).get());
    review.tracks.clear();
    for (std::size_t i = 0; i < tracks; ++i) {
      review.tracks.push_back(ReviewTrack{std::make_shared<ScriptedPlayer>(),
                                          static_cast<std::uint32_t>(i), true,
                                          "Track " + std::to_string(i)});
      all.push_back(scripted(review.tracks.back().player).get());
    }
    return all;
  }

  // Returns the tree by value, and find_key points into it. A pointer found in a temporary tree is
  // good only until the end of that statement; one that is kept needs the tree in a variable.
  El view() const { return review_view(state, AppPalette::make(1)); }
};

// The range starts at the position and runs 30 s, cut at the recording's end: 590.5 of 600 gives
// 590.5 to 600. One second is always left, so 599.5 and 700 both fall back to 599. With a length
// of 0 or 0.4 s the range is still 0 to 1, past the recording's end.
TEST_F(ReviewViewTest, DefaultClipRanges) {
  struct Case {
    double position, duration, start, end;
  };
  for (const Case& c :
       {Case{100, 600, 100, 130}, Case{590.5, 600, 590.5, 600}, Case{700, 600, 599, 600},
        Case{599.5, 600, 599, 600}, Case{5, 0, 0, 1}, Case{-4, 0.4, 0, 1}}) {
    EXPECT_EQ(default_clip_range(c.position, c.duration), std::make_pair(c.start, c.end))
        << c.position << " of " << c.duration;
  }
  // The same one-second minimum seen through the panel: the first toggle sets a range, the second
  // clears it, and the clip's buttons and arrows leave the tree with it.
  review.duration = 0.4;
  review_toggle_clip_panel(state);
  EXPECT_EQ(text_under(view(), "clip-range"), "Clip 0:00 to 0:01 · 0:01");
  review_toggle_clip_panel(state);
  EXPECT_FALSE(review.clip_range);
  EXPECT_EQ(find_key(view(), "clip-actions"), nullptr);
  EXPECT_EQ(find_key(view(), "clip-start-arrow"), nullptr);
}

// The window is the clip with half its length added on both sides, at least 0.5 s each: 100 to 130
// shows 85 to 145, and 10 to 10.2 shows 9.5 to 10.7. At an end of the recording the window slides
// and is not cut: 580 to 600 would show 570 to 610 and shows 560 to 600, still 40 s wide.
TEST_F(ReviewViewTest, ScrubberWindows) {
  struct Case {
    std::optional<std::pair<double, double>> clip;
    double low, high;
  };
  const Case cases[] = {
      {std::nullopt, 0, 600},
      {std::pair{100.0, 130.0}, 85, 145},
      {std::pair{0.0, 30.0}, 0, 60},
      {std::pair{580.0, 600.0}, 560, 600},
      {std::pair{100.0, 110.0}, 95, 115},
      {std::pair{2.0, 3.0}, 1.5, 3.5},
      {std::pair{0.0, 4.0}, 0, 8},
      {std::pair{590.0, 600.0}, 580, 600},
      {std::pair{10.0, 10.2}, 9.5, 10.7},
  };
  for (const Case& c : cases) {
    review.clip_range = c.clip;
    EXPECT_EQ(timeline_window(review), std::make_pair(c.low, c.high))
        << (c.clip ? c.clip->first : -1.0);
  }
  // A held window wins over the one worked out from the clip, which is still set here from the
  // last case.
  review.timeline_hold = std::pair{1.0, 2.0};
  EXPECT_EQ(timeline_window(review), std::make_pair(1.0, 2.0));
}

// The window is held because it would otherwise follow the clip under the pointer. With the start
// moved to 90, the clip 90 to 130 would show 70 to 150, and the same 150 points would then mean
// about 76.7 s.
TEST_F(ReviewViewTest, ArrowDragsHoldTheWindowAndKeepASecond) {
  struct Case {
    bool start_arrow;
    float x;  // window points; the scrubber spans 100..700
    double start, end;
  };
  // The clip 100..130 shows 85..145 over 600 points: 10 points a second.
  const Case cases[] = {
      {true, 150.0f, 90, 130},                               // 85 + 5
      {true, 650.0f, 129, 130},                              // past the end arrow
      {false, 400.0f, 100, 115}, {false, 120.0f, 100, 101},  // before the start arrow
      {true, -900.0f, 0, 130},                               // held to the recording's start
  };
  auto all = players_with(1);
  for (const Case& c : cases) {
    // Each case starts again from the same clip and scrubber place, since the drag before it has
    // moved an edge.
    review.clip_range = std::pair{100.0, 130.0};
    review.timeline_left = 100.0f;
    review.timeline_width = 600.0f;
    tarn::HandlerCx cx;
    tarn::DragRecord drag{tarn::DragRecord::kStart, {}, 0.0f, {c.x, 0.0f}};
    review_drag_clip_arrow(state, c.start_arrow, drag, cx);
    ASSERT_TRUE(review.clip_range);
    EXPECT_NEAR(review.clip_range->first, c.start, 1e-9) << c.x;
    EXPECT_NEAR(review.clip_range->second, c.end, 1e-9) << c.x;
    // The window stays until the drag ends.
    EXPECT_EQ(review.timeline_hold, std::make_pair(85.0, 145.0));
    // Letting go at the same place must leave the range as it was and release only the window.
    drag.phase = tarn::DragRecord::kUp;
    review_drag_clip_arrow(state, c.start_arrow, drag, cx);
    EXPECT_FALSE(review.timeline_hold);
    // Every player shows the moved edge.
    double edge = c.start_arrow ? c.start : c.end;
    for (ScriptedPlayer* p : all)
      EXPECT_NEAR(std::get<tarn::PlayerCommand::Seek>(p->commands.back().kind).seconds, edge, 1e-9)
          << c.x;
  }
  // The end arrow stops at the recording's end.
  review.clip_range = std::pair{590.0, 600.0};
  // With nothing held, the window comes from the clip: 580 to 600, or 30 points a second. The
  // pointer at 5000 would mean about 743 s, and the edge is kept at 600.
  review.timeline_hold.reset();
  tarn::HandlerCx cx;
  tarn::DragRecord drag{tarn::DragRecord::kStart, {}, 0.0f, {5000.0f, 0.0f}};
  review_drag_clip_arrow(state, false, drag, cx);
  EXPECT_EQ(review.clip_range, std::make_pair(590.0, 600.0));
}

// Four events give three rows: the assist is left out, and the keys count the rows, so "event-2"
// is the fourth event. A row without a description falls back to a name made from its type.
TEST_F(ReviewViewTest, EventRowsAndTheirSeeks) {
  review.timeline->events = {event("kill", "", 65, 900'000'000), event("assist", "Helped", 70),
                             event("death", "Killed by Zed", 80), event("game_start", "", 0)};
  review.details_open = true;
  auto all = players_with(0);
  El v = view();
  // Points into `v`, which must not be replaced while `rows` is in use.
  const El* rows = find_key(v, "event-rows");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(child_keys(*rows), (std::vector<std::string>{"event-0", "event-1", "event-2"}));
  EXPECT_EQ(text_under(*find_key(v, "event-0"), "time"), "1:05");
  EXPECT_EQ(text_under(*find_key(v, "event-0"), "detail"), "Kill");
  EXPECT_EQ(text_under(*find_key(v, "event-1"), "detail"), "Killed by Zed");
  EXPECT_EQ(text_under(*find_key(v, "event-2"), "detail"), "Game start");
  press(*find_key(v, "event-0"), state);
  // The row shows whole seconds, 1:05, but the seek keeps the fraction.
  EXPECT_DOUBLE_EQ(std::get<tarn::PlayerCommand::Seek>(all[0]->commands.back().kind).seconds, 65.9);
  EXPECT_DOUBLE_EQ(review.position, 65.9);
  EXPECT_EQ(text_under(v, "no-highlights"), "No kills or deaths in this recording.");

  // Both messages stand for an empty list of highlights; whether the timeline has events decides
  // which one is shown.
  review.timeline->events.clear();
  v = view();
  EXPECT_EQ(text_under(v, "no-events"), "No timeline events.");
  EXPECT_EQ(text_under(v, "no-highlights"), "No timeline was saved for this recording.");
  // With the details closed the list is gone, but the button still tells the count.
  review.details_open = false;
  EXPECT_EQ(find_key(view(), "highlight-scroller"), nullptr);
  EXPECT_EQ(text_under(*find_key(view(), "toggle-details"), "label"), "Highlights · 0");
}

// The highlight starts before the recording does: -2.0 is shown as 0:00 and played from 0. Its end
// is cut down to whole seconds, not rounded, so 59.99 reads 0:59.
TEST_F(ReviewViewTest, HighlightRows) {
  review.highlights = {Highlight{HighlightKind::Death, "Death", "Killed by Zed", -2.0, 59.99}};
  review.details_open = true;
  auto all = players_with(2);
  El v = view();
  EXPECT_EQ(text_under(*find_key(v, "highlight-0"), "range"), "0:00 to 0:59");
  // No video on disk: Play stays, Export is not offered.
  EXPECT_NE(find_key(v, "play-0"), nullptr);
  EXPECT_EQ(find_key(v, "export-0"), nullptr);
  // Play starts every player: the video is muted while the tracks carry
  // the sound.
  press(*find_key(v, "play-0"), state);
  // The whole command list is compared, so the seek must come before the play and nothing else may
  // be sent.
  for (ScriptedPlayer* p : all) {
    EXPECT_EQ(p->commands,
              (std::vector<PlayerCommand>{PlayerCommand::seek(0.0), PlayerCommand::play()}));
  }
}

// The buttons move by 10 s and stay within the recording: 4 goes back to 0, and 597 goes on to
// 600. With a length of 0, advancing from 3 also ends at 0.
TEST_F(ReviewViewTest, TransportSeeks) {
  struct Case {
    std::string_view control;
    double position, duration, target;
  };
  for (const Case& c : {Case{"rewind", 4, 600, 0}, Case{"advance", 597, 600, 600},
                        Case{"advance", 3, 0, 0}, Case{"rewind", 30, 600, 20}}) {
    // New players for each case, so their lists hold only the commands of this press.
    auto all = players_with(1);
    review.position = c.position;
    review.duration = c.duration;
    press(*find_key(view(), c.control), state);
    for (ScriptedPlayer* p : all)
      EXPECT_EQ(p->commands, std::vector<PlayerCommand>{PlayerCommand::seek(c.target)})
          << c.control << " at " << c.position;
    EXPECT_EQ(review.position, c.target);
  }
  // Without a video only the tracks seek, and the position stays.
  players_with(1);
  review.player.reset();
  review.position = 50.0;
  review.duration = 600.0;
  review_seek_all(review, 10.0);
  EXPECT_EQ(review.position, 50.0);
  EXPECT_EQ(scripted(review.tracks[0].player)->commands.back(), PlayerCommand::seek(10.0));
}

// A player is silent when the review is muted, when its track is switched off, or when it is the
// video and the tracks carry the sound. Unmuting with the second track off therefore gives {true,
// false, true}: only the first track is heard.
TEST_F(ReviewViewTest, VolumeAndMute) {
  struct Case {
    std::string_view name;
    bool video_sound;
    std::size_t tracks;
    bool second_enabled;
    bool muted_before;
    std::string_view action;  // "mute", "+1" from 98 %, "-1" from 3 %, "drag" to 0
    bool muted_after;
    float volume_after;
    std::vector<bool> players_muted;  // video first; the video keeps its mute when silent
  };
  const Case cases[] = {
      {"mute, one track off", false, 2, false, false, "mute", true, 0.8f, {true, true, true}},
      {"unmute, one track off", false, 2, false, true, "mute", false, 0.8f, {true, false, true}},
      {"video carries the sound", true, 0, true, false, "mute", true, 0.8f, {true}},
      {"step up unmutes", true, 0, true, true, "+1", false, 1.0f, {false}},
      {"step down to 0 keeps the mute", true, 0, true, false, "-1", false, 0.0f, {false}},
      {"zero keeps muted", false, 2, true, true, "drag0", true, 0.0f, {true, true, true}},
  };
  for (const Case& c : cases) {
    auto all = players_with(c.tracks);
    // Starts the video's player as the review would have it: muted unless it carries the sound.
    all[0]->muted = !c.video_sound;
    review.video_sound = c.video_sound;
    review.muted = c.muted_before;
    // 98 % and 3 % lie less than one step from the ends, so a step must stop at exactly 1 or 0.
    review.volume = c.action == "+1" ? 0.98f : c.action == "-1" ? 0.03f : 0.8f;
    // The cases without tracks have no second entry to set.
    if (c.tracks > 1) review.tracks[1].enabled = c.second_enabled;
    El v = view();
    if (c.action == "mute") {
      press(*find_key(v, "mute"), state);
    } else if (c.action == "drag0") {
      review_set_volume(state, 0);
    } else {
      // The slider inside the row that shares its key.
      step(*find_key(*find_key(v, "volume-control"), "volume"), state, c.action == "+1" ? 1 : -1);
    }
    EXPECT_EQ(review.muted, c.muted_after) << c.name;
    EXPECT_FLOAT_EQ(review.volume, c.volume_after) << c.name;
    std::vector<bool> muted;
    for (ScriptedPlayer* p : all)
      muted.push_back(p->muted);
    EXPECT_EQ(muted, c.players_muted) << c.name;
  }
  // Volume 0 counts as silent for the label, though `muted` itself is false.
  review.volume = 0.0f;
  review.muted = false;
  EXPECT_EQ(text_under(*find_key(view(), "mute"), "label"), "Unmute");
}

// Switches appear only from two tracks on. An error about the tracks is shown after them and does
// not replace them.
TEST_F(ReviewViewTest, TrackSwitches) {
  players_with(1);
  EXPECT_EQ(find_key(view(), "channels"), nullptr);
  players_with(2);
  review.audio_error = "the audio tracks could not be cut";
  El v = view();
  EXPECT_EQ(
      child_keys(*find_key(v, "channels")),
      (std::vector<std::string>{"channels-label", "channel-0", "channel-1", "channels-error"}));
  press(*find_key(v, "channel-1"), state);
  EXPECT_FALSE(review.tracks[1].enabled);
  EXPECT_TRUE(scripted(review.tracks[1].player)->muted);
  // There is no track 7: the call must change nothing and not reach past the list.
  review_toggle_track(state, 7);
  // Switching a track back on while muted keeps it silent.
  review.muted = true;
  press(*find_key(view(), "channel-1"), state);
  EXPECT_TRUE(review.tracks[1].enabled);
  EXPECT_TRUE(scripted(review.tracks[1].player)->muted);
}

// Names and files are paired by position. The blank second name drops its file, but "Mic" keeps
// number 2, its place in the full list, although it is the second entry in `tracks`.
TEST_F(ReviewViewTest, AttachingSkipsUnnamedTracks) {
  auto all = players_with(0);
  all[0]->playing = true;
  review.position = 12.5;
  std::vector<std::filesystem::path> files = {home.write("t0.m4a", "a"), home.write("t1.m4a", "a"),
                                              home.write("t2.m4a", "a")};
  attach_review_players(review, {"Game", "  ", "Mic"}, files);
  ASSERT_EQ(review.tracks.size(), 2u);
  EXPECT_EQ(review.tracks[0].number, 0u);
  EXPECT_EQ(review.tracks[1].number, 2u);
  EXPECT_EQ(review.tracks[1].name, "Mic");
  // The video is already playing at 12.5 s, so a track that joins late has to seek there and
  // start.
  for (ReviewTrack& t : review.tracks) {
    EXPECT_EQ(scripted(t.player)->commands,
              (std::vector<PlayerCommand>{PlayerCommand::seek(12.5), PlayerCommand::play()}));
  }
  all[0]->playing = false;
  review.position = 0.0;
  // Attaching again replaces the tracks, and the second file, which has no name, gets none. With
  // the video stopped at 0 there is nothing to catch up with, so no command is sent.
  attach_review_players(review, {"Game"}, {files[0], files[1]});
  ASSERT_EQ(review.tracks.size(), 1u);
  EXPECT_TRUE(scripted(review.tracks[0].player)->commands.empty());
}

TEST_F(ReviewViewTest, TheStage) {
  review.error = "No video file found for this recording (game.mp4).";
  EXPECT_EQ(text_under(view(), "stage-message"), review.error);
  auto all = players_with(0);
  // A player's failure shows in its place; otherwise the video box.
  all[0]->failure = "video playback is not available in this build";
  EXPECT_EQ(text_under(view(), "stage-message"), "video playback is not available in this build");
  // The review's own error is still set here; a player that works hides it.
  all[0]->failure.reset();
  EXPECT_EQ(find_key(view(), "stage-message"), nullptr);
  EXPECT_NE(find_key(view(), "video"), nullptr);
  review.full_screen = true;
  El full = fullscreen_player_view(state, AppPalette::make(1));
  EXPECT_NE(find_key(full, "video"), nullptr);
  EXPECT_NE(find_key(full, "scrubber"), nullptr);
  press(*find_key(full, "exit-fullscreen"), state);
  EXPECT_FALSE(review.full_screen);
  // With no player, error or timeline the full screen shows a loading message and no scrubber, yet
  // keeps its playback controls.
  review.player.reset();
  review.error.clear();
  review.timeline.reset();
  full = fullscreen_player_view(state, AppPalette::make(1));
  EXPECT_EQ(text_under(full, "stage-message"), "Loading the clip…");
  EXPECT_EQ(find_key(full, "scrubber"), nullptr);
  EXPECT_NE(find_key(full, "playback"), nullptr);
}

// The summoner's name decides whose kill it was. "me #EUW" matches Me with the tag EUW despite the
// small letter and the space, and the bare "Me" matches too. A kill with the summoner as victim is
// drawn as a death.
TEST_F(ReviewViewTest, ScrubberTicksAndDrags) {
  review.timeline->raw_summoner = json::Value{{"gameName", "Me"}, {"tagLine", "EUW"}};
  review.timeline->events = {event("kill", "", 100), event("kill", "", 200),
                             event("objective", "Dragon", 300)};
  review.timeline->events[0].raw_data = {{"KillerName", "me #EUW"}, {"VictimName", "Zed"}};
  review.timeline->events[1].raw_data = {{"KillerName", "Zed"}, {"VictimName", "Me"}};
  review.highlights = {Highlight{HighlightKind::Kill, "Kill", "", 90, 103}};
  review.timeline_width = 600.0f;
  El strip = review_scrubber(state, AppPalette::make(1), *review.timeline);
  AppPalette palette = AppPalette::make(1);
  const El* kill = find_key(strip, "event-tick-0");
  ASSERT_NE(kill, nullptr);
  EXPECT_EQ((*kill->semantics)->label, "Kill at 1:40");
  EXPECT_EQ((*kill->decor)->fill_color, palette[Swatch::success]);
  EXPECT_EQ((*find_key(strip, "event-tick-1")->semantics)->label, "Death at 3:20");
  EXPECT_EQ((*find_key(strip, "event-tick-1")->decor)->fill_color, palette[Swatch::danger]);
  EXPECT_EQ((*find_key(strip, "event-tick-2")->semantics)->label, "Dragon at 5:00");
  // Zoomed to a clip, what lies outside is not drawn; the rest keeps its keys.
  review.clip_range = std::pair{190.0, 220.0};
  strip = review_scrubber(state, AppPalette::make(1), *review.timeline);
  EXPECT_EQ(find_key(strip, "event-tick-0"), nullptr);
  EXPECT_EQ(find_key(strip, "clip-0"), nullptr);
  EXPECT_NE(find_key(strip, "event-tick-1"), nullptr);
  EXPECT_NE(find_key(strip, "clip-end-arrow"), nullptr);

  // The players come after the strip was built, so its handler must look them up when the drag
  // arrives.
  auto all = players_with(0);
  tarn::DragRecord drag{tarn::DragRecord::kMove, {300.0f, 0.0f}, 0.0f, {}};
  // The local `drag` hides the helper of the same name, hence the qualified call. The pointer is
  // 300 points into a scrubber of 600, the middle of 175 to 235, which is 205.
  tarn::HandlerCx cx = app_testing::drag(*find_key(strip, "scrubber"), state, drag);
  EXPECT_EQ(all[0]->commands.back(), PlayerCommand::seek(205.0));
  EXPECT_GE(cx.urgency, 2);
}

}  // namespace
}  // namespace morvex::app_testing
