// A player's match history from the recorder's own files: the queue tabs
// narrow the list, each card shows its game's details, and a game deleted
// through its dialog leaves the disk and the list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "src/app/lists.h"
#include "src/screens/history_actions.h"
#include "src/tests/morvex_journey.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;

// Three games, newest first: an ARAM defeat, a ranked victory, and a
// custom game the recorder recorded with its video and one audio track,
// whose track the review extracted into the audio cache.
void write_three_games(::testing::DesktopSession& session) {
  write_history_game(session, "aram", "ARAM", 16, false);
  write_history_game(session, "solo", "Ranked Solo/Duo", 15, true);
  auto made = session.make_recording("custom", 2, 1);
  ASSERT_TRUE(made) << made.error();
  const fs::path cache = session.recorder_home() / "data" / "audio-cache" / "custom.mp4";
  fs::create_directories(cache);
  fs::copy_file(made->track_files.front(), cache / "track-0.m4a");
}

// The window and the copy on History, the copy holding the same games.
void open_three_games(MorvexJourney& journey) {
  MorvexJourney::Setup setup;
  setup.before_launch = write_three_games;
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  journey.rest_pointer();
  ASSERT_TRUE(copy_reads_history(journey, 3));
}

// What the History screen shows below the title bar: its header with the
// count and the tabs, and the list.
std::optional<PictureRegion> history_region(MorvexJourney& journey) {
  const std::optional<tarn::Rect> screen = journey.box("history");
  if (!screen) return std::nullopt;
  return journey_region(*screen);
}

// The player picks a queue's tab: only that queue's games stay, and the
// count says how many of all the recordings it shows; "All" brings every
// game back. Every card shows its game's result, player, queue, length,
// date, kills, deaths and assists and the per-minute figures as the copy
// draws them from the same timelines.
TEST(PlayerJourneyHistory, TheQueueTabsNarrowTheListAndTheCardsShowTheirGames) {
  MorvexJourney journey;
  open_three_games(journey);
  if (::testing::Test::HasFatalFailure()) return;
  AppState& copy = journey.driver->state();
  std::optional<PictureRegion> region = history_region(journey);
  ASSERT_TRUE(region);
  ASSERT_TRUE(window_shows(journey, "History lists the three games", *region));

  struct TabStep {
    const char* tab;
    std::uint8_t value;
    std::size_t shown;
  };
  for (const TabStep step : {TabStep{"ARAM", 3, 1}, TabStep{"Ranked Solo", 0, 1},
                             TabStep{"Normals", 2, 0}, TabStep{"All", kAllQueues, 3}}) {
    SCOPED_TRACE(step.tab);
    ASSERT_TRUE(journey.click(step.tab));
    journey.rest_pointer();
    select_queue_filter(copy, step.value);
    EXPECT_EQ(filter_history_by_queue(copy.history, copy).size(), step.shown);
    EXPECT_TRUE(window_shows(journey, "the tab's games", *region));
  }
}

// The player opens a card's options, chooses Delete and answers Yes: the
// game's timeline, video and extracted audio tracks leave the disk, the
// list and the count shrink by one and the notice says so. The other
// games and their files stay.
TEST(PlayerJourneyHistory, DeletingAGameThroughItsDialogRemovesItsFiles) {
  MorvexJourney journey;
  open_three_games(journey);
  if (::testing::Test::HasFatalFailure()) return;
  AppState& copy = journey.driver->state();
  const std::optional<PictureRegion> region = history_region(journey);
  ASSERT_TRUE(region);
  ASSERT_TRUE(window_shows(journey, "History lists the three games", *region));
  ASSERT_EQ(copy.history.back().recording_id, "custom");

  ASSERT_TRUE(journey.click("menu-2"));
  journey.rest_pointer();
  open_history_menu(copy, 2, "custom");
  const std::optional<tarn::Rect> item = journey.box("menu-2-item0");
  ASSERT_TRUE(item);
  ASSERT_TRUE(window_shows(journey, "the card's menu offers Delete", journey_region(*item)));
  ASSERT_TRUE(journey.click("menu-2-item0"));
  journey.rest_pointer();
  ask_history_delete(copy, "custom");
  const std::optional<tarn::Rect> dialog = journey.box("delete-dialog");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(window_shows(journey, "the delete dialog asks", journey_region(*dialog)));

  const fs::path recordings = journey.session->recordings();
  const fs::path cache = journey.session->recorder_home() / "data" / "audio-cache";
  ASSERT_TRUE(fs::exists(recordings / "custom.mp4"));
  ASSERT_TRUE(journey.click("delete-yes"));
  journey.rest_pointer();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the game's files are gone", [&] {
    return !fs::exists(recordings / "timelines" / "custom.json") &&
           !fs::exists(recordings / "custom.mp4") && !fs::exists(cache / "custom.mp4");
  })) << journey.printed();
  EXPECT_TRUE(fs::exists(recordings / "timelines" / "aram.json"));
  EXPECT_TRUE(fs::exists(recordings / "timelines" / "solo.json"));

  // The copy's own Yes finds the files gone, which counts as deleted.
  history_delete_entry(copy);
  ASSERT_EQ(copy.history.size(), 2u);
  const std::optional<PictureRegion> after = history_region(journey);
  ASSERT_TRUE(after);
  EXPECT_TRUE(window_shows(journey, "two games and the notice", *after));
  const std::optional<tarn::Rect> notice = journey.box("notice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(window_shows(journey, "\"Recording deleted\"", journey_region(*notice)));
}

// The player removes the games' timelines outside Morvex, from the file
// manager, and presses Refresh: History shows that no game is recorded,
// not the games that were.
TEST(PlayerJourneyHistory, RefreshAfterTheTimelinesWentListsNoGames) {
  MorvexJourney journey;
  open_three_games(journey);
  if (::testing::Test::HasFatalFailure()) return;
  const std::optional<PictureRegion> region = history_region(journey);
  ASSERT_TRUE(region);
  ASSERT_TRUE(window_shows(journey, "History lists the three games", *region));
  fs::remove_all(journey.session->recordings() / "timelines");
  ASSERT_TRUE(journey.click("refresh"));
  journey.rest_pointer();
  AppState& copy = journey.driver->state();
  copy.history.clear();
  copy.timeline_files.clear();
  EXPECT_TRUE(window_shows(journey, "\"No games recorded\"", *region));
}

}  // namespace
}  // namespace morvex::app_testing
