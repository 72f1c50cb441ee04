// The Recording screen's live parts: the local player's panel and the two
// team cards, rebuilt from the latest live poll on every frame.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/format.h"
#include "src/game_summary.h"
#include "src/palette.h"
#include "src/screens/history_card.h"
#include "src/screens/recording_view.h"
#include "src/screens/state_badges.h"
#include "src/ui/panels.h"
#include "src/ui/styled_text.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;

// Lets a text become narrower than its content. Flex items normally stop shrinking at their
// content's width, so the zero minimum is needed along with the shrink factor.
El shrinking(El e) {
  return std::move(e).flex_shrink(1.0f).min_width(Dimension::points(0.0f)).clear_text_options();
}

// The latest poll is an optional variant: absent, a scoreline, or a note in words. This returns
// the scoreline, or null in the other two cases. The pointer leads into the state and holds only
// until the poll is replaced.
const LiveGameData* live_game(const AppState& state) {
  const auto& live = state.live_recording.live;
  if (!live) return nullptr;
  return std::get_if<LiveGameData>(&*live);
}

// The counterpart of live_game for the note. A variant holds one alternative at a time, so at most
// one of the two returns a pointer.
const std::string* live_note(const AppState& state) {
  const auto& live = state.live_recording.live;
  if (!live) return nullptr;
  return std::get_if<std::string>(&*live);
}

// Null without a scoreline, without a known local player, or when the index lies outside the list:
// index 10 among 10 players gives null. A result that is not null therefore proves that game is
// not null either, which scores() relies on.
const LivePlayer* local_player(const LiveGameData* game) {
  if (!game || !game->local_player || *game->local_player >= game->players.size()) return nullptr;
  return &game->players[*game->local_player];
}

std::string kda_text(const LivePlayer& p) {
  return fmt::format("{}/{}/{}", p.kills, p.deaths, p.assists);
}

// A dash until the timeline exists, then the queue label, with the player's name in front when the
// timeline gives one.
std::string queue_line(const AppState& state) {
  const std::optional<Timeline>& timeline = state.live_recording.timeline;
  if (!timeline) return "—";
  std::string queue = timeline_queue_label(*timeline);
  if (std::optional<std::string> player = timeline_riot_id(*timeline))
    return *player + " · " + queue;
  return queue;
}

// The top row of the panel: portrait, names and the two clocks. It must work from the first moment
// of a recording, so each value has a fallback for when the poll, the timeline or the start time
// is still absent.
El hero_head(const AppState& state, const AppPalette& palette, const LivePlayer* local,
             const LiveGameData* game) {
  const LiveRecording& live = state.live_recording;
  std::optional<std::string> champion;
  // The live poll comes first and the timeline is asked only without it. If neither names a
  // champion, the title falls back to "Recording" and the portrait is given an empty optional.
  if (local) {
    champion = local->champion;
  } else if (live.timeline) {
    champion = timeline_champion_name(*live.timeline);
  }
  std::optional<UtcDateTime> start = recording_start(live);
  // Counted by the update once a second, which also repaints.
  auto recorded = static_cast<double>(live.elapsed_secs);
  // Without a scoreline the game clock shows the recorded time, so both clocks read the same until
  // live data arrives. After that they can differ, as when recording began later than the game.
  double game_clock = game ? game->game_time : recorded;
  std::string started =
      start ? "Started " + format_relative_date(utc_time(*start)) : std::string("Starting");
  // This column takes the width the portrait and the clocks leave. Its zero minimum matters as
  // much as those of the texts inside: if the column could not shrink, neither could they.
  El who = El{}.key("who")
               .column()
               .flex(1.0f)
               .min_width(Dimension::points(0.0f))
               .gap(2.0f, 2.0f)
               .child(shrinking(owned_text(champion.value_or("Recording"), 18.0f, 600.0f,
                                           palette[Swatch::text]))
                          .key("champion"))
               .child(shrinking(
                          owned_text(queue_line(state), 11.5f, 400.0f, palette[Swatch::text_muted]))
                          .key("queue"))
               .child(owned_text(std::move(started), 11.0f, 400.0f, palette[Swatch::text_muted])
                          .key("started"));
  return El{}
      .key("hero-head")
      .width(Dimension::percent(1.0f))
      .padding_left(24.0f)
      .padding_right(24.0f)
      .padding_top(12.0f)
      .padding_bottom(12.0f)
      .gap(12.0f, 12.0f)
      .align_items(CrossAlign::Center)
      .child(portrait_badge(state, palette, champion, 56.0f))
      .child(std::move(who))
      .child(live_clock_view(palette, "Game time", game_clock))
      .child(live_clock_view(palette, "Recorded", recorded));
}

// Stands in for the five figures while there is no local player. A note from the poll replaces the
// general sentence, so the reason shown is the most specific one known. When a scoreline exists
// but names no local player, there is no note and the general sentence stays.
El waiting_block(const AppState& state, const AppPalette& palette) {
  const std::string* note = live_note(state);
  std::string detail = note ? *note : "The game has not reported a scoreline yet.";
  return El{}
      .key("waiting")
      .column()
      .gap(1.0f, 1.0f)
      .child(
          owned_text("Waiting for the game's live data", 12.0f, 400.0f, palette[Swatch::text_muted])
              .key("waiting-title"))
      .child(shrinking(owned_text(std::move(detail), 11.0f, 400.0f, palette[Swatch::text_muted]))
                 .key("waiting-detail"));
}

El scores(const AppState& state, const AppPalette& palette, const LivePlayer* local,
          const LiveGameData* game) {
  El row = El{}.key("scores")
               .width(Dimension::percent(1.0f))
               .gap(30.0f, 30.0f)
               .align_items(CrossAlign::Center);
  // This return also guards the use of game below: local is found inside game, so past this line
  // game cannot be null.
  if (!local) return std::move(row).child(waiting_block(state, palette));
  // The ward score is rounded before it is formatted because the two steps treat halves
  // differently: std::round takes 2.5 to 3, while the format alone would print the even neighbour,
  // 2.
  return std::move(row)
      .child(live_stat(palette, kda_text(*local), "K / D / A"))
      .child(live_stat(palette, fmt::format("{}", local->creep_score), "CS"))
      .child(live_stat(palette, format_count(game->current_gold), "Gold"))
      .child(live_stat(palette, fmt::format("{:.0f}", std::round(local->ward_score)), "Vision"))
      .child(live_stat(palette, fmt::format("{}", local->level), "Level"));
}

// The width is fixed rather than taken from the content, so that the figures of separate rows
// stand under each other. Aligning to the end keeps the last digits in line when one row shows 9
// and the next 120.
El value_column(std::string key, float width, El content) {
  return El{}
      .key(std::move(key))
      .column()
      .width(Dimension::points(width))
      .align_items(CrossAlign::End)
      .child(std::move(content));
}

// One line of a team card. The name is the only part that stretches and shrinks; the portrait and
// the three value columns keep their sizes, so a long name gives way and does not push the figures
// out.
El player_row(const AppState& state, const AppPalette& palette, const LivePlayer& p,
              std::size_t index) {
  El score = El{}.key("score")
                 .gap(8.0f, 8.0f)
                 .align_items(CrossAlign::Center)
                 .child(owned_text(kda_text(p), 11.5f, 500.0f, palette[Swatch::text]).key("kda"));
  // The countdown shares the score's column, after the kills, deaths and assists, so a death does
  // not move the other columns.
  if (p.dead) {
    score = std::move(score).child(
        owned_text(respawn_text(p.respawn_timer), 11.5f, 500.0f, palette[Swatch::danger])
            .key("respawn"));
  }
  tarn::Color muted = palette[Swatch::text_muted];
  // Two players may pick one champion: the index keeps their rows apart.
  return El{}
      .key(fmt::format("player-{}-{}", index, p.champion))
      .width(Dimension::percent(1.0f))
      .height(Dimension::points(30.0f))
      .padding_left(8.0f)
      .padding_right(8.0f)
      .gap(8.0f, 8.0f)
      .align_items(CrossAlign::Center)
      .child(portrait_badge(state, palette, p.champion, 20.0f))
      .child(owned_text(p.name, 11.5f, 400.0f, p.dead ? muted : palette[Swatch::text])
                 .key("name")
                 .flex(1.0f)
                 .min_width(Dimension::points(0.0f))
                 .clear_text_options())
      .child(value_column("kda-col", 58.0f, std::move(score)))
      .child(value_column(
          "cs-col", 44.0f,
          owned_text(fmt::format("{}", p.creep_score), 11.5f, 500.0f, muted).key("cs")))
      .child(
          value_column("level-col", 30.0f,
                       owned_text(fmt::format("{}", p.level), 11.5f, 500.0f, muted).key("level")));
}

}  // namespace

// The label also forms the element's key, so two figures placed side by side need different
// labels.
El live_stat(const AppPalette& palette, std::string_view value, std::string_view label) {
  return El{}
      .key("stat-" + std::string(label))
      .column()
      .gap(0.0f, 0.0f)
      .child(tarn::el::text_owned(std::string(value))
                 .key("value")
                 .text_style({0, 14.0f, 500.0f})
                 .color(palette[Swatch::text]))
      .child(tarn::el::text_owned(std::string(label))
                 .key("label")
                 .text_style({0, 10.5f, 400.0f})
                 .color(palette[Swatch::text_muted]));
}

// Looks up the scoreline and the local player once and passes both down, so the head and the
// figures describe the same poll.
El live_score_panel(const AppState& state, const AppPalette& palette) {
  const LiveGameData* game = live_game(state);
  const LivePlayer* local = local_player(game);
  El body = El{}.key("hero-body")
                .column()
                .width(Dimension::percent(1.0f))
                .child(hero_head(state, palette, local, game))
                .child(El{}.key("hero-sep")
                           .width(Dimension::percent(1.0f))
                           .height(Dimension::points(palette.pixel()))
                           .background(palette[Swatch::separator])
                           .decorative())
                .child(El{}.key("hero-scores")
                           .width(Dimension::percent(1.0f))
                           .padding_left(24.0f)
                           .padding_right(24.0f)
                           .padding_top(8.0f)
                           .padding_bottom(8.0f)
                           .align_items(CrossAlign::Center)
                           .child(scores(state, palette, local, game)));
  return El{}
      .key("hero")
      .width(Dimension::percent(1.0f))
      .radius(12.0f)
      .background(palette[Swatch::surface])
      .border(palette.pixel(), palette[Swatch::border])
      .shadow(tarn::Shadow{0.0f, 1.0f, 2.0f, 0.0f, palette[Swatch::shadow_near]})
      .shadow(tarn::Shadow{0.0f, 8.0f, 24.0f, 0.0f, palette[Swatch::shadow_far]})
      .child(std::move(body));
}

// Collects pointers to one side's players, so the reversal for the red team reorders only this
// list and leaves the game data as it was. The index in a row's key is the place in the shown
// order: in the red card, row 0 is the player listed last.
El live_players_panel(const AppState& state, const AppPalette& palette, bool blue_side) {
  std::vector<const LivePlayer*> players;
  if (const LiveGameData* game = live_game(state))
    players = players_of_team(game->players, blue_side);
  if (!blue_side) std::ranges::reverse(players);
  std::vector<El> rows;
  for (std::size_t i = 0; i < players.size(); ++i)
    rows.push_back(player_row(state, palette, *players[i], i));
  // Covers both a missing scoreline and a scoreline with nobody on this side, so the card always
  // has at least one row.
  if (rows.empty()) {
    rows.push_back(
        owned_text("Waiting for the game's players…", 11.5f, 400.0f, palette[Swatch::text_muted])
            .key("no-players")
            .padding(8.0f));
  }
  return card(palette, blue_side ? "Blue team" : "Red team", std::nullopt, std::move(rows));
}

}  // namespace morvex
