#pragma once

// One recorded game of the match history as a card: outcome banner,
// champion and queue, kills, deaths and assists, per-minute figures and the
// options menu. The whole card is one button that opens the recording for
// review.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/format.h"
#include "tarn/el/el.h"

namespace tarn::kit {
struct KitTheme;
}

namespace morvex {

struct AppPalette;
struct AppState;
struct HistoryCards;
struct HistoryEntry;
struct UtcDateTime;
enum class GameResult : std::uint8_t;

// The texts a card shows, computed from its row.
struct GameFigures {
  std::string champion;   // "Unknown champion" when the row names none
  std::string kda;        // "10/0/5"
  std::string kda_ratio;  // "15.0"
  // Only for rows with the game's statistics.
  std::optional<std::string> cs_per_minute;    // "8.0"
  std::optional<std::string> gold_per_minute;  // "494", "60.0K"
  std::optional<std::string> vision;
  std::string length;  // "75:00"
  std::string age;     // "3 hours ago"
  // Only for rows with rank data: "+18 LP · Gold II".
  std::optional<std::string> league_points;
};

[[nodiscard]] GameFigures game_figures(const HistoryEntry& row, UtcTime now);

// "3 hours ago", or the date of an older game.
[[nodiscard]] std::string game_age(const HistoryEntry& row, UtcTime now);

// The recorder's time as the formatting helpers take it.
[[nodiscard]] UtcTime utc_time(const UtcDateTime& t);

// "Victory", "Defeat", "Terminated".
[[nodiscard]] std::string_view outcome_label(GameResult result);

// The colour of an outcome: success for a win, danger for a loss, muted
// otherwise.
[[nodiscard]] tarn::Color outcome_color(const AppPalette& palette, GameResult result);

// The card of `row`, shown at `position` of the list; its keys and its menu
// follow the position. While the card's menu is open, its pop-up goes to
// the overlays.
tarn::El history_game_card(const AppState& state, const AppPalette& palette,
                           const tarn::kit::KitTheme& kit, std::vector<tarn::El>& overlays,
                           const HistoryEntry& row, std::size_t position, UtcTime now);

// Fits the kept cards to a list of `count` cards built with `palette`: a
// palette other than the one they were built with drops them all.
void fit_kept_cards(HistoryCards& kept, const AppPalette& palette, std::size_t count);

// The card `history_game_card` builds, out of the kept cards while its game,
// position, age text and portrait are those it was built from: the commit
// then carries over the card's retained nodes instead of making them again.
// `fit_kept_cards` has made room for `position`.
tarn::El kept_history_card(const AppState& state, const AppPalette& palette,
                           const tarn::kit::KitTheme& kit, std::vector<tarn::El>& overlays,
                           const HistoryEntry& row, std::size_t position, UtcTime now);

// A figure with its label under it, keyed "stat-" and the label.
tarn::El history_stat(const AppPalette& palette, std::string_view value, std::string_view label);

}  // namespace morvex
