/*
 * Checks the History screen from the figures on one game card up to deleting a recording from
 * disk. The tests build rows by hand, put them in an AppState and call history_view, which returns
 * a tree of elements and fills a separate list of pop-ups. Nodes are found by key, and pressing
 * one changes the state but not the tree already built, so a test builds the view again to see the
 * effect. Further tests compare memo records to see whether a card was rebuilt, and compare the
 * committed nodes of two running apps. The deletion tests work on real files in a private home
 * folder, with the pending recording id as the link between the dialog and history_delete_entry.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <optional>

#include "src/app/demo/demo.h"
#include "src/app/lists.h"
#include "src/daemon_dirs.h"
#include "src/palette.h"
#include "src/screens/history_actions.h"
#include "src/screens/history_card.h"
#include "src/screens/history_view.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"
#include "tarn-kit/theme.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::string>;
using tarn::Color;
using tarn::El;

// Stands in for the current time, in seconds, where a test passes the clock to the code itself, so
// that ages come out the same on each run.
UtcTime at(std::int64_t secs) {
  return UtcTime{std::chrono::seconds(secs)};
}

// A minimal row: champion, statistics, rank and video are left unset, and tests rely on those
// gaps. The label stays "Ranked Solo" whatever the queue, so filter tests depend on queue_kind
// alone.
HistoryEntry row(std::string id, QueueKind queue = QueueKind::RankedSolo) {
  HistoryEntry r;
  r.recording_id = std::move(id);
  r.summary.queue_kind = queue;
  r.summary.queue_label = "Ranked Solo";
  return r;
}

// The ratio is kills plus assists over deaths, with zero deaths taken as one: (10 + 5) / 1 gives
// "15.0". The rates per minute divide by the length inside the statistics, while the displayed
// length comes from the row's duration_secs. So 200 over 1500 seconds is 200 / 25 = "8.0", and
// 12345 / 25 = 493.8 rounds to "494".
TEST(GameFigures, FromTheRowsStatistics) {
  struct Case {
    std::string_view what;
    std::optional<PlayerStats> stats;
    std::int64_t duration;
    std::string kda, ratio;
    std::optional<std::string> cs, gold;
    std::string length;
  };
  // The two lengths differ on purpose in the later cases: 4500 seconds prints as "75:00" with no
  // hours part although the statistics say 60. A negative duration prints as "0:00", and a zero
  // length in the statistics gives zero rates instead of a division by zero.
  const Case cases[] = {
      {"no statistics", std::nullopt, 1830, "0/0/0", "0.0", {}, {}, "30:30"},
      {"no deaths count as one", PlayerStats{10, 0, 5, 200, 31, 12345, 0, 1500}, 1500, "10/0/5",
       "15.0", "8.0", "494", "25:00"},
      {"a plain ratio", PlayerStats{3, 4, 5, 0, 0, 0, 0, 60}, 4500, "3/4/5", "2.0", "0.0", "0",
       "75:00"},
      {"thousands of gold a minute", PlayerStats{0, 0, 0, 0, 0, 60000, 0, 60}, -5, "0/0/0", "0.0",
       "0.0", "60.0K", "0:00"},
      {"no game length", PlayerStats{1, 1, 1, 50, 2, 900, 0, 0}, 59, "1/1/1", "2.0", "0.0", "0",
       "0:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryEntry r = row("g");
    r.summary.stats = c.stats;
    r.duration_secs = c.duration;
    GameFigures f = game_figures(r, at(0));
    EXPECT_EQ(f.champion, "Unknown champion");
    EXPECT_EQ(f.kda, c.kda);
    EXPECT_EQ(f.kda_ratio, c.ratio);
    EXPECT_EQ(f.cs_per_minute, c.cs);
    EXPECT_EQ(f.gold_per_minute, c.gold);
    EXPECT_EQ(f.vision.has_value(), c.stats.has_value());
    EXPECT_EQ(f.length, c.length);
  }
}

// The sign is written out for a gain, comes with the number for a loss, and is absent at zero. The
// tier is put in title case; an empty division leaves no trailing space, and UNRANKED drops its
// division even when one is set.
TEST(GameFigures, LeaguePointsAgeAndChampion) {
  struct Case {
    std::optional<RankInfo> rank;
    std::optional<std::string> lp;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {RankInfo{"GOLD", "II", 40, 18, false}, "+18 LP · Gold II"},
      {RankInfo{"SILVER", "", 0, -21, false}, "-21 LP · Silver"},
      {RankInfo{"UNRANKED", "IV", 0, 0, false}, "0 LP · Unranked"},
  };
  for (const Case& c : cases) {
    HistoryEntry r = row("g");
    r.summary.rank = c.rank;
    EXPECT_EQ(game_figures(r, at(0)).league_points, c.lp);
  }
  // A champion set to the empty string stays empty, unlike the unset one above that reads "Unknown
  // champion". The age is 3 * 3600 + 5 = 10805 seconds, cut down to whole hours.
  HistoryEntry r = row("g");
  r.summary.champion = "";
  r.start_time = UtcDateTime{1000, 0};
  GameFigures f = game_figures(r, at(1000 + 3 * 3600 + 5));
  EXPECT_EQ(f.champion, "");
  EXPECT_EQ(f.age, "3 hours ago");
  EXPECT_EQ(outcome_label(GameResult::Win), "Victory");
  EXPECT_EQ(outcome_label(GameResult::Loss), "Defeat");
  EXPECT_EQ(outcome_label(GameResult::NoResult), "Terminated");
}

// The banner takes its colour from the result and the points take theirs from their own sign, so
// the two can disagree: a loss that cost 0 points has a danger banner with success ink.
TEST(GameCard, OutcomeAndLeaguePointColours) {
  AppPalette p = AppPalette::make(1);
  struct Case {
    GameResult result;
    std::optional<std::int64_t> lp;
    Color banner;
    std::optional<Color> lp_ink;
  };
  const Case cases[] = {
      {GameResult::Win, 18, p.with_alpha(Swatch::success, 0.16f), p[Swatch::success]},
      {GameResult::Loss, -21, p.with_alpha(Swatch::danger, 0.16f), p[Swatch::danger]},
      {GameResult::Loss, 0, p.with_alpha(Swatch::danger, 0.16f), p[Swatch::success]},
      {GameResult::NoResult, std::nullopt, p.with_alpha(Swatch::text_muted, 0.16f), std::nullopt},
  };
  AppState state(DaemonClient::spawn(true));
  for (const Case& c : cases) {
    HistoryEntry r = row("g");
    r.summary.result = c.result;
    // Tests whether a value is present, not whether it is nonzero, so the case with 0 points still
    // gets a rank and an "lp" node. Without a rank the card has no such node at all.
    if (c.lp) r.summary.rank = RankInfo{"GOLD", "II", 0, *c.lp, false};
    std::vector<El> overlays;
    // The 4 is the card's position in the list, not part of the recording id "g". It ends up in
    // the keys "game-4" and "menu-4", by which other tests find cards and menus.
    El card = history_game_card(state, p, tarn::kit::kit_theme(true), overlays, r, 4, at(0));
    EXPECT_EQ(card.key_text, "game-4");
    EXPECT_EQ((*card.semantics)->label,
              "Unknown champion, " + std::string(outcome_label(c.result)));
    const El* banner = find_key(card, "banner");
    EXPECT_EQ((*banner->decor)->fill_color, c.banner);
    const El* lp = find_key(card, "lp");
    ASSERT_EQ(lp != nullptr, c.lp_ink.has_value());
    if (lp) {
      EXPECT_EQ((*lp->text)->color, *c.lp_ink);
    }
    // The row has no statistics, so the "stats" node exists but has no children.
    EXPECT_EQ(child_keys(*find_key(card, "stats")), Keys{});
    EXPECT_NE(find_key(card, "menu-4"), nullptr);
  }
}

// The demo's games hold their whole numbers as a timeline file does, so
// their outcome and figures read as a recorded game's would.
TEST(DemoGames, ReadAsTheirTimelineFilesWould) {
  std::vector<Timeline> games = demo_timelines();
  HistoryEntry win = summarize_game(games[0]);
  HistoryEntry loss = summarize_game(games[1]);
  EXPECT_EQ(win.summary.result, GameResult::Win);
  EXPECT_EQ(loss.summary.result, GameResult::Loss);
  // The statistics are optional; the assertion stops the test here before the lines below
  // dereference them.
  ASSERT_TRUE(win.summary.stats);
  EXPECT_EQ(win.summary.stats->gold_earned, 13450u);
  EXPECT_EQ(win.summary.stats->vision_score, 32u);
  EXPECT_EQ(win.summary.stats->game_length_secs, 1830u);
}

// Holds the state and palette that a test edits between views. Each helper builds a new tree from
// them, so a result reflects the state at the time of the call.
class HistoryViewTest : public AppTest {
 protected:
  AppState state = offline();
  AppPalette palette = AppPalette::make(1);

  El view() {
    std::vector<El> overlays;
    return history_view(state, palette, overlays);
  }
  // Gives the keys of the pop-ups that the view asks for, in order. A pop-up without a key becomes
  // "-", so it still makes the list differ from an empty one.
  Keys overlays() {
    std::vector<El> list;
    history_view(state, palette, list);
    Keys keys;
    for (const El& e : list)
      keys.push_back(e.key_text.value_or("-"));
    return keys;
  }
  Keys games() {
    // The tree needs a name here because find_key returns a pointer into it, which must stay valid
    // while the child keys are read.
    El root = view();
    const El* list = find_key(root, "games");
    // "(none)" tells a view without the "games" node from one whose list has no children.
    return list ? child_keys(*list) : Keys{"(none)"};
  }
};

// The total is the larger of the row count and the file count: 5 rows with 3 files read as 5.
// While fewer files have been requested than exist, the number of rows is added as "loaded". With
// 2 rows, 45 files and 20 requested, that is 2 and not 20, since a requested file need not have
// given a row.
TEST_F(HistoryViewTest, TheCountLine) {
  struct Case {
    std::size_t rows, files, read;
    std::string_view text;
  };
  for (const Case& c :
       {Case{0, 0, 0, "0 recordings"}, Case{1, 3, 1, "3 recordings · 1 loaded"},
        Case{3, 3, 3, "3 recordings"}, Case{5, 3, 3, "5 recordings"}, Case{1, 1, 1, "1 recording"},
        Case{2, 45, 20, "45 recordings · 2 loaded"}}) {
    state.history.assign(c.rows, row("g"));
    state.timeline_files.assign(c.files, "t.json");
    state.history_requested = c.read;
    EXPECT_EQ(history_count_text(state), c.text);
  }
}

// A queue filter counts what the list shows of all the games.
TEST_F(HistoryViewTest, TheCountLineUnderAFilter) {
  state.history = {row("a", QueueKind::RankedSolo), row("b", QueueKind::Aram),
                   row("c", QueueKind::Custom), row("d", QueueKind::Aram)};
  state.timeline_files.assign(4, "t.json");
  state.history_requested = 4;
  struct Case {
    QueueKind queue;
    std::string_view text;
  };
  for (const Case& c : {Case{QueueKind::RankedSolo, "1 of 4 recordings"},
                        Case{QueueKind::Aram, "2 of 4 recordings"}}) {
    // The filter is one byte that holds either a queue's number or kAllQueues, hence the cast.
    state.history_filter = static_cast<std::uint8_t>(c.queue);
    EXPECT_EQ(history_count_text(state), c.text);
  }
  state.history_filter = kAllQueues;
  EXPECT_EQ(history_count_text(state), "4 recordings");
}

// Card keys count positions within the filtered list, not within the history. Filter 3 leaves b
// and d, which stand at 1 and 3 in the history but become game-0 and game-1.
TEST_F(HistoryViewTest, TheFilterChoosesTheCards) {
  state.history = {row("a", QueueKind::RankedSolo), row("b", QueueKind::Aram),
                   row("c", QueueKind::Custom), row("d", QueueKind::Aram)};
  state.history_loaded = true;
  struct Case {
    std::uint8_t filter;
    Keys cards;
  };
  for (const Case& c : {Case{kAllQueues, {"game-0", "game-1", "game-2", "game-3"}},
                        Case{3, {"game-0", "game-1"}}, Case{4, {"game-0"}}, Case{1, {"empty"}}}) {
    state.history_filter = c.filter;
    EXPECT_EQ(games(), c.cards) << int(c.filter);
  }
  state.history_filter = 1;
  EXPECT_EQ((*find_key(view(), "empty-title")->text)->text, "No games match this filter");
  // Filter 1 is still set, yet the text changes: an empty history is reported ahead of a filter
  // that matches nothing. In the same way, a history that is not yet loaded shows "loading" ahead
  // of either message.
  state.history.clear();
  EXPECT_EQ((*find_key(view(), "empty-title")->text)->text, "No games recorded");
  state.history_loaded = false;
  EXPECT_EQ(games(), Keys{"loading"});
  El root = view();
  EXPECT_EQ(child_keys(*find_key(root, "filters")),
            (Keys{"All", "Ranked Solo", "Ranked Flex", "Normals", "ARAM", "Custom"}));
}

TEST_F(HistoryViewTest, AFilterTabSetsTheFilterAndKeepsTheScroll) {
  state.history = {row("a")};
  state.history_loaded = true;
  // Starts on a filter that hides row a, so that pressing "All" makes a visible change to the
  // state.
  state.history_filter = 1;
  El root = view();
  press(*find_key(root, "All"), state);
  EXPECT_EQ(state.history_filter, kAllQueues);
  // The old tree still shows the earlier selection; the pressed tab reads as selected once the
  // view is built from the changed state.
  root = view();
  EXPECT_TRUE((*(*find_key(root, "All")->semantics)->behaviour)->selected);
}

// The card menu belongs to a row as well as to a position: after a filter
// change puts another game there, no menu opens on it, and the next action
// on the list drops the stale one.
TEST_F(HistoryViewTest, TheCardMenuStaysWithItsGame) {
  state.history = {row("a", QueueKind::RankedSolo), row("b", QueueKind::Aram),
                   row("c", QueueKind::Aram)};
  state.history_loaded = true;
  El root = view();
  press(*find_key(root, "menu-2"), state);
  // The menu stores both the position and the recording id, and counts as open only where both
  // match.
  EXPECT_EQ(state.history_menu, (RowMenu{2, "c"}));
  EXPECT_TRUE(row_menu_open(state.history_menu, 2, "c"));
  Keys open = overlays();
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(open.front(), "menu-2-scrim");
  // Staleness is judged against the list as it stands before the filter changes. There, position 2
  // still holds c, so the menu survives this call and goes stale only afterwards.
  select_queue_filter(state, 3);
  EXPECT_TRUE(state.history_menu) << "the filter change itself keeps the menu";
  EXPECT_EQ(overlays(), Keys{}) << "b and c stand at 0 and 1 now: no row at 2";
  // Under the filter c has moved to position 1, but the menu was opened at 2, so the matching id
  // is not enough.
  EXPECT_FALSE(row_menu_open(state.history_menu, 1, "c"));
  // Removes b, which leaves a and c in the history and c alone under the filter.
  state.history.erase(state.history.begin() + 1);
  drop_stale_history_menu(state);
  EXPECT_FALSE(state.history_menu) << "position 2 is gone";
  state.history_filter = kAllQueues;
  // Position 0 holds a while no filter is set, so this menu is stale from the start. Filter 3
  // would put c at position 0 and make it match again, so the drop below shows that the check
  // comes before the switch.
  state.history_menu = RowMenu{0, "c"};
  EXPECT_EQ(overlays(), Keys{});
  select_queue_filter(state, 3);
  EXPECT_FALSE(state.history_menu) << "another game stood at position 0";
}

// The memo record a card of the list stands for; none when the card was
// built for this view alone.
std::optional<base::Rc<tarn::MemoRecord>> card_memo(const El& root, std::string_view key) {
  const El* card = find_key(root, key);
  if (card == nullptr || !card->memo) return std::nullopt;
  // The record is returned by value, so a caller can keep it and compare it after the tree it came
  // from is gone, as happens when the tree is a temporary from view().
  return *card->memo;
}

// Compares identity, not content. Two missing records do not count as the same, so callers first
// assert that the records exist; otherwise a card without one would read as rebuilt.
bool same_memo(const std::optional<base::Rc<tarn::MemoRecord>>& a,
               const std::optional<base::Rc<tarn::MemoRecord>>& b) {
  return a && b && base::Rc<tarn::MemoRecord>::ptr_eq(*a, *b);
}

// A card is built again only when what it shows changed; otherwise the
// view hands out the same recording, and the commit carries its nodes.
TEST_F(HistoryViewTest, ACardIsBuiltAgainOnlyWhenWhatItShowsChanged) {
  state.history_loaded = true;
  struct Case {
    const char* what;
    std::function<void()> change;
    bool built_again;
  };
  // history_view takes no time argument, so the start time is set relative to the real clock. The
  // extra 5 seconds in the case below keep the age just past the three-hour boundary.
  const auto now_minus = [](std::int64_t secs) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return UtcDateTime{std::chrono::duration_cast<std::chrono::seconds>(now).count() - secs, 0};
  };
  // Each change is followed by a look at the card game-1. The last one edits game-0 instead, and
  // game-1 must keep its record, which shows that a card depends on its own row and not on its
  // neighbours.
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"the champion", [this] { state.history[1].summary.champion = "Jinx"; }, true},
      {"the length", [this] { state.history[1].duration_secs = 61; }, true},
      {"another game at its place", [this] { state.history[1].recording_id = "other"; }, true},
      {"its age text", [&] { state.history[1].start_time = now_minus(3 * 3600 + 5); }, true},
      {"the palette", [this] { palette = AppPalette::make(0); }, true},
      {"another game's result", [this] { state.history[0].summary.result = GameResult::Win; },
       false},
  };

  for (const Case& c : cases) {
    // The changes edit the fixture's shared state, so the rows and the palette are put back before
    // each case.
    state.history = {row("a"), row("b"), row("c")};
    palette = AppPalette::make(1);
    const El before = view();
    const std::optional<base::Rc<tarn::MemoRecord>> kept = card_memo(before, "game-1");
    ASSERT_TRUE(kept) << c.what;
    c.change();
    const El after = view();
    ASSERT_TRUE(card_memo(after, "game-1")) << c.what;
    EXPECT_EQ(!same_memo(card_memo(after, "game-1"), kept), c.built_again) << c.what;
    EXPECT_EQ(text_of(after, "champion"), text_of(before, "champion")) << "game-0 " << c.what;
  }
  EXPECT_EQ(text_of(view(), "champion"), "Unknown champion");
}

// A card whose menu is open is built for each view with its pop-up, and
// kept again once the menu closes.
TEST_F(HistoryViewTest, ACardWithItsMenuOpenIsBuiltForEachView) {
  state.history = {row("a"), row("b")};
  state.history_loaded = true;
  const std::optional<base::Rc<tarn::MemoRecord>> closed = card_memo(view(), "game-1");
  ASSERT_TRUE(closed);
  state.history_menu = RowMenu{1, "b"};
  EXPECT_FALSE(card_memo(view(), "game-1"));
  ASSERT_FALSE(overlays().empty());
  EXPECT_EQ(overlays().front(), "menu-1-scrim");
  EXPECT_NE(find_key(view(), "menu-1-trigger"), nullptr);
  state.history_menu.reset();
  EXPECT_EQ(overlays(), Keys{});
  const std::optional<base::Rc<tarn::MemoRecord>> again = card_memo(view(), "game-1");
  ASSERT_TRUE(again);
  // The record from before the menu opened does not come back; closing the menu leads to a new
  // one.
  EXPECT_FALSE(same_memo(again, closed));
}

// The committed History of kept cards is the one built afresh: every node
// at its path with its text and box, after a game changed in the middle of
// the list.
TEST(HistoryKeptCards, TheCommittedListIsTheOneBuiltAfresh) {
  // Declared before both apps so that it is destroyed after them.
  PrivateWorld world;
  const auto committed = [](AppDriver& app) {
    std::vector<std::string> lines;
    const tarn::Runtime& rt = app.runtime();
    for (std::size_t i = 0; i < rt.tree.nodes.size(); ++i) {
      const tarn::RetainedNode& n = rt.tree.nodes[i];
      // The painted list can be shorter than the node list, so a node without an entry gets a
      // default box. Printed with "{}", coordinates keep enough digits that different values give
      // different lines.
      const tarn::Rect r = i < rt.paint.painted.size() ? rt.paint.painted[i].rect : tarn::Rect{};
      lines.push_back(fmt::format("{} {} {} {} {} {}", n.path.view(),
                                  n.text ? (*n.text)->text : "", r.x, r.y, r.width, r.height));
    }
    return lines;
  };
  // Frames until nothing moves: changed texts take their new sizes, the
  // scroll bar shows.
  const auto settle = [](AppDriver& app) {
    // The limit of 240 frames at 1/60 second is 4 seconds of app time, so an animation that never
    // ends cannot hang the test.
    for (int i = 0; i < 240 && app.frame(1.0 / 60.0); ++i) {
    }
  };
  AppDriver kept{{"--snap=demo"}};
  kept.scene("many");
  // Dates, not ages, which could change between the two builds.
  for (HistoryEntry& game : kept.state().history)
    game.start_time = UtcDateTime{1'600'000'000, 0};
  kept.show();
  const std::size_t cards = filter_history_by_queue(kept.state().history, kept.state()).size();
  // More than 20 cards also means that history[7], edited below, exists.
  ASSERT_GT(cards, 20u);
  EXPECT_GE(kept.runtime().commit.state.memo.entries.size(), cards) << "each card a memo run";
  kept.state().history[7].summary.champion = "Ahri";
  kept.state().history[7].summary.result = GameResult::Loss;
  // The rows were edited directly and not through input, so the runtime is marked dirty by hand to
  // make the next frames pick up the change.
  kept.runtime().commit.dirty = 1;
  settle(kept);

  AppDriver fresh{{"--snap=demo"}};
  fresh.scene("many");
  // Copied after the scene has been set up and before the first show, so this app builds its cards
  // with the final values and has no earlier version of them to keep.
  fresh.state().history = kept.state().history;
  fresh.show();
  settle(fresh);
  const std::vector<std::string> a = committed(kept);
  const std::vector<std::string> b = committed(fresh);
  // Stops on a difference in length, since the loop below indexes both lists by the size of the
  // first.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(a[i], b[i]) << "node " << i;
  // Two equal lists could both lack the edited card, so its new champion must also be found in the
  // tree.
  EXPECT_NE(kept.tree().find("\"Ahri\""), std::string::npos);
}

// A recording folder of the private world with one game: its timeline
// and its video.
class HistoryDeleteTest : public AppTest {
 protected:
  AppState state = offline();
  fs::path recordings = home / "data/recordings";

  // Writes the two files and returns their row. The row names just the video; the timeline is
  // found by the recording id, so the file name must be the id plus ".json". A repeated id writes
  // the same files again and gives a second row for them.
  HistoryEntry game(std::string id) {
    home.write("data/recordings/timelines/" + id + ".json", "{}");
    fs::path video = home.write("data/recordings/" + id + ".mp4", "video");
    HistoryEntry r = row(id);
    r.video_path = video;
    return r;
  }

  // The card menu's Delete, then the dialog's answer.
  void delete_through_the_dialog(std::size_t card, bool yes) {
    // Without this the view shows "loading" in place of the cards, and there would be no menu to
    // press.
    state.history_loaded = true;
    AppPalette palette = AppPalette::make(1);
    std::vector<El> overlays;
    El root = history_view(state, palette, overlays);
    std::string menu = "menu-" + std::to_string(card);
    press(*find_key(root, menu), state);
    // Pressing the menu button only changed the state. The pop-up appears in the next view, and
    // the list is emptied first so that the search sees that view's pop-ups alone.
    overlays.clear();
    root = history_view(state, palette, overlays);
    const El* item = nullptr;
    for (const El& o : overlays)
      if (!item) item = find_key(o, menu + "-item0");
    // A failed ASSERT leaves this helper but not the test that called it, so later checks in the
    // caller still run.
    ASSERT_NE(item, nullptr) << "the open menu's Delete";
    press(*item, state);
    // The card number serves both as the position in the shown list and as the index into the
    // history, so the helper needs a state where no filter makes them differ.
    EXPECT_EQ(state.pending_history_delete, state.history[card].recording_id);
    std::vector<El> dialog;
    history_delete_dialog(state, palette, dialog);
    ASSERT_EQ(dialog.size(), 2u);
    press(*find_key(dialog[1], yes ? "delete-yes" : "delete-no"), state);
    // Either answer must clear both the pending id and the open menu.
    EXPECT_FALSE(state.pending_history_delete);
    EXPECT_FALSE(state.history_menu);
  }
};

TEST_F(HistoryDeleteTest, YesRemovesTheTimelineAndTheVideo) {
  state.history = {game("g1"), game("g2")};
  // "No" comes first on the same card, which shows that opening the dialog and turning it down
  // leaves the files and the rows alone.
  delete_through_the_dialog(0, false);
  EXPECT_TRUE(fs::exists(recordings / "timelines/g1.json"));
  EXPECT_EQ(state.history.size(), 2u);

  delete_through_the_dialog(0, true);
  EXPECT_FALSE(fs::exists(recordings / "timelines/g1.json"));
  EXPECT_FALSE(fs::exists(recordings / "g1.mp4"));
  EXPECT_TRUE(fs::exists(recordings / "g2.mp4"));
  ASSERT_EQ(state.history.size(), 1u);
  EXPECT_EQ(state.history[0].recording_id, "g2");
  EXPECT_EQ(state.notice, (Notice{"Recording deleted", false}));
}

// The tracks a review extracted go with their game; another game's stay.
TEST_F(HistoryDeleteTest, YesRemovesTheGamesExtractedTracks) {
  state.history = {game("g1"), game("g2")};
  // g1 has just video_path set, while g2 has video_file as well, so the cache folder is looked up
  // for both kinds of row. The folder's name includes the ".mp4".
  state.history[1].video_file = "g2.mp4";
  home.write("data/audio-cache/g1.mp4/track-0.m4a", "a");
  home.write("data/audio-cache/g1.mp4/track-1.m4a", "a");
  home.write("data/audio-cache/g2.mp4/track-0.m4a", "a");
  delete_through_the_dialog(0, true);
  EXPECT_FALSE(fs::exists(home / "data/audio-cache/g1.mp4"));
  EXPECT_TRUE(fs::exists(home / "data/audio-cache/g2.mp4/track-0.m4a"));
  // Named by the timeline's file name, even with the video already gone.
  fs::remove(recordings / "g2.mp4");
  delete_through_the_dialog(0, true);
  EXPECT_FALSE(fs::exists(home / "data/audio-cache/g2.mp4"));
  // The shared parent folder stays even after the last game's folder has gone.
  EXPECT_TRUE(fs::exists(home / "data/audio-cache"));
  EXPECT_EQ(state.notice, (Notice{"Recording deleted", false}));
}

TEST_F(HistoryDeleteTest, DeletingTheReviewedGameClosesItsReviewFirst) {
  // Rows are removed by recording id and not by position, so deleting g1 takes the first and the
  // third row and leaves g2.
  state.history = {game("g1"), game("g2"), game("g1")};
  state.review.timeline = Timeline{};
  state.review.timeline->recording_id = "g2";
  state.pending_history_delete = "g1";
  history_delete_entry(state);
  EXPECT_TRUE(state.review.timeline) << "another game's review stays open";
  ASSERT_EQ(state.history.size(), 1u) << "both rows of g1 go";
  state.pending_history_delete = "g2";
  history_delete_entry(state);
  EXPECT_FALSE(state.review.timeline);
  EXPECT_TRUE(state.history.empty());
}

// A missing video is no error: the timeline and the row still go, and the notice is the same as
// for a full deletion.
TEST_F(HistoryDeleteTest, FilesAlreadyGoneCountAsDeleted) {
  state.history = {game("g1")};
  fs::remove(recordings / "g1.mp4");
  delete_through_the_dialog(0, true);
  EXPECT_FALSE(fs::exists(recordings / "timelines/g1.json"));
  EXPECT_TRUE(state.history.empty());
  EXPECT_EQ(state.notice, (Notice{"Recording deleted", false}));
}

// A timeline from outside names paths beyond the recordings folder; only
// the recordings folders' own files can go.
TEST_F(HistoryDeleteTest, AHostileTimelineRemovesNothingOutside) {
  fs::path kept = home.write("data/x.json", "{}");
  fs::path outside = home.write("elsewhere/game.mp4", "video");
  fs::create_directories(recordings / "timelines");
  fs::create_symlink(outside, recordings / "linked.mp4");
  struct Case {
    std::string id;
    std::optional<fs::path> video_path;
    std::optional<std::string> video_file;
  };
  // The video paths reach the outside file in different ways. From data/recordings,
  // "../../elsewhere/game.mp4" climbs two levels to the home folder and then down. The link lies
  // inside the folder but points out of it. An absolute video_file replaces the folder when the
  // two are joined as paths.
  const Case cases[] = {
      {"../x", std::nullopt, std::nullopt},
      {"../../data/x", outside, std::nullopt},
      {"r1", recordings / "../../elsewhere/game.mp4", std::nullopt},
      {"r2", std::nullopt, "../../elsewhere/game.mp4"},
      {"r3", recordings / "linked.mp4", std::nullopt},
      {"r4", std::nullopt, outside.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HistoryEntry r = row(c.id);
    r.video_path = c.video_path;
    r.video_file = c.video_file;
    // Each case starts with its own single row, while the two outside files are written once and
    // must survive the whole loop.
    state.history = {r};
    state.pending_history_delete = c.id;
    history_delete_entry(state);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(outside));
  }
}

TEST_F(HistoryDeleteTest, AFileThatStaysKeepsTheRow) {
  state.history = {game("g1")};
  // A folder with something in it cannot be removed as a file.
  fs::remove(recordings / "timelines/g1.json");
  home.write("data/recordings/timelines/g1.json/inside", "x");
  state.pending_history_delete = "g1";
  history_delete_entry(state);
  ASSERT_TRUE(state.notice);
  EXPECT_TRUE(state.notice->is_error);
  // Only the start of the message is compared, because the text after the colon describes the
  // system's error and can vary.
  EXPECT_TRUE(state.notice->text.starts_with("could not delete " +
                                             (recordings / "timelines/g1.json").string() + ": "))
      << state.notice->text;
  EXPECT_EQ(state.history.size(), 1u);
  EXPECT_TRUE(fs::exists(recordings / "g1.mp4")) << "the video stays with its timeline";
}

TEST_F(HistoryDeleteTest, ARowGoneBeforeYesDeletesNothing) {
  state.history = {game("g1")};
  // The pending id matches no row, as when the list changed while the dialog was open. The call
  // ends without a notice and uses up the id, so the second call below has nothing pending.
  state.pending_history_delete = "g9";
  history_delete_entry(state);
  EXPECT_FALSE(state.notice);
  EXPECT_EQ(state.history.size(), 1u);
  history_delete_entry(state);
  EXPECT_FALSE(state.notice) << "nothing pending does nothing";
}

}  // namespace
}  // namespace morvex::app_testing
