/*
 * Turns a history row into a card and keeps built cards for reuse. game_figures first computes the
 * card's texts, and history_game_card hands them to the builders of the banner, identity, figures
 * and actions. kept_history_card stands in front of it: it returns the kept card while its inputs
 * are unchanged and builds a new one otherwise. fit_kept_cards has to run before it with the
 * current palette and row count, since the kept cards are held by position and do not record their
 * palette.
 */
#include "src/screens/history_card.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "src/app/app_state.h"
#include "src/game_summary.h"
#include "src/palette.h"
#include "src/screens/history_actions.h"
#include "src/screens/state_badges.h"
#include "src/ui/app_icons.h"
#include "src/ui/buttons.h"
#include "src/ui/focus_look.h"
#include "src/ui/kit_helpers.h"
#include "src/ui/styled_text.h"
#include "tarn-image/image_cache.h"
#include "tarn-kit/theme.h"
#include "tarn/el/memo_element.h"

namespace morvex {
namespace {

std::string one_decimal(double v) {
  return fmt::format("{:.1f}", v);
}

// Minutes of play as a double; the per-minute figures are 0 without them.
double minutes(std::uint64_t seconds) {
  return static_cast<double>(seconds) / 60.0;
}

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

// The card draws no clip of its own, which would cut its focus ring off:
// the banner rounds its own top corners to the card's.
constexpr float kCardRadius = 12.0f;
// Used both to draw the portrait and, in kept_history_card, to look up the image entry that is
// compared. With two different sizes the comparison could watch another image than the one on the
// card.
constexpr float kPortraitSize = 52.0f;

El banner(const AppPalette& palette, const HistoryEntry& row, const GameFigures& f) {
  // One colour serves the outcome's text and, at low opacity, the banner behind it.
  tarn::Color outcome = outcome_color(palette, row.summary.result);
  El left =
      El{}.key("banner-left")
          .gap(8.0f, 8.0f)
          .align_items(CrossAlign::Center)
          .child(text(outcome_label(row.summary.result), 12.0f, 500.0f, outcome).key("outcome"))
          .child(owned_text(row.summary.player_name.value_or(""), 11.0f, 400.0f,
                            palette[Swatch::text_muted])
                     .key("summoner"));
  El e = El{}.key("banner")
             .width(Dimension::percent(1.0f))
             .height(Dimension::points(26.0f))
             .padding_left(12.0f)
             .padding_right(12.0f)
             .align_items(CrossAlign::Center)
             .justify_content(MainAlign::SpaceBetween)
             .background(with_alpha(outcome, 0.16f))
             .corner_radii(kCardRadius, kCardRadius, 0.0f, 0.0f)
             .child(std::move(left));
  if (f.league_points) {
    // The rank is read without a check because game_figures sets league_points only when the row
    // has one, so `f` must come from this same row. A change of 0 counts as gained and gets the
    // success colour.
    bool gained = row.summary.rank->lp_delta >= 0;
    e = std::move(e).child(owned_text(*f.league_points, 12.0f, 500.0f,
                                      palette[gained ? Swatch::success : Swatch::danger])
                               .key("lp"));
  }
  return e;
}

El identity(const AppState& state, const AppPalette& palette, const HistoryEntry& row,
            const GameFigures& f) {
  El labels =
      El{}.key("identity-labels")
          .column()
          .gap(2.0f, 2.0f)
          .child(owned_text(f.champion, 16.0f, 600.0f, palette[Swatch::text]).key("champion"))
          .child(owned_text(row.summary.queue_label + " · " + f.length, 11.5f, 400.0f,
                            palette[Swatch::text_muted])
                     .key("queue"))
          .child(owned_text(f.age, 11.0f, 400.0f, palette[Swatch::text_muted]).key("when"));
  return El{}
      .key("identity")
      .gap(12.0f, 12.0f)
      .align_items(CrossAlign::Center)
      .child(portrait_badge(state, palette, row.summary.champion, kPortraitSize))
      .child(std::move(labels));
}

El kda(const AppPalette& palette, const GameFigures& f) {
  return El{}
      .key("kda")
      .column()
      .gap(1.0f, 1.0f)
      .align_items(CrossAlign::End)
      .child(owned_text(f.kda, 15.0f, 600.0f, palette[Swatch::text]).key("kda-values"))
      .child(owned_text(f.kda_ratio + " KDA", 11.0f, 400.0f, palette[Swatch::text_muted])
                 .key("kda-ratio"));
}

El stats(const AppPalette& palette, const GameFigures& f) {
  El e = El{}.key("stats").gap(18.0f, 18.0f).align_items(CrossAlign::Center);
  // Testing one figure is enough for all three: game_figures sets them together when the row has
  // statistics and leaves them all empty otherwise.
  if (f.cs_per_minute) {
    e = std::move(e)
            .child(history_stat(palette, *f.cs_per_minute, "CS/m"))
            .child(history_stat(palette, *f.gold_per_minute, "Gold/m"))
            .child(history_stat(palette, *f.vision, "Vision"));
  }
  return e;
}

// The options button, and while it is open, its menu over the list. The
// menu belongs to the row as well as to the position: a menu opened on
// another game before a reload or a filter change stays closed here.
El options_menu(const AppState& state, const AppPalette& palette, const tarn::kit::KitTheme& kit,
                std::vector<El>& overlays, const HistoryEntry& row, std::size_t position) {
  // The handler below gets the position and a copy of the recording id, the same pair that the
  // open test compares, so the menu shows only on the card it was opened from.
  std::string id = fmt::format("menu-{}", position);
  tarn::kit::MenuSpec spec(id);
  spec.trigger = small_icon_button(
      palette, id, icons::kDots, "Recording options",
      [position, rid = row.recording_id](AppState& s) { open_history_menu(s, position, rid); });
  spec.open = row_menu_open(state.history_menu, position, row.recording_id);
  spec.placement = tarn::kit::Placement::below_end;
  // A closed menu shows its trigger alone: its layer and item are made
  // only for an open one.
  if (!spec.open) return tarn::kit::menu_button(std::move(spec), kit, overlays);
  spec.scrim = tarn::kit::menu_scrim(id, close_history_menu);
  tarn::kit::MenuItem remove =
      menu_item_text_action(tarn::kit::MenuItem("Delete"), row.recording_id, ask_history_delete);
  return tarn::kit::menu_button(std::move(spec).item(std::move(remove)), kit, overlays);
}

// Whether the kept card was built from what the card would show now.
bool card_shows(const HistoryCardInputs& kept, const HistoryEntry& row, std::string_view age,
                const tarn::ImageEntry* portrait) {
  // The portrait is compared by address and is null when there is none, so a card built without
  // its portrait is rebuilt once one appears. Position, palette and menu are not compared here:
  // the slot stands for the position, fit_kept_cards drops cards of another palette, and a card
  // with an open menu is not kept. Anything new that a card shows must be added to these inputs,
  // or the old card stays.
  return kept.recording_id == row.recording_id && kept.duration_secs == row.duration_secs &&
         kept.age == age && kept.portrait == portrait && kept.summary == row.summary;
}

El actions(const AppState& state, const AppPalette& palette, const tarn::kit::KitTheme& kit,
           std::vector<El>& overlays, const HistoryEntry& row, std::size_t position) {
  return El{}
      .key("actions")
      .gap(12.0f, 12.0f)
      .align_items(CrossAlign::Center)
      .child(text("Review →", 12.0f, 500.0f, palette[Swatch::accent]).key("open"))
      .child(options_menu(state, palette, kit, overlays, row, position));
}

}  // namespace

void fit_kept_cards(HistoryCards& kept, const AppPalette& palette, std::size_t count) {
  // Dropping the cards comes before the resize, which keeps the slots it finds. Going from 5 rows
  // to 7 leaves the first five cards and adds two empty slots; going from 5 to 3 drops the last
  // two.
  if (kept.palette != palette) {
    kept.cards.clear();
    kept.palette = palette;
  }
  kept.cards.resize(count);
}

El kept_history_card(const AppState& state, const AppPalette& palette,
                     const tarn::kit::KitTheme& kit, std::vector<El>& overlays,
                     const HistoryEntry& row, std::size_t position, UtcTime now) {
  // The state is const here, but the kept cards it points to are changed. A position beyond the
  // fitted count makes at() throw.
  std::optional<KeptHistoryCard>& kept = state.history_cards->cards.at(position);
  // An open menu puts its pop-up into the overlays as the card is built.
  if (row_menu_open(state.history_menu, position, row.recording_id)) {
    // A reused card would skip options_menu, and the pop-up would be missing from the overlays.
    // The card is therefore built anew each time while its menu is open, and the slot is emptied
    // so that no older card comes back when it closes.
    kept.reset();
    return history_game_card(state, palette, kit, overlays, row, position, now);
  }
  // game_figures gets the age from the same call, so this is the text the card shows. Since texts
  // are compared and not times, a later `now` causes no rebuild until the wording changes.
  std::string age = game_age(row, now);
  const std::optional<tarn::CachedImage> portrait =
      portrait_image(state, row.summary.champion, kPortraitSize, palette.scale);
  const tarn::ImageEntry* entry = portrait ? portrait->entry.get() : nullptr;
  // The order matters: an empty slot must be ruled out before its inputs are read, and reuse is
  // asked for only once they match. If the reuse is refused, the card is built again even though
  // nothing in it changed.
  if (!kept || !card_shows(kept->inputs, row, age, entry) ||
      !tarn::el::reuse_memo_part(kept->card)) {
    tarn::el::MemoPart card = tarn::el::memo_part(
        [&] { return history_game_card(state, palette, kit, overlays, row, position, now); });
    // Records the inputs next to the card built from them, for the next call to compare. The age
    // is moved only now, after its last use above.
    kept = KeptHistoryCard{
        {row.recording_id, row.summary, row.duration_secs, std::move(age), entry}, std::move(card)};
  }
  // Returns a copy of the element, so the slot keeps its own for the next build.
  return kept->card.element;
}

UtcTime utc_time(const UtcDateTime& t) {
  // The nanoseconds are added to the whole seconds: 10 s and 500000000 ns give 10.5 s after the
  // epoch.
  return UtcTime{std::chrono::seconds(t.secs) + std::chrono::nanoseconds(t.nanos)};
}

El history_stat(const AppPalette& palette, std::string_view value, std::string_view label) {
  return El{}
      .key("stat-" + std::string(label))
      .column()
      .align_items(CrossAlign::End)
      .child(text(value, 12.0f, 500.0f, palette[Swatch::text]).key("value"))
      .child(text(label, 10.5f, 400.0f, palette[Swatch::text_muted]).key("label"));
}

El history_game_card(const AppState& state, const AppPalette& palette,
                     const tarn::kit::KitTheme& kit, std::vector<El>& overlays,
                     const HistoryEntry& row, std::size_t position, UtcTime now) {
  // Computed once and shared by the sections, so they all show the same row at the same moment.
  GameFigures f = game_figures(row, now);
  El content = El{}.key("content")
                   .width(Dimension::percent(1.0f))
                   .padding(12.0f)
                   .gap(12.0f, 12.0f)
                   .align_items(CrossAlign::Center)
                   .justify_content(MainAlign::SpaceBetween)
                   .child(identity(state, palette, row, f))
                   .child(kda(palette, f))
                   .child(stats(palette, f))
                   .child(actions(state, palette, kit, overlays, row, position));
  El column = El{}.key("card")
                  .column()
                  .width(Dimension::percent(1.0f))
                  .child(banner(palette, row, f))
                  .child(std::move(content));
  // The label names the whole button, for example "Unknown champion, Defeat".
  std::string name = f.champion + ", " + std::string(outcome_label(row.summary.result));
  return with_focus_ring(El{}, palette)
      .key(fmt::format("game-{}", position))
      .role("button")
      .label(name)
      .focusable(true)
      .width(Dimension::percent(1.0f))
      .radius(kCardRadius)
      .background(palette[Swatch::surface])
      .border(palette.hairline, palette[Swatch::border])
      .shadow(tarn::Shadow{0.0f, 1.0f, 2.0f, 0.0f, palette[Swatch::shadow_near]})
      .shadow(tarn::Shadow{0.0f, 8.0f, 24.0f, 0.0f, palette[Swatch::shadow_far]})
      .hover_fill(palette[Swatch::hover])
      .press_fill(palette[Swatch::press])
      .on_press([rid = row.recording_id](AppState& s) { open_history_recording(s, rid); })
      .child(std::move(column));
}

tarn::Color outcome_color(const AppPalette& palette, GameResult result) {
  // There is no default case, so a compiler that checks switches can point out a newly added
  // result. NoResult and any value outside the enumerators reach the muted colour at the end,
  // matching "Terminated" in outcome_label.
  switch (result) {
    case GameResult::Win:
      return palette[Swatch::success];
    case GameResult::Loss:
      return palette[Swatch::danger];
    case GameResult::NoResult:
      break;
  }
  return palette[Swatch::text_muted];
}

std::string_view outcome_label(GameResult result) {
  switch (result) {
    case GameResult::Win:
      return "Victory";
    case GameResult::Loss:
      return "Defeat";
    case GameResult::NoResult:
      break;
  }
  return "Terminated";
}

std::string game_age(const HistoryEntry& row, UtcTime now) {
  return format_age(utc_time(row.start_time), now);
}

GameFigures game_figures(const HistoryEntry& row, UtcTime now) {
  const GameSummary& summary = row.summary;
  GameFigures f;
  f.champion = summary.champion.value_or("Unknown champion");
  // These stay when the row has no statistics; the per-minute figures and the vision score are
  // then left empty, and the card leaves them out.
  f.kda = "0/0/0";
  f.kda_ratio = "0.0";
  if (const std::optional<PlayerStats>& stats = summary.stats) {
    f.kda = fmt::format("{}/{}/{}", stats->kills, stats->deaths, stats->assists);
    // Counts at least one death, which avoids dividing by zero: 10/0/5 gives 15 / 1, "15.0", and
    // 7/2/4 gives 11 / 2, "5.5".
    double deaths = std::max<double>(stats->deaths, 1.0);
    f.kda_ratio = one_decimal((static_cast<double>(stats->kills) + stats->assists) / deaths);
    // The rates use the game's own length from the statistics, not the length of the recording
    // shown on the card. 1800 seconds are 30 minutes, so 240 minions give "8.0" and 14820 gold
    // gives "494".
    double played = minutes(stats->game_length_secs);
    // A game of no length gets fixed zeros. Dividing by it would give infinity or no number at
    // all, and converting that to an integer below is undefined.
    if (stats->game_length_secs == 0) {
      f.cs_per_minute = "0.0";
      f.gold_per_minute = "0";
    } else {
      f.cs_per_minute = one_decimal(static_cast<double>(stats->minions) / played);
      // std::round takes halves away from zero.
      double gold = std::round(static_cast<double>(stats->gold_earned) / played);
      // The cast alone would drop the fraction, so rounding has to come first: 494.7 becomes 495,
      // not 494.
      f.gold_per_minute = format_count(static_cast<std::uint64_t>(gold));
    }
    f.vision = fmt::format("{}", stats->vision_score);
  }
  // A negative duration is shown as "0:00". Seconds are padded to two digits and minutes do not
  // roll over into hours: 65 gives "1:05" and 4500 gives "75:00".
  std::int64_t s = std::max<std::int64_t>(row.duration_secs, 0);
  f.length = fmt::format("{}:{:02}", s / 60, s % 60);
  f.age = game_age(row, now);
  if (const std::optional<RankInfo>& rank = summary.rank) {
    f.league_points = fmt::format("{} LP · {}", format_signed(rank->lp_delta),
                                  format_rank(rank->tier, rank->division));
  }
  return f;
}

}  // namespace morvex
