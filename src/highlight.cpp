/*
 * Turns a timeline's "kill" events into titled stretches of video time. build_highlights runs the
 * steps in an order that matters: event_highlights makes one stretch per event and notes the kill
 * and death times in Moments, add_chain_highlights reads those to add multi and trade kills, and
 * the whole is then sorted, merged and rid of short stretches. Merging relies on the sort, because
 * it compares each stretch only with the last one kept. Player names are compared through
 * names_match, which works on UTF-8 bytes without copying.
 */
#include "src/highlight.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "platform/json/value.h"

namespace morvex {
namespace {

// In seconds. It bounds the gap between neighbouring kills and also how long after the last kill a
// death still makes a trade.
constexpr double kChainGap = 12.0;

// Length of the Unicode White_Space character at the start of s, or 0.
std::size_t white_space_at(std::string_view s) {
  if (s.empty()) return 0;
  auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
  // U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
  if (starts("\xc2\x85") || starts("\xc2\xa0")) return 2;
  if (starts("\xe1\x9a\x80") || starts("\xe2\x80\xa8") || starts("\xe2\x80\xa9") ||
      starts("\xe2\x80\xaf") || starts("\xe2\x81\x9f") || starts("\xe3\x80\x80")) {
    return 3;
  }
  // U+2000 to U+200A are the bytes E2 80 80 to E2 80 8A, so the third byte is tested as a range;
  // U+200B, ending in 8B, stays outside. Without the cast, a signed char would be negative here
  // and never reach 0x80.
  if (s.size() >= 3 && starts("\xe2\x80") && static_cast<unsigned char>(s[2]) >= 0x80 &&
      static_cast<unsigned char>(s[2]) <= 0x8a) {
    return 3;
  }
  return 0;
}

// Tries the last one, two and three bytes and accepts only a match that fills the whole suffix. In
// " à" (20 C3 A0) the three-byte try finds a space of length 1, not 3, so the letter is kept.
std::size_t white_space_before(std::string_view s) {
  for (std::size_t len : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    if (s.size() >= len && white_space_at(s.substr(s.size() - len)) == len) return len;
  }
  return 0;
}

// Cuts at "#" before trimming, so "Player #EUW" becomes "Player" without the blank. The result is
// a view into the argument and lives no longer than its text.
std::string_view name_key(std::string_view name) {
  name = name.substr(0, name.find('#'));
  while (std::size_t n = white_space_at(name))
    name.remove_prefix(n);
  while (std::size_t n = white_space_before(name))
    name.remove_suffix(n);
  return name;
}

// Bytes of multi-byte characters pass unchanged, so "É" and "é" stay different.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

const std::string* string_member(const json::Value& data, std::string_view key) {
  const json::Value* v = json::member(data, key);
  return v != nullptr && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

// The fallback replaces a missing or non-string member; an empty string is kept as it is.
std::string name_or(const json::Value& data, std::string_view key, std::string_view fallback) {
  const std::string* name = string_member(data, key);
  return name != nullptr ? *name : std::string(fallback);
}

// The first match wins, so a player listed both as killer and as assister counts as the killer.
// Assisters that are not strings are skipped.
KillRole player_role(const json::Value& data, std::string_view player) {
  if (!data.is_object() || data.empty()) return KillRole::None;
  if (auto* killer = string_member(data, "KillerName"); killer && names_match(*killer, player)) {
    return KillRole::Killer;
  }
  if (auto* victim = string_member(data, "VictimName"); victim && names_match(*victim, player)) {
    return KillRole::Victim;
  }
  if (const json::Value* assisters = json::member(data, "Assisters");
      assisters != nullptr && assisters->is_array()) {
    for (const json::Value& a : *assisters) {
      if (a.is_string() && names_match(a.get_ref<const std::string&>(), player)) {
        return KillRole::Assister;
      }
    }
  }
  return KillRole::None;
}

// A lower rank wins a merge. The enum's own order cannot serve, since there Kill stands before
// MultiKill.
int merge_rank(HighlightKind kind) {
  switch (kind) {
    case HighlightKind::MultiKill:
      return 0;
    case HighlightKind::TradeKill:
      return 1;
    case HighlightKind::Kill:
      return 2;
    case HighlightKind::Death:
      return 3;
    case HighlightKind::Assist:
      return 4;
  }
  return 4;
}

std::string multi_kill_title(std::size_t n) {
  switch (n) {
    case 2:
      return "Double kill";
    case 3:
      return "Triple kill";
    case 4:
      return "Quadra kill";
    case 5:
      return "Penta kill";
    default:
      return fmt::format("{}x kill", n);
  }
}

// Event times in seconds of video, without lead-in or tail, in event order until
// add_chain_highlights sorts the kills.
struct Moments {
  std::vector<double> kills;
  std::vector<double> deaths;
};

// One highlight per event in which the player has a role.
std::vector<Highlight> event_highlights(const Timeline& timeline, std::string_view player,
                                        const HighlightOptions& options, double cap,
                                        Moments& moments) {
  std::vector<Highlight> out;
  for (const TimelineEvent& event : timeline.events) {
    if (event.event_type != "kill") continue;
    KillRole role = player_role(event.raw_data, player);
    if (role == KillRole::None) continue;
    double t = event.video_timestamp.seconds();
    Highlight h;
    // With the default options a kill at 100 s spans 90 to 103; one at 4 s is clamped to start at
    // 0 and ends at 7.
    h.start = std::max(t - options.lead_in, 0.0);
    h.end = std::min(t + options.tail, cap);
    const json::Value& data = event.raw_data;
    if (role == KillRole::Killer) {
      h.kind = HighlightKind::Kill;
      h.title = "Kill";
      h.description = "Killed " + name_or(data, "VictimName", "an enemy");
      moments.kills.push_back(t);
    } else if (role == KillRole::Victim) {
      h.kind = HighlightKind::Death;
      h.title = "Death";
      h.description = "Killed by " + name_or(data, "KillerName", "an enemy");
      moments.deaths.push_back(t);
    } else {
      h.kind = HighlightKind::Assist;
      h.title = "Assist";
      h.description = fmt::format("Assisted {} against {}", name_or(data, "KillerName", "an ally"),
                                  name_or(data, "VictimName", "an enemy"));
    }
    out.push_back(std::move(h));
  }
  return out;
}

// Chains of kills at most 12 s apart, as multi kills or, when the player
// died during or just after the chain, trade kills.
void add_chain_highlights(Moments& moments, const HighlightOptions& options, double cap,
                          std::vector<Highlight>& out) {
  // The chain search compares neighbours only, so the kills must be in time order, which the
  // events need not be.
  std::stable_sort(moments.kills.begin(), moments.kills.end());
  const auto& kills = moments.kills;
  for (std::size_t begin = 0; begin < kills.size();) {
    std::size_t end = begin + 1;
    // The gap is measured from the previous kill, not from the first: kills at 10, 20 and 31 form
    // one chain of three, and one at 44 starts the next.
    while (end < kills.size() && kills[end] - kills[end - 1] <= kChainGap)
      ++end;
    std::size_t n = end - begin;
    if (n >= 2) {
      double first = kills[begin];
      double last = kills[end - 1];
      double latest = last;
      bool trade = false;
      for (double d : moments.deaths) {
        // The window runs from the first kill to 12 s after the last, ends included. Kills at 10
        // and 20 with a death at 30 make a trade, and the stretch reaches past the death, to 33
        // with the default tail.
        if (d >= first && d <= last + kChainGap) {
          trade = true;
          latest = std::max(latest, d);
        }
      }
      Highlight h;
      if (trade) {
        h.kind = HighlightKind::TradeKill;
        h.title = "Trade kill";
        h.description = fmt::format("{} kills but died in the trade", n);
      } else {
        h.kind = HighlightKind::MultiKill;
        h.title = multi_kill_title(n);
        h.description = fmt::format("{} kills in quick succession", n);
      }
      h.start = std::max(first - options.lead_in, 0.0);
      h.end = std::min(latest + options.tail, cap);
      // The chain is added beside the single kills it consists of; they become one entry only if
      // merging is on.
      out.push_back(std::move(h));
    }
    begin = end;
  }
}

// Needs its input sorted by start. With a gap of 5, a stretch ending at 7 absorbs one starting at
// 12, but not one starting at 12.1.
std::vector<Highlight> merge_nearby(std::vector<Highlight> sorted, double merge_gap) {
  std::vector<Highlight> out;
  for (Highlight& h : sorted) {
    if (out.empty() || h.start > out.back().end + merge_gap) {
      out.push_back(std::move(h));
      continue;
    }
    Highlight& current = out.back();
    // A stretch that starts later may end earlier, as a single kill inside a chain does, so the
    // larger end is kept.
    current.end = std::max(current.end, h.end);
    // Kind, title and description move together so that they always describe the same event. On
    // equal rank the earlier one stays.
    if (merge_rank(h.kind) < merge_rank(current.kind)) {
      current.kind = h.kind;
      current.title = std::move(h.title);
      current.description = std::move(h.description);
    }
  }
  return out;
}

}  // namespace

// The event's type is not checked here; event_highlights does that itself before asking for the
// role.
KillRole kill_event_names(const TimelineEvent& event, std::string_view player) {
  return player_role(event.raw_data, player);
}

// Folding A-Z never changes the length, so names of different trimmed size can be told apart at
// once.
bool names_match(std::string_view a, std::string_view b) {
  a = name_key(a);
  b = name_key(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::vector<Highlight> build_highlights(const Timeline& timeline,
                                        const std::optional<std::string>& player_name,
                                        const HighlightOptions& options) {
  if (!player_name) return {};
  // Without a known duration the cap is the largest double, which leaves the ends unclipped.
  double cap = timeline.duration_secs > 0 ? static_cast<double>(timeline.duration_secs)
                                          : std::numeric_limits<double>::max();
  Moments moments;
  std::vector<Highlight> highlights =
      event_highlights(timeline, *player_name, options, cap, moments);
  add_chain_highlights(moments, options, cap, highlights);
  std::stable_sort(highlights.begin(), highlights.end(),
                   [](const Highlight& x, const Highlight& y) { return x.start < y.start; });
  if (options.merge) highlights = merge_nearby(std::move(highlights), options.merge_gap);
  // Runs after merging, so short stretches that joined can survive: with the defaults a kill at 1
  // s spans 0 to 4 and is dropped alone, but together with one at 3 s it spans 0 to 6 and stays.
  std::erase_if(highlights,
                [&](const Highlight& h) { return h.end - h.start < options.min_length; });
  return highlights;
}

}  // namespace morvex
