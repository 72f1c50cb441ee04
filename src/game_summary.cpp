/*
 * Turns the raw JSON kept on a timeline into the typed figures of one match history row.
 * summarize_game copies the plain fields, then calls one timeline_* function for each field of the
 * summary. Those functions share no state and can run in any order. They read through small lookup
 * helpers that answer null or nullopt for a missing member or a wrong type, so odd input ends in a
 * fallback instead of an error. Texts are shortened only in summarize_game; the timeline_*
 * functions return them at full length.
 */
#include "src/game_summary.h"

#include <string_view>

#include "base/graphemes.h"

namespace morvex {
namespace {

// Null stands for an absent blob; callers hand the result straight to string_at or whole_at, which
// accept null.
const json::Value* lookup(const std::optional<json::Value>& raw, std::string_view ptr) {
  return raw ? json::pointer(*raw, ptr) : nullptr;
}

// Null covers both a missing member and one of another type. An empty string is still a found
// string, so it wins over later fallbacks in the callers.
const std::string* string_at(const json::Value* value) {
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// A non-negative whole number: JSON's unsigned kind only.
std::optional<std::uint64_t> whole_at(const json::Value* value) {
  // A negative number, a fraction or a quoted "3" gives nullopt, not a converted value.
  if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
  return value->get<std::uint64_t>();
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The member `stats` of `localPlayer` of the end-of-game statistics.
const json::Value* local_player_stats(const Timeline& timeline) {
  // A non-null result implies raw_end_game_stats is set; timeline_stats relies on that when it
  // dereferences the blob again.
  if (!timeline.raw_end_game_stats) return nullptr;
  const json::Value* player = json::member(*timeline.raw_end_game_stats, "localPlayer");
  return player != nullptr ? json::member(*player, "stats") : nullptr;
}

}  // namespace

// A queue name that is a string settles the label alone: if no part matches, the name itself is
// returned and the id is not read. The id counts only when there is no such string.
std::string timeline_queue_label(const Timeline& timeline) {
  if (!timeline.raw_session) return "Custom Game";
  if (const std::string* name = string_at(lookup(timeline.raw_session, "/gameData/queue/name"))) {
    // The first part found wins, and case matters. The name "Normal Draft" contains "Normal" and
    // so gives "Normal", while id 400 without a name gives "Normal Draft".
    static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
        {"Practice", "Practice Tool"},  {"Ranked Solo", "Ranked Solo"},
        {"Ranked Flex", "Ranked Flex"}, {"ARAM", "ARAM"},
        {"Normal", "Normal"},           {"Co-op", "Co-op vs AI"},
    };
    for (const auto& [part, label] : kLabels) {
      if (contains(*name, part)) return std::string(label);
    }
    return *name;
  }
  if (auto id = whole_at(lookup(timeline.raw_session, "/gameData/queue/id"))) {
    switch (*id) {
      case 400:
        return "Normal Draft";
      case 420:
        return "Ranked Solo";
      case 430:
        return "Normal Blind";
      case 440:
        return "Ranked Flex";
      case 450:
        return "ARAM";
      case 3140:
        return "Practice Tool";
      default:
        // Both bounds are included: 800 and 850 give "Co-op vs AI", 851 gives "Custom Game".
        return *id >= 800 && *id <= 850 ? "Co-op vs AI" : "Custom Game";
    }
  }
  return "Custom Game";
}

// Unlike the label, the kind falls through to the id when the name matches no part. With the name
// "Foo" and id 420 the kind is RankedSolo although the label reads "Foo". A new queue needs an
// entry in both functions.
QueueKind timeline_queue_kind(const Timeline& timeline) {
  if (!timeline.raw_session) return QueueKind::Custom;
  if (const std::string* name = string_at(lookup(timeline.raw_session, "/gameData/queue/name"))) {
    // The ranked parts stand before "Draft" and "Blind", so a name holding both, such as "Ranked
    // Flex Draft", counts as ranked.
    static constexpr std::pair<std::string_view, QueueKind> kKinds[] = {
        {"Ranked Solo", QueueKind::RankedSolo},
        {"Ranked Flex", QueueKind::RankedFlex},
        {"ARAM", QueueKind::Aram},
        {"Normal", QueueKind::Normals},
        {"Draft", QueueKind::Normals},
        {"Blind", QueueKind::Normals},
        {"Custom", QueueKind::Custom},
        {"Practice", QueueKind::Custom},
    };
    for (const auto& [part, kind] : kKinds) {
      if (contains(*name, part)) return kind;
    }
  }
  if (auto id = whole_at(lookup(timeline.raw_session, "/gameData/queue/id"))) {
    switch (*id) {
      case 420:
        return QueueKind::RankedSolo;
      case 440:
        return QueueKind::RankedFlex;
      case 450:
        return QueueKind::Aram;
      case 400:
      case 430:
        return QueueKind::Normals;
      default:
        return QueueKind::Custom;
    }
  }
  return QueueKind::Custom;
}

// Only the whole number 1 counts as set; true or "1" does not, since whole_at gives nullopt, which
// never equals 1. WIN is tested first and decides if both are 1.
GameResult timeline_result(const Timeline& timeline) {
  const json::Value* stats = local_player_stats(timeline);
  if (stats == nullptr || !stats->is_object()) return GameResult::NoResult;
  if (whole_at(json::member(*stats, "WIN")) == 1u) return GameResult::Win;
  if (whole_at(json::member(*stats, "LOSE")) == 1u) return GameResult::Loss;
  return GameResult::NoResult;
}

// The end-of-game statistics come first; the live client data serves a timeline that has no
// champion name there.
std::optional<std::string> timeline_champion_name(const Timeline& timeline) {
  if (auto* name = string_at(lookup(timeline.raw_end_game_stats, "/localPlayer/championName"))) {
    return *name;
  }
  if (auto* name = string_at(lookup(timeline.raw_live_client_data, "/activePlayer/championName"))) {
    return *name;
  }
  return std::nullopt;
}

// Sources in order: the end-of-game statistics, then the summoner's gameName, displayName and
// name. A tag is taken only from the same source as its game name, so the two halves cannot come
// from different records.
std::optional<std::string> timeline_riot_id(const Timeline& timeline) {
  // "Player" with tag "EUW" gives "Player#EUW"; a missing or empty tag gives plain "Player"
  // without a dangling "#".
  auto joined = [](const std::string& game_name, const std::string* tag) {
    return tag != nullptr && !tag->empty() ? game_name + "#" + *tag : game_name;
  };
  if (auto* game_name =
          string_at(lookup(timeline.raw_end_game_stats, "/localPlayer/riotIdGameName"))) {
    return joined(*game_name,
                  string_at(lookup(timeline.raw_end_game_stats, "/localPlayer/riotIdTagLine")));
  }
  if (!timeline.raw_summoner || !timeline.raw_summoner->is_object()) return std::nullopt;
  const json::Value& summoner = *timeline.raw_summoner;
  if (auto* game_name = string_at(json::member(summoner, "gameName"))) {
    return joined(*game_name, string_at(json::member(summoner, "tagLine")));
  }
  // A displayName that is present ends the search even when it is not a string: the answer is then
  // nullopt. The member "name" is read only when displayName is absent.
  if (const json::Value* display = json::member(summoner, "displayName")) {
    if (auto* text = string_at(display)) return *text;
    return std::nullopt;
  }
  if (auto* name = string_at(json::member(summoner, "name"))) return *name;
  return std::nullopt;
}

// Gives nullopt only when the stats member is missing. A single missing or mistyped figure reads
// as 0, so a 0 here may also mean "not recorded".
std::optional<PlayerStats> timeline_stats(const Timeline& timeline) {
  const json::Value* stats = local_player_stats(timeline);
  if (stats == nullptr) return std::nullopt;
  // The 32-bit figures keep the low 32 bits of a larger number.
  auto figure = [&](std::string_view key) -> std::uint64_t {
    return whole_at(json::member(*stats, key)).value_or(0);
  };
  PlayerStats out;
  out.kills = static_cast<std::uint32_t>(figure("CHAMPIONS_KILLED"));
  out.deaths = static_cast<std::uint32_t>(figure("NUM_DEATHS"));
  out.assists = static_cast<std::uint32_t>(figure("ASSISTS"));
  out.minions = static_cast<std::uint32_t>(figure("MINIONS_KILLED"));
  out.vision_score = static_cast<std::uint32_t>(figure("VISION_SCORE"));
  out.gold_earned = figure("GOLD_EARNED");
  out.total_damage = figure("TOTAL_DAMAGE_DEALT_TO_CHAMPIONS");
  // The game's own length is preferred, even when it is 0. The recorder's duration is used only if
  // positive, because a negative one cast to unsigned would become a huge length.
  if (auto length = whole_at(json::member(*timeline.raw_end_game_stats, "gameLength"))) {
    out.game_length_secs = *length;
  } else if (timeline.duration_secs > 0) {
    out.game_length_secs = static_cast<std::uint64_t>(timeline.duration_secs);
  }
  return out;
}

// The pointers refer to elements of `events`, so the vector must outlive them and must not grow
// meanwhile.
std::vector<const TimelineEvent*> lp_change_events(const std::vector<TimelineEvent>& events) {
  std::vector<const TimelineEvent*> out;
  for (const TimelineEvent& event : events) {
    if (event.event_type == "lp_change") out.push_back(&event);
  }
  return out;
}

// Chooses one event in up to three passes: the first with a real tier, else the first whose delta
// is not 0, else the first of all. An "UNRANKED" event followed by a "GOLD" one yields the gold
// one. All fields then come from that event, and without a usable delta there is no rank.
std::optional<RankInfo> timeline_rank(const Timeline& timeline) {
  auto events = lp_change_events(timeline.events);
  if (events.empty()) return std::nullopt;
  auto is_ranked = [](const TimelineEvent* e) {
    const std::string* tier = string_at(json::member(e->raw_data, "tier"));
    return tier != nullptr && *tier != "UNRANKED";
  };
  auto zero_delta = [](const TimelineEvent* e) {
    const json::Value* delta = json::member(e->raw_data, "leaguePointsDelta");
    return delta != nullptr && delta->is_number_integer() && delta->get<std::int64_t>() == 0;
  };
  const TimelineEvent* chosen = nullptr;
  for (const TimelineEvent* e : events) {
    if (is_ranked(e)) {
      chosen = e;
      break;
    }
  }
  if (chosen == nullptr) {
    for (const TimelineEvent* e : events) {
      if (!zero_delta(e)) {
        chosen = e;
        break;
      }
    }
  }
  if (chosen == nullptr) chosen = events.front();

  const json::Value& data = chosen->raw_data;
  const json::Value* delta = json::member(data, "leaguePointsDelta");
  if (delta == nullptr) return std::nullopt;
  RankInfo rank;
  if (delta->is_number_unsigned()) {
    // A value above INT64_MAX has no signed counterpart; the cast would turn a gain into a loss,
    // so the rank is dropped.
    if (delta->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    rank.lp_delta = static_cast<std::int64_t>(delta->get<std::uint64_t>());
  } else if (delta->is_number_integer()) {
    rank.lp_delta = delta->get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  const std::string* tier = string_at(json::member(data, "tier"));
  // A missing tier takes the same word that is_ranked treats as having no tier.
  rank.tier = tier != nullptr ? *tier : "UNRANKED";
  if (const std::string* division = string_at(json::member(data, "division"))) {
    rank.division = *division;
  }
  rank.league_points =
      static_cast<std::uint32_t>(whole_at(json::member(data, "leaguePoints")).value_or(0));
  const std::string* series = string_at(json::member(data, "miniseriesProgress"));
  rank.miniseries = series != nullptr && !series->empty();
  return rank;
}

namespace {

// Texts a timeline carries are the game's or the recorder's, of any
// length: the history shows at most this many characters of one, so that
// a hostile name costs neither memory nor layout time.
constexpr std::size_t kShownTextGraphemes = 64;

std::string shown(std::string_view text) {
  return base::shorten_to_graphemes(text, kShownTextGraphemes);
}

// Keeps an unknown text apart from an empty one.
std::optional<std::string> shown_if_any(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return shown(*text);
}

}  // namespace

HistoryEntry summarize_game(const Timeline& timeline) {
  HistoryEntry entry;
  // The id and the video's name and path are copied uncut, because a shortened one would name
  // another file.
  entry.recording_id = timeline.recording_id;
  entry.start_time = timeline.start_time;
  entry.duration_secs = timeline.duration_secs;
  entry.event_count = timeline.events.size();
  entry.video_file = timeline.video_file;
  entry.video_path = timeline.video_path;
  GameSummary& s = entry.summary;
  s.champion = shown_if_any(timeline_champion_name(timeline));
  s.player_name = shown_if_any(timeline_riot_id(timeline));
  s.queue_label = shown(timeline_queue_label(timeline));
  s.queue_kind = timeline_queue_kind(timeline);
  s.result = timeline_result(timeline);
  s.stats = timeline_stats(timeline);
  s.rank = timeline_rank(timeline);
  // timeline_rank returns the event's own texts, so tier and division are shortened here.
  if (s.rank) {
    s.rank->tier = shown(s.rank->tier);
    s.rank->division = shown(s.rank->division);
  }
  return entry;
}

}  // namespace morvex
