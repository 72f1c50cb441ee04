#pragma once

// The highlights of a recording's review, built from its "kill" events.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/timeline.h"

namespace morvex {

enum class HighlightKind : std::uint8_t { Kill, Death, Assist, MultiKill, TradeKill };

struct Highlight {
  HighlightKind kind = HighlightKind::Kill;
  std::string title;
  std::string description;
  double start = 0.0;  // seconds of video time
  double end = 0.0;
  bool operator==(const Highlight&) const = default;
};

struct HighlightOptions {
  double lead_in = 10.0;
  double tail = 3.0;
  double min_length = 5.0;
  double merge_gap = 5.0;
  bool merge = true;
};

// The player's kills, deaths, assists, kill chains and trades, merged by
// rank and ordered by start. Empty without a player name.
std::vector<Highlight> build_highlights(const Timeline& timeline,
                                        const std::optional<std::string>& player_name,
                                        const HighlightOptions& options);

// The player's part in a kill event, from its "KillerName", "VictimName"
// and "Assisters", compared with names_match.
enum class KillRole : std::uint8_t { Killer = 0, Victim = 1, Assister = 2, None = 5 };
KillRole kill_event_names(const TimelineEvent& event, std::string_view player);

// Whether two player names denote the same player: the parts before "#",
// trimmed of Unicode white space, equal with A-Z folded to lower case.
bool names_match(std::string_view a, std::string_view b);

}  // namespace morvex
