/*
 * Builds the clip screen from AppState: a black stage with the video and its overlaid controls,
 * and a side panel with title, actions and a card for the original game. The element tree is made
 * from a const state; changes happen later, in handlers that receive a mutable AppState and look
 * at state.clip again, because the clip may have closed in between. Seeks go to the player and
 * into the stored position together, so the bar need not wait for the next poll. The bar's
 * measured width travels the other way, from layout into the state, and sizes the track, knob and
 * drags.
 */
#include "src/screens/clip_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "src/app/app_state.h"
#include "src/app/clip_screen_state.h"
#include "src/app/live_recording.h"
#include "src/clips.h"
#include "src/format.h"
#include "src/palette.h"
#include "src/screens/clips_actions.h"
#include "src/screens/history_actions.h"
#include "src/screens/history_card.h"
#include "src/screens/state_badges.h"
#include "src/ui/app_icons.h"
#include "src/ui/buttons.h"
#include "src/ui/styled_text.h"
#include "tarn-text/icon/kind.h"
#include "tarn/el/scroll_box.h"
#include "tarn/runtime/commit/text_input.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

constexpr tarn::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr tarn::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kVideoAspect = 16.0f / 9.0f;
// Stands in for the bar's width until layout has reported a real one through clip_record_bar.
constexpr float kUnlaidBar = 600.0f;
constexpr float kKnobSide = 11.0f;
constexpr double kSeekStep = 2.0;
constexpr double kSliderStep = 5.0;

tarn::Color white_at(float alpha) {
  return with_alpha(kWhite, alpha);
}

const ClipEntry* listed_clip(const AppState& state, std::string_view name) {
  auto it = std::ranges::find_if(state.clips, [&](const ClipEntry& c) { return c.name == name; });
  return it == state.clips.end() ? nullptr : &*it;
}

El spacer() {
  return El{}.flex(1.0f);
}

// The clip's values as the view shows them; zero without an open clip.
struct ClipPlayback {
  double position = 0.0;
  double duration = 0.0;
  float bar_width = kUnlaidBar;
  bool playing = false;
  bool muted = false;

  // The share of the clip already played, from 0 to 1: 3 s of 12 s gives 0.25. A zero duration
  // gives 0 instead of a division by zero, and a position slightly past the end stays at 1.
  [[nodiscard]] float fraction() const {
    return duration > 0.0 ? static_cast<float>(std::clamp(position / duration, 0.0, 1.0)) : 0.0f;
  }
};

// Takes one snapshot, so that the bar, clock and buttons of a render agree. Whether it plays is
// asked of the player itself; the other values come from the stored state, which the poll and the
// seek handlers keep up to date.
ClipPlayback clip_playback(const AppState& state) {
  ClipPlayback shown;
  if (!state.clip) return shown;
  const ClipScreenState& clip = *state.clip;
  shown.position = clip.position;
  shown.duration = clip.duration;
  shown.muted = clip.muted;
  shown.playing = clip.player && clip.player->is_playing();
  if (clip.timeline_width > 0.0f) shown.bar_width = clip.timeline_width;
  return shown;
}

// Called with the bar's laid-out rectangle. The equality test matters: each newly stored width
// asks for another render, whose layout reports the width again, and without the test this would
// go round forever.
void clip_record_bar(AppState& state, const tarn::Rect& rect, tarn::HandlerCx& cx) {
  if (!state.clip || state.clip->timeline_width == rect.width) return;
  state.clip->timeline_width = rect.width;
  cx.mark_state_render();
}

// Maps the pointer's x on the bar to a time: x 150 on a bar 600 wide is 0.25, which in a 20 s clip
// seeks to 5 s. Drags beyond either end are held at the start or the end.
void clip_drag_bar(AppState& state, tarn::DragRecord& drag, tarn::HandlerCx& cx) {
  // Written as a negated comparison, so a NaN duration is turned away along with zero and negative
  // ones.
  if (!state.clip || !state.clip->player || !(state.clip->duration > 0.0)) return;
  ClipScreenState& clip = *state.clip;
  // The width is raised to at least 1, which keeps the division defined before the bar has been
  // measured.
  const double fraction = std::clamp(
      static_cast<double>(drag.position.x) / std::max(clip.timeline_width, 1.0f), 0.0, 1.0);
  const double target = clip.duration * fraction;
  clip.player->command(tarn::PlayerCommand::seek(target));
  clip.position = target;
  cx.raise_urgency();
}

void clip_toggle_playback(AppState& state) {
  if (!state.clip || !state.clip->player) return;
  tarn::VideoPlayer& player = *state.clip->player;
  // Asks the player rather than a stored flag, so the command is the opposite of what the player
  // reports at this moment.
  player.command(player.is_playing() ? tarn::PlayerCommand::pause() : tarn::PlayerCommand::play());
}

void clip_toggle_mute(AppState& state) {
  if (!state.clip || !state.clip->player) return;
  // The flag in the state is what the view draws; the player gets the same value right after, so
  // icon and sound stay in step.
  state.clip->muted = !state.clip->muted;
  state.clip->player->set_muted(state.clip->muted);
}

// One painted piece of the time bar, placed by its left and top edge within the bar's relative
// box. The pieces are decorative, as the slider element around them carries the role, label and
// value.
El bar_part(std::string key, float left, float top, float width, float height, float radius,
            tarn::Color fill) {
  return El{}
      .key(std::move(key))
      .absolute_at(left, top)
      .width(Dimension::points(width))
      .height(Dimension::points(height))
      .radius(radius)
      .background(fill)
      .decorative();
}

// The pieces share one centre line in the 18 point height: the track starts at 7 and is 4 high,
// the knob starts at 3.5 and is 11 high, so both centre on 9. The range's upper end is at least
// 0.001, which keeps it above the lower end while the duration is unknown. Stepping uses the same
// 5 s that the range announces.
El time_bar(const AppPalette& palette, const ClipPlayback& shown) {
  const float w = shown.bar_width;
  const float f = shown.fraction();
  tarn::Color played = palette[Swatch::accent];
  played.a = 0.9f;
  return El{}
      .key("time-bar")
      .relative()
      .role("slider")
      .label("Playback position")
      .a11y_value(shown.position)
      .a11y_range(0.0, shown.duration > 0.001 ? shown.duration : 0.001, kSliderStep)
      .width(Dimension::percent(1.0f))
      .height(Dimension::points(18.0f))
      .on_layout_tx(clip_record_bar)
      .on_drag(clip_drag_bar)
      .on_step([](AppState& s, std::int32_t steps) { player_seek_by(s, kSliderStep * steps); })
      .child(bar_part("track", 0.0f, 7.0f, w, 4.0f, 2.0f, white_at(0.22f)))
      .child(bar_part("played", 0.0f, 7.0f, w * f, 4.0f, 2.0f, played))
      .child(bar_part("knob", clip_knob_left(w, f), 3.5f, kKnobSide, kKnobSide, 5.5f, kWhite)
                 .shadow(tarn::Shadow{0.0f, 0.0f, 1.0f, 0.0f, with_alpha(kBlack, 0.35f)}));
}

// A 32 point button around one white icon. The action may be a plain function or a lambda, as long
// as on_press accepts it. The label is the button's only wording, since the glyph is decorative.
template <class F>
El transport_button(std::string key, const tarn::icon::IconSource& icon, std::string_view label,
                    F action) {
  // An icon may bring its own size; 16 points is what it gets otherwise.
  const float size = tarn::icon::icon_size_with_override(icon, 16.0f);
  El glyph =
      El{}.role("icon").icon(icon).width(Dimension::points(size)).height(Dimension::points(size));
  glyph.visual_mut().tint = kWhite;
  return El{}
      .key(std::move(key))
      .role("button")
      .label(label)
      .focusable(true)
      .width(Dimension::points(32.0f))
      .height(Dimension::points(32.0f))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .radius(8.0f)
      .background(white_at(0.16f))
      .hover_fill(white_at(0.10f))
      .press_fill(white_at(0.18f))
      .on_press(std::move(action))
      .child(std::move(glyph).color(kWhite).decorative());
}

// Icon and label are chosen from the same snapshot value and name what a press will do: a playing
// clip shows the pause icon and says Pause. The spacer takes the free width and pushes the mute
// button to the right edge.
El transport(const ClipPlayback& shown) {
  return El{}
      .key("transport")
      .width(Dimension::percent(1.0f))
      .align_items(CrossAlign::Center)
      .gap(8.0f, 8.0f)
      .child(transport_button("rewind", icons::kBack, "Back 2 seconds",
                              [](AppState& s) { player_seek_by(s, -kSeekStep); }))
      .child(transport_button("play-pause", shown.playing ? icons::kPause : icons::kPlay,
                              shown.playing ? "Pause" : "Play", clip_toggle_playback))
      .child(transport_button("advance", icons::kForward, "Forward 2 seconds",
                              [](AppState& s) { player_seek_by(s, kSeekStep); }))
      .child(owned_text(clock_text(shown.position) + " / " + clock_text(shown.duration), 12.0f,
                        500.0f, white_at(0.9f))
                 .key("clock"))
      .child(spacer())
      .child(transport_button("mute", shown.muted ? icons::kVolumeOff : icons::kVolume,
                              shown.muted ? "Unmute" : "Mute", clip_toggle_mute));
}

// Why the stage shows no video; none while the player plays.
std::optional<std::string> stage_failure(const ClipScreenState& clip) {
  // Without a player there is no status to ask for, so this counts as no failure.
  if (!clip.player) return std::nullopt;
  std::optional<std::string> status = clip.player->status();
  if (!status) return std::nullopt;
  return "The clip does not play: " + *status;
}

// Either the failure text or the player frame, never both: a clip that fails to play shows no
// controls. The zero minimum height lets the stage shrink with the window instead of being held
// open by its content.
El stage(const AppState& state, const AppPalette& palette, const ClipScreenState& clip) {
  El stage = El{}.key("stage")
                 .column()
                 .width(Dimension::percent(1.0f))
                 .flex(1.0f)
                 .min_height(Dimension::points(0.0f))
                 .align_items(CrossAlign::Center)
                 .justify_content(MainAlign::Center)
                 .background(kBlack)
                 .radius(12.0f)
                 .clip(12.0f);
  if (std::optional<std::string> failure = stage_failure(clip))
    return std::move(stage).child(
        owned_text(std::move(*failure), 13.0f, 400.0f, palette[Swatch::text_muted])
            .key("stage-error"));
  // The controls lie over the picture, placed in the frame's box. Their
  // opacity follows the frame's hover, which only an element with a hover
  // fill tracks: black on its black, the fill shows nothing. The picture
  // rounds its own corners as the frame does: the frame's rounded clip
  // cuts what paint draws, not the surface the GPU draws in its place.
  El video = El{}.key("video")
                 .video(clip.player, 1)
                 .width(Dimension::percent(1.0f))
                 .height(Dimension::percent(1.0f))
                 .radius(12.0f);
  // The frame takes the full width at 16:9 but no more than the stage's height; what is left over
  // stays black. The controls come after the video among the children, which puts them on top of
  // it.
  return std::move(stage).child(El{}.key("player-frame")
                                    .relative()
                                    .width(Dimension::percent(1.0f))
                                    .max_height(Dimension::percent(1.0f))
                                    .aspect_ratio(kVideoAspect)
                                    .background(kBlack)
                                    .hover_fill(kBlack)
                                    .radius(12.0f)
                                    .clip(12.0f)
                                    .child(std::move(video))
                                    .child(clip_player_view(state, palette)));
}

// The field shows one or two lines of the title and scrolls beyond.
El title_field(const AppPalette& palette, const ClipScreenState& clip) {
  // Edits go to the open clip's own title buffer, and Enter runs the same rename as the Save title
  // button. Until then only the buffer differs from the clip's name.
  El field =
      tarn::build_text_input_element(*clip.title, {0, 13.0f, 400.0f})
          .key("title-field")
          .focusable(true)
          .label("Title")
          // A title is prose the player writes: while they edit it, its
          // misspelt words are marked and fixed from the field's menu. A
          // title at rest shows as it is named.
          .spellcheck(clip.title->focused)
          .width(Dimension::percent(1.0f))
          .color(palette[Swatch::text])
          .placeholder("Clip title", palette[Swatch::text_muted])
          .field_accent_colors(palette[Swatch::text], palette.with_alpha(Swatch::accent, 0.3f))
          // An event queued before the clip closed finds no field: it edits a
          // spare buffer that nothing reads.
          .field_buffer([](AppState& s) -> tarn::EditBuffer& {
            // The spare is emptied on each use, so text from one late event is not carried into
            // the next.
            static tarn::EditBuffer spare;
            if (!s.clip) return spare = tarn::EditBuffer();
            return s.clip->title.make_mut();
          })
          .on_submit([](AppState& s) { rename_clip(s); });
  // The box carries the padding, fill and border for the field inside it, and its border turns to
  // the accent colour while the title has focus.
  return El{}
      .key("title-box")
      .width(Dimension::percent(1.0f))
      .padding_left(8.0f)
      .padding_right(8.0f)
      .padding_top(5.0f)
      .padding_bottom(5.0f)
      .radius(8.0f)
      .background(palette[Swatch::field])
      .border(palette.hairline, clip.title->focused ? palette.with_alpha(Swatch::accent, 0.7f)
                                                    : palette[Swatch::border])
      .child(tarn::scroll_box_lines(std::move(field), 1, 2));
}

// The heading is the champion of the original game when that is known, otherwise the clip's name.
// The list entry may be gone while the clip is still open; the detail line is then empty.
El side(const AppState& state, const AppPalette& palette, const ClipScreenState& clip) {
  const ClipEntry* entry = listed_clip(state, clip.name);
  std::string title = clip.name;
  if (clip.original_game && clip.original_game->summary.champion)
    title = *clip.original_game->summary.champion;
  El who =
      El{}.key("who")
          .column()
          .width(Dimension::percent(1.0f))
          .gap(1.0f, 1.0f)
          .child(owned_text(std::move(title), 15.0f, 600.0f, palette[Swatch::text])
                     .key("clip-title")
                     .flex_shrink(1.0f)
                     .min_width(Dimension::points(0.0f))
                     .clear_text_options())
          .child(owned_text(clip_detail_text(entry), 11.0f, 400.0f, palette[Swatch::text_muted])
                     .key("clip-detail")
                     .flex_shrink(1.0f)
                     .min_width(Dimension::points(0.0f))
                     .clear_text_options());
  El panel =
      El{}.key("side")
          .column()
          .width(Dimension::points(300.0f))
          .flex_shrink(1.0f)
          .min_width(Dimension::points(0.0f))
          .gap(12.0f, 12.0f)
          .align_items(CrossAlign::Start)
          .child(std::move(who))
          .child(text("Title", 12.0f, 500.0f, palette[Swatch::text_muted]).key("title-label"))
          .child(title_field(palette, clip))
          .child(El{}.key("side-actions")
                     .gap(8.0f, 8.0f)
                     .child(button(palette, "save-title", "Save title", false,
                                   [](AppState& s) { rename_clip(s); }))
                     .child(button(palette, "share", "Share", true, [](AppState& s) {
                       // The press may arrive after the clip has closed, so state.clip is tested
                       // again before its name is read.
                       share_clip(s, s.clip ? s.clip->name : std::string());
                     })));
  // The card is added only when opening the clip found a game for it.
  if (clip.original_game)
    panel = std::move(panel).child(original_game_link(state, palette, *clip.original_game));
  return panel;
}

std::string kda_text(const std::optional<PlayerStats>& stats) {
  if (!stats) return "0/0/0";
  return fmt::format("{}/{}/{}", stats->kills, stats->deaths, stats->assists);
}

// Kills plus assists, divided by deaths: 4/3/8 gives 12 / 3 and reads "4.0 KDA". With no deaths
// the divisor is 1, so 7/0/5 reads "12.0 KDA".
std::string ratio_text(const std::optional<PlayerStats>& stats) {
  if (!stats) return "0.0 KDA";
  const double divisor = stats->deaths == 0 ? 1.0 : static_cast<double>(stats->deaths);
  // Kills become a double before assists are added, so the sum and the quotient are both computed
  // in floating point and the fraction is kept.
  return fmt::format("{:.1f} KDA", (static_cast<double>(stats->kills) + stats->assists) / divisor);
}

// The word is a view and does not own its text; result_look fills it with string literals, which
// live as long as the program.
struct ResultLook {
  std::string_view word;
  Swatch color;
};

// There is no default case, so a compiler can warn when a new result is not handled. NoResult, and
// a value outside the enum, end at the return below the switch.
ResultLook result_look(GameResult result) {
  switch (result) {
    case GameResult::Win:
      return {"Victory", Swatch::success};
    case GameResult::Loss:
      return {"Defeat", Swatch::danger};
    case GameResult::NoResult:
      break;
  }
  return {"Terminated", Swatch::text_muted};
}

}  // namespace

// The knob travels the bar's width less its own 11 points, so it stays inside at both ends: on a
// bar of 600, fraction 0.5 puts its left edge at 294.5 and fraction 1 at 589. On a bar narrower
// than the knob the product is negative or zero and the edge stays at 0.
float clip_knob_left(float width, float f) {
  return std::min(std::max(width - kKnobSide, 1.0f), std::max(0.0f, f * (width - kKnobSide)));
}

std::string clip_detail_text(const ClipEntry* entry) {
  if (entry == nullptr) return {};
  // File times are on the file clock, so they are converted to system time before they are
  // formatted as a date.
  const std::string when =
      entry->modified ? format_full_date(std::chrono::time_point_cast<std::chrono::nanoseconds>(
                            std::chrono::file_clock::to_sys(*entry->modified)))
                      : std::string("earlier");
  return format_size(entry->size) + " \u00b7 " + when;
}

GameCardTexts game_card_texts(const HistoryEntry& game) {
  GameCardTexts texts;
  const GameSummary& summary = game.summary;
  texts.champion = summary.champion.value_or("Unknown champion");
  texts.kda = kda_text(summary.stats);
  texts.ratio = ratio_text(summary.stats);
  texts.queue =
      summary.queue_label + " \u00b7 " + clock_text(static_cast<double>(game.duration_secs));
  texts.name = "Open the game this clip came from: " + texts.champion + ", " + texts.kda + ", " +
               summary.queue_label;
  return texts;
}

// The zero insets stretch the controls over the whole frame, and the content sits at its bottom.
// While the clip plays they are invisible until the frame is hovered; when paused they stay
// visible. The gradient darkens towards the bottom, which keeps the white icons and clock readable
// on a bright picture.
El clip_player_view(const AppState& state, const AppPalette& palette) {
  const ClipPlayback shown = clip_playback(state);
  return El{}
      .key("controls")
      .column()
      .inset(Dimension::points(0.0f), Dimension::points(0.0f), Dimension::points(0.0f),
             Dimension::points(0.0f))
      .justify_content(MainAlign::End)
      .gap(8.0f, 8.0f)
      .padding_left(16.0f)
      .padding_right(16.0f)
      .padding_bottom(12.0f)
      .vertical_gradient(with_alpha(kBlack, 0.0f), with_alpha(kBlack, 0.68f))
      .state_opacity(shown.playing ? 0.0f : 1.0f, 1.0f)
      .child(time_bar(palette, shown))
      .child(transport(shown));
}

// The whole card is a single button; the arrow and the words "Original game" have no press handler
// of their own.
El original_game_link(const AppState& state, const AppPalette& palette, const HistoryEntry& game) {
  const GameCardTexts texts = game_card_texts(game);
  const ResultLook result = result_look(game.summary.result);
  El head =
      El{}.key("card-head")
          .width(Dimension::percent(1.0f))
          .align_items(CrossAlign::Center)
          .gap(8.0f, 8.0f)
          .child(portrait_badge(state, palette, game.summary.champion, 40.0f))
          .child(El{}.key("card-who")
                     .column()
                     .flex(1.0f)
                     .min_width(Dimension::points(0.0f))
                     .gap(1.0f, 1.0f)
                     .child(owned_text(texts.champion, 14.0f, 600.0f, palette[Swatch::text])
                                .key("card-champion")
                                .clear_text_options())
                     .child(owned_text(texts.queue, 11.0f, 400.0f, palette[Swatch::text_muted])
                                .key("card-queue")
                                .clear_text_options()))
          .child(text(result.word, 12.0f, 500.0f, palette[result.color]).key("card-outcome"));
  // The spacer separates the score on the left from the game's date on the right.
  El score =
      El{}.key("card-score")
          .width(Dimension::percent(1.0f))
          .align_items(CrossAlign::Center)
          .gap(8.0f, 8.0f)
          .child(owned_text(texts.kda, 17.0f, 600.0f, palette[Swatch::text]).key("card-kda"))
          .child(
              owned_text(texts.ratio, 11.0f, 400.0f, palette[Swatch::text_muted]).key("card-ratio"))
          .child(spacer())
          .child(owned_text(format_full_date(utc_time(game.start_time)), 11.0f, 400.0f,
                            palette[Swatch::text_muted])
                     .key("card-when")
                     .clear_text_options());
  El open =
      El{}.key("card-open")
          .width(Dimension::percent(1.0f))
          .align_items(CrossAlign::Center)
          .justify_content(MainAlign::SpaceBetween)
          .child(
              text("Original game", 12.0f, 500.0f, palette[Swatch::accent]).key("card-open-label"))
          .child(text("\u2192", 14.0f, 600.0f, palette[Swatch::accent])
                     .key("card-open-arrow")
                     .decorative());
  // The press handler captures the recording id by value, because the game entry is only a
  // reference here and may have been replaced by the time of the press.
  return El{}
      .key("game-card")
      .role("button")
      .label(texts.name)
      .focusable(true)
      .column()
      .width(Dimension::percent(1.0f))
      .padding(12.0f)
      .gap(8.0f, 8.0f)
      .background(palette[Swatch::surface])
      .border(palette.pixel(), palette[Swatch::border])
      .radius(12.0f)
      .shadow(tarn::Shadow{0.0f, 1.0f, 2.0f, 0.0f, palette[Swatch::shadow_near]})
      .shadow(tarn::Shadow{0.0f, 8.0f, 24.0f, 0.0f, palette[Swatch::shadow_far]})
      .hover_fill(palette[Swatch::row_fill])
      .press_fill(palette[Swatch::row_fill_strong])
      .on_press([id = game.recording_id](AppState& s) { open_history_recording(s, id); })
      .child(std::move(head))
      .child(std::move(score))
      .child(El{}.key("card-sep")
                 .width(Dimension::percent(1.0f))
                 .height(Dimension::points(palette.pixel()))
                 .background(palette[Swatch::separator])
                 .decorative())
      .child(std::move(open));
}

// Without an open clip a short message is shown and nothing below is built, so stage and side can
// take the clip by reference. The player column takes the width the side panel leaves, and the
// zero minimum heights down the tree let the video shrink with the window.
tarn::El clip_view(const AppState& state, const AppPalette& palette) {
  if (!state.clip)
    return El{}
        .key("clip-view")
        .column()
        .padding(24.0f)
        .child(text("No clip open.", 13.0f, 400.0f, palette[Swatch::text_muted]).key("clip-none"));
  const ClipScreenState& clip = *state.clip;
  return El{}
      .key("clip-view")
      .column()
      .width(Dimension::percent(1.0f))
      .flex(1.0f)
      .min_height(Dimension::points(0.0f))
      .padding(24.0f)
      .child(El{}.key("clip-body")
                 .width(Dimension::percent(1.0f))
                 .flex(1.0f)
                 .min_height(Dimension::points(0.0f))
                 .gap(12.0f, 12.0f)
                 .child(El{}.key("player")
                            .column()
                            .flex(1.0f)
                            .min_width(Dimension::points(0.0f))
                            .min_height(Dimension::points(0.0f))
                            .child(stage(state, palette, clip)))
                 .child(side(state, palette, clip)));
}

}  // namespace morvex
