/*
 * Builds the review screen and its full-screen form as element trees from the application state.
 * Building only reads the state; changes happen later, in the handlers attached to rows and
 * buttons, which call the review's actions. review_view tests for a timeline first, because the
 * header, the player column and the details all rely on one. Both forms take their picture or
 * message from stage_text and video_box, and share the transport, volume and scrubber, so they
 * show the same playback.
 */
#include "src/screens/review_view.h"

#include <fmt/format.h>

#include <cmath>

#include "src/app/app_state.h"
#include "src/format.h"
#include "src/game_summary.h"
#include "src/history.h"
#include "src/palette.h"
#include "src/screens/history_card.h"
#include "src/screens/review_actions.h"
#include "src/screens/state_badges.h"
#include "src/ui/buttons.h"
#include "src/ui/panels.h"
#include "src/ui/scroll_bar.h"
#include "src/ui/styled_text.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

constexpr tarn::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kVideoAspect = 16.0f / 9.0f;

// Multi kills and trade kills get the accent here to stand out from single kills, though their
// bars on the scrubber share the kill colour.
tarn::Color highlight_color(const AppPalette& palette, HighlightKind kind) {
  switch (kind) {
    case HighlightKind::Kill:
      return palette[Swatch::success];
    case HighlightKind::Death:
      return palette[Swatch::danger];
    case HighlightKind::Assist:
      return palette[Swatch::text_muted];
    case HighlightKind::MultiKill:
    case HighlightKind::TradeKill:
      break;
  }
  return palette[Swatch::accent];
}

// The label of an event type the timeline list shows; none for the others.
std::optional<std::string_view> event_label(std::string_view type) {
  struct Label {
    std::string_view type;
    std::string_view label;
  };
  // Matched exactly, case included. A type missing here is left out of the list but still gets a
  // tick on the scrubber, so adding one here changes the list alone.
  static constexpr Label kLabels[] = {
      {"kill", "Kill"},           {"death", "Death"},         {"game_end", "Game end"},
      {"objective", "Objective"}, {"lp_change", "LP change"}, {"game_start", "Game start"},
  };
  for (const Label& l : kLabels)
    if (l.type == type) return l.label;
  return std::nullopt;
}

// A duration of 1799.6 seconds is passed on as 1800 here, while the transport row passes it
// unrounded, so the two can differ by a second. A recording without a known champion still gets a
// title, with a fallback name.
El header(const AppState& state, const AppPalette& palette, const Timeline& timeline) {
  std::optional<std::string> champion = timeline_champion_name(timeline);
  GameResult result = timeline_result(timeline);
  // The header's length rounds; every other time on the screen truncates.
  std::string meta =
      timeline_queue_label(timeline) + " · " + clock_text(std::round(state.review.duration));
  El title =
      El{}.key("review-title")
          .gap(10.0f, 10.0f)
          .align_items(CrossAlign::Center)
          .child(portrait_badge(state, palette, champion, 26.0f))
          .child(owned_text(champion.value_or("Unknown champion"), 20.0f, 600.0f,
                            palette[Swatch::text])
                     .key("champion"))
          .child(text(outcome_label(result), 12.0f, 500.0f, outcome_color(palette, result))
                     .key("outcome"))
          .child(
              owned_text(std::move(meta), 12.0f, 400.0f, palette[Swatch::text_muted]).key("meta"));
  return El{}
      .key("review-header")
      .width(Dimension::percent(1.0f))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::SpaceBetween)
      .child(std::move(title))
      .child(owned_text(format_relative_date(utc_time(timeline.start_time)), 11.5f, 400.0f,
                        palette[Swatch::text_muted])
                 .key("started"));
}

El stage_message(const AppPalette& palette, std::string message) {
  return owned_text(std::move(message), 13.0f, 400.0f, palette[Swatch::text_muted])
      .key("stage-message");
}

// Why the stage shows no video: the player's failure while it has one, or
// why there is no player yet.
std::optional<std::string> stage_text(const ReviewState& review) {
  // An empty status is the sign that the video can be shown, so callers treat a returned text as
  // taking the picture's place.
  if (review.player) return review.player->status();
  // With no player there is always a text: the stored error, or the loading line while that is
  // empty.
  return review.error.empty() ? std::string("Loading the clip…") : review.error;
}

// The player's pictures, covering the 16:9 box; black until the first.
El video_box(const ReviewState& review) {
  // The width leads and the aspect ratio gives the height: 1600 points wide asks for 900 high.
  // max_height then holds the box to its parent when the window is too low for that.
  return El{}
      .key("video")
      .video(review.player, 1)
      .width(Dimension::percent(1.0f))
      .max_height(Dimension::percent(1.0f))
      .aspect_ratio(kVideoAspect)
      .background(kBlack);
}

El stage_content(const AppState& state, const AppPalette& palette) {
  std::optional<std::string> message = stage_text(state.review);
  // Reaching video_box means that the player exists, because stage_text always returns a text
  // without one.
  if (!message) return video_box(state.review);
  return El{}
      .key("stage-empty")
      .column()
      .gap(6.0f, 6.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .child(stage_message(palette, std::move(*message)));
}

// The stage is the flexible part of the player column. Its zero minimum height lets it shrink
// below the picture's wished height instead of pushing the controls out of view. A double press
// opens full screen even while a message stands in for the video.
El stage(const AppState& state, const AppPalette& palette) {
  return El{}
      .key("stage")
      .width(Dimension::percent(1.0f))
      .flex(1.0f)
      .min_height(Dimension::points(0.0f))
      .background(kBlack)
      .radius(12.0f)
      .clip(12.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .on_double_press(open_fullscreen)
      .child(stage_content(state, palette));
}

// Only the stage flexes, so the controls and the scrubber keep their heights and the video takes
// what remains. The zero minimum width lets the column give way to the details beside it.
El player_column(const AppState& state, const AppPalette& palette, const Timeline& timeline) {
  return El{}
      .key("player")
      .column()
      .flex(1.0f)
      .min_width(Dimension::points(0.0f))
      .min_height(Dimension::points(0.0f))
      .gap(8.0f, 8.0f)
      .child(stage(state, palette))
      .child(review_clip_panel(state, palette))
      .child(review_scrubber(state, palette, timeline));
}

// The scrolling part of both lists. The zero minimum height lets it be shorter than its rows;
// otherwise it would grow to fit them and leave nothing to scroll.
El list_content(El rows) {
  return El{}
      .column()
      .width(Dimension::percent(1.0f))
      .flex(1.0f)
      .min_height(Dimension::points(0.0f))
      .scroll_vertical()
      .clip()
      .child(std::move(rows));
}

El section_header(const AppPalette& palette, std::string_view title) {
  return text(title, 11.5f, 600.0f, palette[Swatch::text_muted]).key("header");
}

// Needs a timeline in the state. n is the highlight's place in the list, counted from zero; it
// makes the keys unique and names the export, so the first highlight of recording "r1" is exported
// as "r1-highlight-0". Pressing the row only seeks to the start, while Play seeks and then starts
// every player.
El highlight_row(const AppState& state, const AppPalette& palette, const Highlight& h,
                 std::size_t n, const std::optional<std::string>& video) {
  const Timeline& timeline = *state.review.timeline;
  // Copied out so that the handlers hold the number itself; they run after this function has
  // returned and must not refer back to h.
  double start = h.start;
  El title_row = El{}.key("title-row")
                     .gap(6.0f, 6.0f)
                     .align_items(CrossAlign::Center)
                     .child(status_dot(highlight_color(palette, h.kind)))
                     .child(owned_text(h.title, 12.0f, 500.0f, palette[Swatch::text]).key("title"))
                     .child(owned_text(clock_text(h.start) + " to " + clock_text(h.end), 12.0f,
                                       500.0f, palette[Swatch::text_muted])
                                .key("range"));
  El actions = El{}.key("actions")
                   .gap(6.0f, 6.0f)
                   .align_items(CrossAlign::Center)
                   .child(button(palette, fmt::format("play-{}", n), "Play", false,
                                 [start](AppState& s) { review_play_from(s.review, start); }));
  // Without a resolved video file there is nothing to cut, so the row has no Export button, but
  // seeking and Play remain.
  if (video) {
    actions = std::move(actions).child(button(
        palette, fmt::format("export-{}", n), "Export", false,
        [video = *video, title = fmt::format("{}-highlight-{}", timeline.recording_id, n), start,
         end = h.end](AppState& s) { start_clip_export(s, video, title, start, end); }));
  }
  return El{}
      .key(fmt::format("highlight-{}", n))
      .width(Dimension::percent(1.0f))
      .height(Dimension::points(44.0f))
      .padding_left(12.0f)
      .padding_right(12.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::SpaceBetween)
      .radius(8.0f)
      .background(palette[Swatch::row_fill])
      .on_press([start](AppState& s) { review_seek_all(s.review, start); })
      .child(El{}.key("labels")
                 .column()
                 .gap(1.0f, 1.0f)
                 .child(std::move(title_row))
                 .child(owned_text(h.description, 11.0f, 400.0f, palette[Swatch::text_muted])
                            .key("subtitle")))
      .child(std::move(actions));
}

El highlights_panel(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  const Timeline& timeline = *review.timeline;
  El rows = El{}.key("highlight-rows")
                .column()
                .width(Dimension::percent(1.0f))
                .gap(4.0f, 4.0f)
                .padding_right(14.0f);
  // Two different reasons for an empty list: no events at all means that no timeline was saved,
  // while events without highlights mean that none of them made one.
  if (review.highlights.empty()) {
    std::string_view why = timeline.events.empty() ? "No timeline was saved for this recording."
                                                   : "No kills or deaths in this recording.";
    rows = std::move(rows).child(
        text(why, 12.0f, 400.0f, palette[Swatch::text_muted]).key("no-highlights").padding(8.0f));
  } else {
    // Resolved once for the whole list rather than in each row, since every highlight is cut from
    // the same recording.
    std::optional<std::string> video;
    if (std::optional<std::filesystem::path> found =
            resolve_recording_video(timeline.video_path, timeline.video_file, review.folders))
      video = found->string();
    for (std::size_t n = 0; n < review.highlights.size(); ++n)
      rows = std::move(rows).child(highlight_row(state, palette, review.highlights[n], n, video));
  }
  return El{}
      .key("highlights-panel")
      .column()
      .width(Dimension::percent(1.0f))
      .flex(1.0f)
      .min_height(Dimension::points(0.0f))
      .gap(8.0f, 8.0f)
      .child(section_header(palette, "Highlights"))
      .child(scroller(state.scroll_bars[2], "highlight-scroller", list_content(std::move(rows))));
}

// label is the fallback for an event without a description: an "objective" event with an empty one
// reads "Objective". The time is copied into the press handler, which outlives the reference to
// the event.
El event_row(const AppPalette& palette, const TimelineEvent& event, std::string_view label,
             std::size_t n) {
  double at = event.video_timestamp.seconds();
  std::string detail = event.description.empty() ? std::string(label) : event.description;
  return El{}
      .key(fmt::format("event-{}", n))
      .width(Dimension::percent(1.0f))
      .height(Dimension::points(30.0f))
      .padding_left(8.0f)
      .padding_right(8.0f)
      .gap(8.0f, 8.0f)
      .align_items(CrossAlign::Center)
      .radius(6.0f)
      .background(palette[Swatch::row_fill])
      .on_press([at](AppState& s) { review_seek_all(s.review, at); })
      .child(owned_text(clock_text(at), 12.0f, 500.0f, palette[Swatch::text_muted]).key("time"))
      .child(owned_text(std::move(detail), 11.5f, 400.0f, palette[Swatch::text])
                 .key("detail")
                 .flex(1.0f)
                 .flex_shrink(1.0f)
                 .min_width(Dimension::points(0.0f))
                 .clear_text_options());
}

// Lists the events that event_label knows, in the timeline's order. It has its own entry in
// scroll_bars, apart from the highlights list, so the two scroll independently.
El events_panel(const AppState& state, const AppPalette& palette) {
  El rows = El{}.key("event-rows")
                .column()
                .width(Dimension::percent(1.0f))
                .gap(1.0f, 1.0f)
                .padding_right(14.0f);
  // Counts listed events only. It numbers the row keys without gaps, so a kill, an unknown type
  // and a death become event-0 and event-1. It also makes the empty message appear when there are
  // events but none of a listed type.
  std::size_t shown = 0;
  for (const TimelineEvent& event : state.review.timeline->events) {
    std::optional<std::string_view> label = event_label(event.event_type);
    if (!label) continue;
    rows = std::move(rows).child(event_row(palette, event, *label, shown++));
  }
  if (shown == 0) {
    rows = std::move(rows).child(
        text("No timeline events.", 12.0f, 400.0f, palette[Swatch::text_muted]).key("no-events"));
  }
  // Flexes by 1.5 against the highlights panel's 1, so 500 points of spare height are split into
  // 300 here and 200 there.
  El panel =
      El{}.key("events-panel")
          .column()
          .width(Dimension::percent(1.0f))
          .flex(1.5f)
          .min_height(Dimension::points(0.0f))
          .gap(8.0f, 8.0f)
          .child(section_header(palette, "Timeline"))
          .child(scroller(state.scroll_bars[3], "event-scroller", list_content(std::move(rows))));
  return panel;
}

// Asks for 380 points and can be squeezed to 320 in a narrow window; past that only the player
// column gives way.
El details(const AppState& state, const AppPalette& palette) {
  return El{}
      .key("details")
      .column()
      .width(Dimension::points(380.0f))
      .min_width(Dimension::points(320.0f))
      .height(Dimension::percent(1.0f))
      .min_height(Dimension::points(0.0f))
      .gap(8.0f, 8.0f)
      .child(highlights_panel(state, palette))
      .child(events_panel(state, palette));
}

}  // namespace

El review_view(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  // Must come before anything below, which dereferences the timeline. The same place serves a
  // recording still being opened and no choice at all, told apart by loading.
  if (!review.timeline) {
    std::string_view line = review.loading ? "Opening the recording…" : "No game selected.";
    return El{}.key("review").column().padding(24.0f).child(
        text(line, 13.0f, 400.0f, palette[Swatch::text_muted]));
  }
  El body = El{}.key("review-body")
                .width(Dimension::percent(1.0f))
                .flex(1.0f)
                .min_height(Dimension::points(0.0f))
                .gap(12.0f, 12.0f)
                .child(player_column(state, palette, *review.timeline));
  // When closed, the details are not built at all, so the player column gets the full width and
  // the rows cost nothing.
  if (review.details_open) body = std::move(body).child(details(state, palette));
  return El{}
      .key("review")
      .column()
      .width(Dimension::percent(1.0f))
      .height(Dimension::percent(1.0f))
      .padding(24.0f)
      .gap(12.0f, 12.0f)
      .child(header(state, palette, *review.timeline))
      .child(std::move(body));
}

// Unlike review_view it has no early return: without a timeline it still shows the picture or
// message and the transport, so there is always a button to leave by.
El fullscreen_player_view(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  std::optional<std::string> message = stage_text(review);
  // Only the picture takes the double press that leaves full screen. While a message is shown
  // instead, the button in the bar is the way out.
  El content = message ? stage_message(palette, std::move(*message))
                       : video_box(review).on_double_press(leave_fullscreen);
  // The gradient runs from clear to 80 percent black, which keeps the controls readable over a
  // bright picture without a hard edge.
  El bar = El{}.key("fullscreen-bar")
               .column()
               .width(Dimension::percent(1.0f))
               .gap(8.0f, 8.0f)
               .padding_left(24.0f)
               .padding_right(24.0f)
               .padding_top(24.0f)
               .padding_bottom(12.0f)
               .vertical_gradient(tarn::Color{0.0f, 0.0f, 0.0f, 0.0f},
                                  tarn::Color{0.0f, 0.0f, 0.0f, 0.8f});
  // The scrubber takes the timeline by reference, so it is left out when there is none. It is the
  // same one as in the window, with its clip arrows while a range is open.
  if (review.timeline)
    bar = std::move(bar).child(review_scrubber(state, palette, *review.timeline));
  bar = std::move(bar).child(
      El{}.key("fullscreen-transport")
          .width(Dimension::percent(1.0f))
          .gap(8.0f, 8.0f)
          .align_items(CrossAlign::Center)
          .child(review_transport(state, palette))
          .child(review_volume(state, palette))
          .child(El{}.flex(1.0f))
          .child(button(palette, "exit-fullscreen", "Exit full screen", false, leave_fullscreen)));
  return El{}
      .key("fullscreen-stage")
      .width(Dimension::percent(1.0f))
      .height(Dimension::percent(1.0f))
      .background(kBlack)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .child(std::move(content))
      .child(El{}.key("fullscreen-controls")
                 .column()
                 .inset(Dimension::points(0.0f), Dimension::points(0.0f), Dimension::automatic(),
                        Dimension::points(0.0f))
                 .transitions(0.2f, 0.0f, 0.4f, 0.0f)
                 .child(std::move(bar)));
}

}  // namespace morvex
