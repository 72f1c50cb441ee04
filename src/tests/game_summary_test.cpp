/*
 * Checks how a parsed timeline is condensed into what the history shows: queue, result,
 * statistics, champion, player name and rank. Each test hands a few JSON fields to one helper,
 * which wraps them into a whole timeline, parses it with both the full and the row parser and
 * compares the two summaries. The tests then look at the summary or at a single reading function,
 * with much attention to values that are missing or of the wrong JSON type.
 */
#include "src/game_summary.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/json/reader.h"
#include "src/timeline_row.h"

namespace morvex {
namespace {

// Takes JSON members without the outer braces or a leading comma; an empty text leaves just the id
// and the start time. Because it returns a value it cannot use the ASSERT macros, so a failed
// parse is recorded and the test goes on with an empty timeline.
Timeline with(std::string_view fields) {
  std::string text = R"({"recording_id": "r", "start_time": "2026-03-14T18:05:09Z")";
  if (!fields.empty()) text += ", " + std::string(fields);
  text += "}";
  auto t = parse_timeline(text);
  EXPECT_TRUE(t) << text << ": " << t.error();
  // The history row's reading leaves out raw values no row looks at; every
  // summary here must come out the same from it.
  auto row = parse_timeline_for_row(text);
  EXPECT_TRUE(row) << text << ": " << row.error();
  if (t && row) {
    // Both parses must have succeeded before their values are used, hence the check around this
    // comparison.
    EXPECT_TRUE(summarize_game(*row) == summarize_game(*t)) << text;
  }
  return t ? *t : Timeline{};
}

TEST(GameSummary, NothingKnown) {
  HistoryEntry e = summarize_game(with(""));
  EXPECT_EQ(e.summary.queue_label, "Custom Game");
  EXPECT_EQ(e.summary.queue_kind, QueueKind::Custom);
  EXPECT_EQ(e.summary.result, GameResult::NoResult);
  EXPECT_FALSE(e.summary.champion);
  EXPECT_FALSE(e.summary.player_name);
  EXPECT_FALSE(e.summary.stats);
  EXPECT_FALSE(e.summary.rank);
  EXPECT_EQ(e.recording_id, "r");
  EXPECT_EQ(e.event_count, 0u);
}

// A timeline's names reach the history cut to what a card can show: a
// 10 MB champion name, a 5 MB queue name and a 1 MB player name come out
// as 64 characters ending in an ellipsis, and short ones as they are.
TEST(GameSummary, TextsFromTheTimelineAreCutToWhatTheHistoryShows) {
  const std::string huge(10'000'000, 'A');
  const std::string big(5'000'000, 'Q');
  const std::string large(1'000'000, 'P');
  HistoryEntry e =
      summarize_game(with(R"("raw_end_game_stats": {"localPlayer": {"championName": ")" + huge +
                          R"(", "riotIdGameName": ")" + large + R"(", "riotIdTagLine": "EUW"}},
         "raw_session": {"gameData": {"queue": {"name": ")" +
                          big + R"("}}})"));
  // 63 letters and the ellipsis make 64 characters but 66 bytes, since the ellipsis takes three
  // bytes in UTF-8: the limit counts characters.
  const std::string cut = std::string(63, 'A') + "\u2026";
  EXPECT_EQ(e.summary.champion, cut);
  EXPECT_EQ(e.summary.player_name, std::string(63, 'P') + "\u2026");
  EXPECT_EQ(e.summary.queue_label, std::string(63, 'Q') + "\u2026");

  HistoryEntry short_names = summarize_game(with(
      R"("raw_end_game_stats": {"localPlayer": {"championName": "Ahri", "riotIdGameName": "G",
         "riotIdTagLine": "EUW"}})"));
  EXPECT_EQ(short_names.summary.champion, "Ahri");
  EXPECT_EQ(short_names.summary.player_name, "G#EUW");
}

TEST(GameSummary, QueueLabelAndKind) {
  struct Case {
    const char* session;
    const char* label;
    QueueKind kind;
  };
  // A name that is a string decides the label even when it is empty; with no name, or one of
  // another type such as 7, the id does. Label and kind can differ in source: Swiftplay with id
  // 450 keeps its name but is of kind Aram. An unlisted id such as 900, or 420.0, which is no
  // integer, ends at Custom Game.
  const Case cases[] = {
      {R"({"gameData": {"queue": {"name": "Ranked Solo/Duo", "id": 440}}})", "Ranked Solo",
       QueueKind::RankedSolo},
      {R"({"gameData": {"queue": {"name": "Practice Tool"}}})", "Practice Tool", QueueKind::Custom},
      {R"({"gameData": {"queue": {"name": "Swiftplay", "id": 450}}})", "Swiftplay",
       QueueKind::Aram},
      {R"({"gameData": {"queue": {"name": "Draft Pick"}}})", "Draft Pick", QueueKind::Normals},
      {R"({"gameData": {"queue": {"name": "Co-op vs. AI Intro"}}})", "Co-op vs AI",
       QueueKind::Custom},
      {R"({"gameData": {"queue": {"name": ""}}})", "", QueueKind::Custom},
      {R"({"gameData": {"queue": {"id": 830}}})", "Co-op vs AI", QueueKind::Custom},
      {R"({"gameData": {"queue": {"id": 430}}})", "Normal Blind", QueueKind::Normals},
      {R"({"gameData": {"queue": {"id": 400}}})", "Normal Draft", QueueKind::Normals},
      {R"({"gameData": {"queue": {"id": 3140}}})", "Practice Tool", QueueKind::Custom},
      {R"({"gameData": {"queue": {"id": 900}}})", "Custom Game", QueueKind::Custom},
      {R"({"gameData": {"queue": {"id": 420.0}}})", "Custom Game", QueueKind::Custom},
      {R"({"gameData": {"queue": {"name": 7, "id": 420}}})", "Ranked Solo", QueueKind::RankedSolo},
      {R"({})", "Custom Game", QueueKind::Custom},
  };
  for (const auto& c : cases) {
    Timeline t = with(std::string(R"("raw_session": )") + c.session);
    EXPECT_EQ(timeline_queue_label(t), c.label) << c.session;
    EXPECT_EQ(timeline_queue_kind(t), c.kind) << c.session;
  }
}

TEST(GameSummary, Result) {
  struct Case {
    const char* stats;
    GameResult result;
  };
  // Only the integer 1 counts as set, not true or 1.0. WIN is looked at first, so it beats LOSE
  // when both are 1, but a WIN of true is passed over and LOSE then decides. Containers of the
  // wrong type give no result instead of an error.
  const Case cases[] = {
      {R"({"localPlayer": {"stats": {"WIN": 1, "LOSE": 1}}})", GameResult::Win},
      {R"({"localPlayer": {"stats": {"WIN": 0, "LOSE": 1}}})", GameResult::Loss},
      {R"({"localPlayer": {"stats": {"WIN": true}}})", GameResult::NoResult},
      {R"({"localPlayer": {"stats": {"WIN": true, "LOSE": 1}}})", GameResult::Loss},
      {R"({"localPlayer": {"stats": {"WIN": 1.0}}})", GameResult::NoResult},
      {R"({"localPlayer": {"stats": []}})", GameResult::NoResult},
      {R"({"localPlayer": 1})", GameResult::NoResult},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timeline_result(with(std::string(R"("raw_end_game_stats": )") + c.stats)), c.result)
        << c.stats;
  }
}

TEST(GameSummary, Statistics) {
  auto stats = timeline_stats(with(R"("duration_secs": 1800, "raw_end_game_stats": {"localPlayer":
      {"stats": {"CHAMPIONS_KILLED": -1, "NUM_DEATHS": 4, "ASSISTS": 9, "MINIONS_KILLED": 4294967297,
                 "VISION_SCORE": 23.5, "GOLD_EARNED": 12000, "TOTAL_DAMAGE_DEALT_TO_CHAMPIONS": 30000}}})"));
  ASSERT_TRUE(stats);
  // A negative count becomes 0, as does 23.5, which is no integer. 4294967297 is 2^32 + 1 and
  // comes out as 1, its low 32 bits. The length falls back to duration_secs here. The extra
  // parentheses keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(*stats, (PlayerStats{0, 4, 9, 1, 0, 12000, 30000, 1800}));
  auto own_length = timeline_stats(with(
      R"("duration_secs": 1800, "raw_end_game_stats": {"gameLength": 1799, "localPlayer": {"stats": {}}})"));
  // gameLength goes before duration_secs when both are present, and empty stats still yield
  // statistics, with zeros.
  EXPECT_EQ(*own_length, (PlayerStats{.game_length_secs = 1799}));
  auto negative = timeline_stats(
      with(R"("duration_secs": -5, "raw_end_game_stats": {"localPlayer": {"stats": 3}})"));
  // The negative duration becomes 0. A stats value of any type, even 3, yields zero statistics;
  // the next check shows that none come back when the key is absent.
  EXPECT_EQ(*negative, PlayerStats{});
  EXPECT_FALSE(timeline_stats(with(R"("raw_end_game_stats": {"localPlayer": {}})")));
}

TEST(GameSummary, ChampionAndPlayerName) {
  struct Case {
    const char* fields;
    std::optional<std::string> champion;
    std::optional<std::string> name;
  };
  // Presence decides the source, not content: an empty championName in the end-of-game data still
  // hides Ahri in the live data, and a displayName of 5 gives no name although a usable one
  // follows. An empty tag drops the "#", while an empty game name keeps it, as in "#NA1". The
  // optionals tell an empty text from none.
  const Case cases[] = {
      {R"("raw_end_game_stats": {"localPlayer": {"championName": "", "riotIdGameName": "G",
          "riotIdTagLine": "EUW"}}, "raw_live_client_data": {"activePlayer": {"championName": "Ahri"}})",
       "", "G#EUW"},
      {R"("raw_end_game_stats": {"localPlayer": {"riotIdGameName": "G", "riotIdTagLine": ""}})",
       std::nullopt, "G"},
      {R"("raw_live_client_data": {"activePlayer": {"championName": "Ahri"}},
          "raw_summoner": {"gameName": "", "tagLine": "NA1"})",
       "Ahri", "#NA1"},
      {R"("raw_summoner": {"displayName": 5, "name": "N"})", std::nullopt, std::nullopt},
      {R"("raw_summoner": {"displayName": "D", "name": "N"})", std::nullopt, "D"},
      {R"("raw_summoner": {"name": "N"})", std::nullopt, "N"},
      {R"("raw_summoner": ["N"])", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Timeline t = with(c.fields);
    EXPECT_EQ(timeline_champion_name(t), c.champion) << c.fields;
    EXPECT_EQ(timeline_riot_id(t), c.name) << c.fields;
  }
}

TEST(GameSummary, RankChoice) {
  auto rank_of = [](std::string_view events) {
    return timeline_rank(with(std::string(R"("events": )") + std::string(events)));
  };
  // The events array of lp_change events with these raw data. Built by
  // appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string&&
  // at -O3.
  auto lp_changes = [](std::initializer_list<std::string_view> raws) {
    std::string out = "[";
    for (std::string_view raw : raws) {
      // The opening bracket alone has size 1, so a comma is added from the second event on.
      if (out.size() > 1) out += ",";
      out += R"({"event_type": "lp_change", "raw_data": )";
      out += raw;
      out += "}";
    }
    out += "]";
    return out;
  };
  // The first event has a delta of 0, so the later one with 18 is chosen; a progress text that is
  // not empty sets the last field.
  auto second = rank_of(lp_changes({R"({"tier": "UNRANKED", "leaguePointsDelta": 0})",
                                    R"({"tier": "GOLD", "division": "II", "leaguePoints": 40,
                               "leaguePointsDelta": 18, "miniseriesProgress": "WLN"})"}));
  EXPECT_EQ(second, (RankInfo{"GOLD", "II", 40, 18, true}));
  // Both tiers are equal here, so the nonzero delta alone makes the choice.
  auto unranked = rank_of(lp_changes({R"({"tier": "UNRANKED", "leaguePointsDelta": 0})",
                                      R"({"tier": "UNRANKED", "leaguePointsDelta": 15})"}));
  EXPECT_EQ(unranked, (RankInfo{"UNRANKED", "", 0, 15, false}));
  // 18.0 is not an integer, so the event carries no usable delta and there is no rank.
  EXPECT_FALSE(rank_of(lp_changes({R"({"tier": "GOLD", "leaguePointsDelta": 18.0})"})));
  EXPECT_EQ(rank_of(lp_changes({R"({"leaguePointsDelta": -12, "miniseriesProgress": ""})"})),
            (RankInfo{"UNRANKED", "", 0, -12, false}));
  // The event type is compared with its case.
  EXPECT_FALSE(rank_of(R"([{"event_type": "LP_change", "raw_data": {"leaguePointsDelta": 1}}])"));
  // 9223372036854775808 is 2^63, one more than a signed 64-bit delta can hold, so the event is
  // passed over.
  EXPECT_FALSE(
      rank_of(lp_changes({R"({"tier": "GOLD", "leaguePointsDelta": 9223372036854775808})"})));
  // The first of all-zero deltas is chosen.
  EXPECT_EQ(
      rank_of(lp_changes({R"({"tier": "UNRANKED", "leaguePointsDelta": 0, "leaguePoints": 3})",
                          R"({"tier": "UNRANKED", "leaguePointsDelta": 0})"}))
          ->league_points,
      3u);
}

}  // namespace
}  // namespace morvex
