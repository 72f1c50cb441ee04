// The review's controls under the stage: the transport and volume rows, the
// control bar with the clip row and the track switches, and the scrubber.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "src/app/app_state.h"
#include "src/game_summary.h"
#include "src/history.h"
#include "src/palette.h"
#include "src/screens/review_actions.h"
#include "src/screens/review_view.h"
#include "src/ui/app_icons.h"
#include "src/ui/buttons.h"
#include "src/ui/controls.h"
#include "src/ui/focus_look.h"
#include "src/ui/styled_text.h"
#include "tarn-core/rect.h"
#include "tarn-text/icon/kind.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

constexpr float kScrubberHeight = 34.0f;
// Used as the scrubber's width while review.timeline_width is still zero, so the first build can
// already place its bars, ticks and knob.
constexpr float kUnlaidWidth = 800.0f;

// An empty element that takes up a row's free width and so pushes the children after it to the far
// end.
El spacer() {
  return El{}.flex(1.0f);
}

// Rounds before it clamps, so 0.296 gives 30 and 1.2 gives 100. The clamp must come before the
// cast, because converting a negative float to an unsigned integer is undefined.
std::uint32_t volume_percent(float volume) {
  return static_cast<std::uint32_t>(std::clamp(std::round(volume * 100.0f), 0.0f, 100.0f));
}

// i is the position in review.tracks, not the track's number in the recording. The two differ once
// an unnamed track was skipped: with "Game", "" and "Mic", the switch for "Mic" has position 1
// while its file number is 2. The switch itself carries the accessible label, so the text inside
// is only decorative.
El track_switch(const AppPalette& palette, const ReviewTrack& track, std::size_t i) {
  bool on = track.enabled;
  return with_focus_ring(El{}, palette)
      .key(fmt::format("channel-{}", i))
      .role("switch")
      .label(track.name)
      .checked(on)
      .focusable(true)
      .height(Dimension::points(24.0f))
      .padding_left(10.0f)
      .padding_right(10.0f)
      .radius(8.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .background(palette[on ? Swatch::accent : Swatch::control_fill])
      .hover_fill(palette[Swatch::row_fill])
      .press_fill(palette[Swatch::row_fill_strong])
      .on_press([i](AppState& s) { review_toggle_track(s, i); })
      .child(owned_text(track.name, 12.0f, 500.0f,
                        palette[on ? Swatch::on_accent : Swatch::text_muted])
                 .key("label")
                 .decorative());
}

El channels_row(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  El row = El{}.key("channels")
               .gap(8.0f, 8.0f)
               .align_items(CrossAlign::Center)
               .child(owned_text("Audio", 11.5f, 400.0f, palette[Swatch::text_muted])
                          .key("channels-label"));
  for (std::size_t i = 0; i < review.tracks.size(); ++i)
    row = std::move(row).child(track_switch(palette, review.tracks[i], i));
  if (!review.audio_error.empty()) {
    row =
        std::move(row).child(owned_text(review.audio_error, 11.5f, 400.0f, palette[Swatch::warning])
                                 .key("channels-error"));
  }
  return row;
}

// Gives none both without a timeline and when the recording's file can't be resolved. clip_actions
// leaves out the export button in either case.
std::optional<std::string> review_video(const ReviewState& review) {
  if (!review.timeline) return std::nullopt;
  std::optional<std::filesystem::path> found = resolve_recording_video(
      review.timeline->video_path, review.timeline->video_file, review.folders);
  if (!found) return std::nullopt;
  return found->string();
}

// Needs review.clip_range to be set, since it is dereferenced without a test; review_clip_panel
// calls this only when it is.
El clip_actions(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  auto [start, end] = *review.clip_range;
  std::string range = fmt::format("Clip {} to {} · {}", clock_text(start), clock_text(end),
                                  clock_text(end - start));
  El row = El{}.key("clip-actions")
               .gap(8.0f, 8.0f)
               .align_items(CrossAlign::Center)
               .child(owned_text(std::move(range), 12.0f, 500.0f, palette[Swatch::text_muted])
                          .key("clip-range"))
               .child(spacer());
  // A found video also proves that the timeline is there, which the title below relies on when it
  // reads recording_id.
  if (std::optional<std::string> video = review_video(review)) {
    row = std::move(row).child(button(
        palette, "export-clip", "Export clip", true,
        [video = std::move(*video), title = review.timeline->recording_id + "-clip"](AppState& s) {
          // The range is read again at the press, not captured with the video and title, so the
          // export cuts what the arrows mark at that moment. The range may also have been closed
          // since the button was built.
          if (!s.review.clip_range) return;
          auto [from, to] = *s.review.clip_range;
          start_clip_export(s, video, title, from, to);
        }));
  }
  return std::move(row).child(button(palette, "clip-done", "Done", false, review_close_clip_panel));
}

// One row in two groups: playback, volume and full screen on the left, and the clip and details
// buttons on the right, with the spacer taking what is left between them. While the details are
// closed, their button shows the number of highlights instead.
El transport_row(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  std::string details_label = review.details_open
                                  ? std::string("Hide details")
                                  : fmt::format("Highlights · {}", review.highlights.size());
  El row = El{}.key("transport")
               .width(Dimension::percent(1.0f))
               .gap(8.0f, 8.0f)
               .align_items(CrossAlign::Center)
               .child(review_transport(state, palette).flex_shrink(0.0f))
               .child(review_volume(state, palette).flex_shrink(0.0f))
               .child(button(palette, "fullscreen", "Full screen", false, open_fullscreen)
                          .flex_shrink(0.0f))
               .child(spacer());
  // The status text gives way to the buttons: it is cut at its end, and
  // the buttons keep their whole labels.
  if (review.export_status) {
    // The zero minimum width lets the text become narrower than its content; without it the cut at
    // the end would have no chance to apply and the buttons would be pushed along.
    row = std::move(row).child(
        owned_text(*review.export_status, 11.5f, 400.0f, palette[Swatch::text_muted])
            .key("export-note")
            .min_width(Dimension::points(0.0f))
            .truncate(tarn::TextSpec::kCutEnd));
  }
  return std::move(row)
      .child(
          button(palette, "clip", "Clip", review.clip_range.has_value(), review_toggle_clip_panel)
              .flex_shrink(0.0f))
      .child(button(palette, "toggle-details", details_label, false, review_toggle_details)
                 .flex_shrink(0.0f));
}

// Maps recording time to the scrubber's points. With low 60, span 120 and width 800, the time 90
// has the fraction 0.25 and lands at x 200. The span must stay above zero because fraction divides
// by it.
struct Window {
  double low = 0.0;
  double span = 0.001;
  float width = kUnlaidWidth;

  // Not clamped: a time before the window gives a negative fraction and one after it more than 1.
  // Callers either clamp the result or have already dropped such times.
  [[nodiscard]] double fraction(double t) const { return (t - low) / span; }
  // Clamped to the strip, so a range that starts before the window is drawn from its left edge.
  [[nodiscard]] float x(double t) const {
    return static_cast<float>(std::clamp(fraction(t), 0.0, 1.0)) * width;
  }
};

El bar(std::string key, float x, float width, tarn::Color fill) {
  return placed_box(x, 12.0f, width, 6.0f)
      .key(std::move(key))
      .radius(3.0f)
      .background(fill)
      .decorative();
}

struct Tick {
  std::string label;
  tarn::Color color;
};

// Picks a tick's words and colour separately: the words follow the player's role in the event, the
// colour follows the event type first and the role only for kills. A kill with the player as
// victim reads "Death" in the danger colour, while one between other players shows its description
// in muted text colour.
Tick event_tick(const AppPalette& palette, const TimelineEvent& event,
                const std::optional<std::string>& player) {
  // Without a known player no event has a role, so each tick falls back to its description, or to
  // the raw event type when that is empty.
  KillRole role = player ? kill_event_names(event, *player) : KillRole::None;
  Tick tick;
  switch (role) {
    case KillRole::Killer:
      tick.label = "Kill";
      break;
    case KillRole::Victim:
      tick.label = "Death";
      break;
    case KillRole::Assister:
      tick.label = "Assist";
      break;
    case KillRole::None:
      tick.label = event.description.empty() ? event.event_type : event.description;
      break;
  }
  const std::string& type = event.event_type;
  if (type == "kill") {
    if (role == KillRole::Victim) {
      tick.color = palette[Swatch::danger];
    } else if (role == KillRole::None) {
      // Kills the player had no part in stay fainter than the player's own, yet stronger than the
      // unlisted event types at 0.5.
      tick.color = palette.with_alpha(Swatch::text_muted, 0.75f);
    } else {
      tick.color = palette[Swatch::success];
    }
  } else if (type == "game_start" || type == "game_end") {
    tick.color = palette[Swatch::text_muted];
  } else if (type == "objective" || type == "lp_change") {
    tick.color = palette[Swatch::accent];
  } else {
    tick.color = palette.with_alpha(Swatch::text_muted, 0.5f);
  }
  return tick;
}

// Every kind of kill shares one colour here, while the details list sets multi kills and trade
// kills apart with the accent. The low alpha keeps these bars fainter than the ticks and the clip
// span.
tarn::Color highlight_bar_color(const AppPalette& palette, HighlightKind kind) {
  switch (kind) {
    case HighlightKind::Death:
      return palette.with_alpha(Swatch::danger, 0.32f);
    case HighlightKind::Assist:
      return palette.with_alpha(Swatch::text_muted, 0.32f);
    case HighlightKind::Kill:
    case HighlightKind::MultiKill:
    case HighlightKind::TradeKill:
      break;
  }
  return palette.with_alpha(Swatch::success, 0.32f);
}

El knob(const AppPalette& palette, const Window& w, double position) {
  float f = static_cast<float>(std::clamp(w.fraction(position), 0.0, 1.0));
  // Centres the 14-point knob on the position, then keeps it whole inside the strip. At width 800
  // the middle gives x 393, and the end gives 786 instead of 793. The inner max keeps the upper
  // bound from falling below the lower one on a strip narrower than the knob, which std::clamp
  // does not allow.
  float x = std::clamp(f * w.width - 7.0f, 0.0f, std::max(w.width - 14.0f, 0.0f));
  return placed_box(x, 8.0f, 14.0f, 14.0f)
      .key("knob")
      .radius(7.0f)
      .background(palette[Swatch::knob_fill])
      .shadow(tarn::Shadow{0.0f, 1.0f, 3.0f, 0.0f, palette[Swatch::shadow_drop]})
      .shadow(tarn::Shadow{0.0f, 0.0f, 0.5f, 0.0f, palette[Swatch::shadow_edge]})
      .decorative();
}

}  // namespace

El review_transport(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  // The same test toggle_review_playback makes, so the icon shows the state that the next toggle
  // starts from. Without a player it shows Play.
  bool playing = review.player && review.player->is_playing();
  return El{}
      .key("playback")
      .gap(8.0f, 8.0f)
      .align_items(CrossAlign::Center)
      .child(icon_button(palette, "rewind", icons::kBack, "Back 10 seconds", false, review_rewind))
      .child(icon_button(palette, "play-pause", playing ? icons::kPause : icons::kPlay,
                         playing ? "Pause" : "Play", true, review_toggle_playback))
      .child(icon_button(palette, "advance", icons::kForward, "Forward 10 seconds", false,
                         review_advance))
      .child(owned_text(clock_text(review.position) + " / " + clock_text(review.duration), 12.0f,
                        500.0f, palette[Swatch::text_muted])
                 .key("time"));
}

El review_volume(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  std::uint32_t percent = volume_percent(review.volume);
  // Zero volume counts as muted for the label, and it is the rounded percent that decides: a
  // volume of 0.004 rounds to 0 and the button reads "Unmute".
  std::string_view mute_label = !review.muted && percent > 0 ? "Mute" : "Unmute";
  return El{}
      .key("volume")
      .gap(8.0f, 8.0f)
      .align_items(CrossAlign::Center)
      .child(button(palette, "mute", mute_label, false, review_toggle_mute))
      .child(slider(palette, "volume", "Volume", percent, 110.0f, review_set_volume,
                    review_set_volume));
}

El review_clip_panel(const AppState& state, const AppPalette& palette) {
  const ReviewState& review = state.review;
  El panel = El{}.key("transport-bar")
                 .column()
                 .width(Dimension::percent(1.0f))
                 .gap(8.0f, 8.0f)
                 .child(transport_row(state, palette));
  // Counts the attached players, not the names in the timeline: two names of which one is blank
  // attach a single track, and then there is nothing to switch between.
  if (review.tracks.size() >= 2) panel = std::move(panel).child(channels_row(state, palette));
  if (review.clip_range) panel = std::move(panel).child(clip_actions(state, palette));
  return panel;
}

El clip_arrow(const AppPalette& palette, std::string key, const tarn::icon::IconSource& icon,
              bool start_arrow, float x) {
  float size = tarn::icon::icon_size_with_override(icon, 12.0f);
  El glyph =
      El{}.role("icon").icon(icon).width(Dimension::points(size)).height(Dimension::points(size));
  glyph.visual_mut().tint = tarn::kWhite;
  // Centres the 18-point arrow on x, the edge of the clip range that it moves. At either end of
  // the strip half of it reaches past the edge.
  return placed_box(x - 9.0f, 6.0f, 18.0f, 18.0f)
      .key(std::move(key))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .radius(9.0f)
      .background(palette[Swatch::accent])
      .border(1.0f, palette[Swatch::background])
      .shadow(tarn::Shadow{0.0f, 0.0f, 1.0f, 0.0f, palette[Swatch::shadow_edge]})
      .decorative()
      .on_drag([start_arrow](AppState& s, tarn::DragRecord& drag, tarn::HandlerCx& cx) {
        // Both arrows share one handler, and the captured flag tells it which end of the range to
        // move.
        review_drag_clip_arrow(s, start_arrow, drag, cx);
      })
      .child(std::move(glyph).color(palette[Swatch::on_accent]).decorative());
}

// Everything on the strip is placed through one Window built from timeline_window, so bars, ticks,
// knob and arrows agree on where a time lies. When the window narrows, what lies outside it is
// dropped or held at the edge.
El review_scrubber(const AppState& state, const AppPalette& palette, const Timeline& timeline) {
  const ReviewState& review = state.review;
  auto [low, high] = timeline_window(review);
  // The floor of a millisecond keeps the divisor above zero for an empty recording, where low and
  // high can be equal.
  Window w{low, std::max(high - low, 0.001),
           review.timeline_width > 0.0f ? review.timeline_width : kUnlaidWidth};
  float played = static_cast<float>(std::clamp(w.fraction(review.position), 0.0, 1.0)) * w.width;
  El strip = El{}.key("scrubber")
                 .role("slider")
                 .label("Playback position")
                 .a11y_value(review.position)
                 .a11y_range(low, high, 5.0)
                 .width(Dimension::percent(1.0f))
                 .height(Dimension::points(kScrubberHeight))
                 .on_layout_tx([](AppState& s, const tarn::Rect& rect, tarn::HandlerCx& cx) {
                   review_record_rect(s, rect, cx);
                 })
                 .on_step(review_step)
                 .on_drag(review_scrub)
                 .child(bar("track", 0.0f, w.width, palette[Swatch::control_fill]));
  for (std::size_t i = 0; i < review.highlights.size(); ++i) {
    const Highlight& h = review.highlights[i];
    // Drops only highlights wholly outside the window. One that overlaps an edge is cut there by
    // Window::x: in a window from 60 to 180 at width 800, a highlight from 50 to 70 is drawn from
    // 0 to about 67. Keys use the index in the full list, so dropping some does not rename the
    // others.
    if (h.end < low || h.start > high) continue;
    float x0 = w.x(h.start);
    float x1 = w.x(h.end);
    strip = std::move(strip).child(bar(fmt::format("clip-{}", i), x0, std::max(x1 - x0, 4.0f),
                                       highlight_bar_color(palette, h.kind)));
  }
  // While a clip range is open, the played part turns grey and leaves the accent to the clip span.
  tarn::Color played_fill = review.clip_range ? palette.with_alpha(Swatch::text_muted, 0.4f)
                                              : palette.with_alpha(Swatch::accent, 0.55f);
  strip = std::move(strip).child(bar("played", 0.0f, std::max(played, 2.0f), played_fill));
  float span_x0 = 0.0f;
  float span_x1 = 0.0f;
  // The edges found here also place the two arrows further down, so the span and its arrows line
  // up.
  if (review.clip_range) {
    span_x0 = w.x(review.clip_range->first);
    span_x1 = w.x(review.clip_range->second);
    strip = std::move(strip).child(
        bar("clip-span", span_x0, std::max(span_x1 - span_x0, 2.0f), palette[Swatch::accent]));
  }
  std::optional<std::string> player = timeline_riot_id(timeline);
  for (std::size_t i = 0; i < timeline.events.size(); ++i) {
    const TimelineEvent& event = timeline.events[i];
    double t = event.video_timestamp.seconds();
    // The finite test is needed on its own: NaN compares false with both bounds and would
    // otherwise pass as inside the window.
    if (!std::isfinite(t) || t < low || t > high) continue;
    Tick tick = event_tick(palette, event, player);
    // Scales by the width less the tick's own 2 points, so a tick at the very end starts at 798 of
    // 800 and stays whole. The fraction needs no clamp, since times outside the window are already
    // gone.
    float x = static_cast<float>(w.fraction(t)) * (w.width - 2.0f);
    strip =
        std::move(strip).child(placed_box(x, 21.0f, 2.0f, 9.0f)
                                   .key(fmt::format("event-tick-{}", i))
                                   .role("button")
                                   .label(tick.label + " at " + clock_text(t))
                                   .background(tick.color)
                                   .decorative()
                                   .on_press([t](AppState& s) { review_seek_all(s.review, t); }));
  }
  strip = std::move(strip).child(knob(palette, w, review.position));
  if (review.clip_range) {
    strip = std::move(strip)
                .child(clip_arrow(palette, "clip-start-arrow", icons::kChevronLeft, true, span_x0))
                .child(clip_arrow(palette, "clip-end-arrow", icons::kChevronRight, false, span_x1));
  }
  return strip;
}

}  // namespace morvex
