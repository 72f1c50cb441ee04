/*
 * Carries out what the user does on the review screen: seeking, playing, sound, the clip range and
 * its export. A review may have one video player and several separate sound tracks, and seeks go
 * to all of them together so that they stay in step. Times are held within the recording before
 * they reach a player. The strip's pointer positions become times through timeline_window, which
 * follows the clip range except while an arrow is being dragged.
 */
#include "src/screens/review_actions.h"

#include <algorithm>
#include <cmath>

#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/app/workers.h"
#include "tarn-core/rect.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/handlers.h"

namespace morvex {
namespace {

// The jump of rewind and advance; kScrubStep below is the smaller jump of review_step.
constexpr double kSeekStep = 10.0;
constexpr double kScrubStep = 5.0;
// The shortest clip the arrows leave.
constexpr double kMinClip = 1.0;
// The length a new clip gets when enough of the recording is left after the position.
constexpr double kDefaultClip = 30.0;

double recording_end(const ReviewState& review) {
  return std::max(review.duration, 0.0);
}

// Limits a time to the recording: with a duration of 300, -5 becomes 0 and 320 becomes 300.
double held(const ReviewState& review, double t) {
  return std::min(recording_end(review), std::max(t, 0.0));
}

// The volume and mute every player takes: the video only when it carries
// the sound, each track muted also while it is switched off.
void apply_sound(ReviewState& review) {
  if (review.video_sound && review.player) {
    review.player->set_volume(review.volume);
    review.player->set_muted(review.muted);
  }
  for (ReviewTrack& track : review.tracks) {
    track.player->set_volume(review.volume);
    track.player->set_muted(review.muted || !track.enabled);
  }
}

// Maps an x measured from the strip's left edge to a time. With a window of 20 to 60 and a width
// of 400, x = 100 gives 20 + 40 * 0.25 = 30. The width is at least 1, which avoids a division by
// zero before the strip has been measured. The result may lie outside the recording; the callers
// pass it through held.
double pointer_time(const ReviewState& review, double x) {
  auto [low, high] = timeline_window(review);
  double width = std::max(static_cast<double>(review.timeline_width), 1.0);
  return low + (high - low) * (x / width);
}

}  // namespace

// The stretch of time the strip shows: all of it without a clip, else the clip with half its
// length on either side. A clip of 40 to 60 shows 30 to 70. At an edge the window shifts instead
// of shrinking: 2 to 22 would give -8 to 32 and becomes 0 to 40.
std::pair<double, double> timeline_window(const ReviewState& review) {
  if (review.timeline_hold) return *review.timeline_hold;
  double end = recording_end(review);
  if (!review.clip_range) return {0.0, end};
  auto [s, e] = *review.clip_range;
  double pad = std::max(e - s, kMinClip) * 0.5;
  double low = s - pad;
  double high = e + pad;
  if (low < 0.0) {
    high -= low;
    low = 0.0;
  }
  if (high > end) {
    low = std::max(low - (high - end), 0.0);
    high = end;
  }
  return {low, high};
}

// Starts at the position, but early enough to leave room for the shortest clip. In a recording of
// 300, position 100 gives 100 to 130, and position 299.5 gives 299 to 300.
std::pair<double, double> default_clip_range(double position, double duration) {
  double start = std::min(std::max(duration - kMinClip, 0.0), std::max(position, 0.0));
  if (std::isnan(duration)) return {start, start + kMinClip};
  double end = std::min(std::max(start + kMinClip, duration), start + kDefaultClip);
  return {start, end};
}

// The position is updated at once, without waiting for the player to report it, so quick repeated
// steps add up: two advances from 50 lead to 70.
void review_seek_all(ReviewState& review, double t) {
  double target = held(review, t);
  tarn::PlayerCommand seek = tarn::PlayerCommand::seek(target);
  if (review.player) {
    review.player->command(seek);
    review.position = target;
  }
  for (ReviewTrack& track : review.tracks)
    track.player->command(seek);
}

// All players get the seek before any gets the play command, so none is told to play from its old
// place.
void review_play_from(ReviewState& review, double t) {
  review_seek_all(review, t);
  // With two or more tracks the video is muted: the tracks carry the sound
  // and must play with it.
  if (review.player) review.player->command(tarn::PlayerCommand::play());
  for (ReviewTrack& track : review.tracks)
    track.player->command(tarn::PlayerCommand::play());
}

void review_record_rect(AppState& state, const tarn::Rect& rect, tarn::HandlerCx& cx) {
  ReviewState& review = state.review;
  // An unchanged rectangle must end here, or each report of it would ask for another render.
  if (review.timeline_left == rect.x && review.timeline_width == rect.width) return;
  review.timeline_left = rect.x;
  review.timeline_width = rect.width;
  // The strip's marks and arrows were placed on the width known before:
  // built again on this one, so an arrow is pressed where its time is.
  cx.mark_state_render();
}

// The sign of steps gives the direction: -2 from position 50 seeks to 40.
void review_step(AppState& state, std::int32_t steps) {
  review_seek_all(state.review, state.review.position + kScrubStep * steps);
}

void review_scrub(AppState& state, tarn::DragRecord& drag, tarn::HandlerCx& cx) {
  review_seek_all(state.review, pointer_time(state.review, drag.position.x));
  cx.raise_urgency();
}

void review_rewind(AppState& state) {
  review_seek_all(state.review, state.review.position - kSeekStep);
}

void review_advance(AppState& state) {
  review_seek_all(state.review, state.review.position + kSeekStep);
}

void review_toggle_playback(AppState& state) {
  toggle_review_playback(state.review);
}

void review_toggle_mute(AppState& state) {
  ReviewState& review = state.review;
  review.muted = !review.muted;
  if (review.video_sound && review.player) review.player->set_muted(review.muted);
  for (ReviewTrack& track : review.tracks)
    track.player->set_muted(review.muted || !track.enabled);
}

// 35 becomes 0.35, and anything above 100 counts as 100. Raising the volume above zero also lifts
// the mute, while zero leaves the mute as it was. The players are told last, once both values are
// settled.
void review_set_volume(AppState& state, std::uint32_t percent) {
  ReviewState& review = state.review;
  review.volume = std::min(static_cast<float>(std::min(percent, 100u)) / 100.0f, 1.0f);
  if (review.volume > 0.0f) review.muted = false;
  apply_sound(review);
}

void open_fullscreen(AppState& state) {
  state.review.full_screen = true;
}

void leave_fullscreen(AppState& state) {
  state.review.full_screen = false;
}

void review_toggle_details(AppState& state) {
  state.review.details_open = !state.review.details_open;
}

// The presence of clip_range is what marks the panel as open, so closing it discards the chosen
// range and opening it again starts from the current position.
void review_toggle_clip_panel(AppState& state) {
  ReviewState& review = state.review;
  if (review.clip_range) {
    review.clip_range.reset();
    return;
  }
  review.clip_range = default_clip_range(review.position, review.duration);
}

void review_close_clip_panel(AppState& state) {
  state.review.clip_range.reset();
}

// Moves one end of the clip and seeks there, so the picture follows the arrow. The ends stay at
// least kMinClip apart: in a clip of 40 to 60, dragging the start to 59.8 leaves it at 59, and
// dragging the end to 40.3 leaves it at 41.
void review_drag_clip_arrow(AppState& state, bool start_arrow, tarn::DragRecord& drag,
                            tarn::HandlerCx& cx) {
  ReviewState& review = state.review;
  // The window depends on the clip, so without this hold the time scale would move under the
  // pointer with each change. It must be set before pointer_time is used below.
  if (drag.phase == tarn::DragRecord::kStart) review.timeline_hold = timeline_window(review);
  if (review.clip_range) {
    auto& [s, e] = *review.clip_range;
    double t = held(review, pointer_time(review, drag.window.x - review.timeline_left));
    double moved = 0.0;
    if (start_arrow) {
      s = std::max(std::isnan(t) ? e - kMinClip : std::min(t, e - kMinClip), 0.0);
      moved = s;
    } else {
      e = std::isnan(t) ? s + kMinClip : std::max(t, s + kMinClip);
      e = std::isnan(e) ? recording_end(review) : std::min(e, recording_end(review));
      moved = e;
    }
    review_seek_all(review, moved);
  }
  // Outside the clip test, so the hold is released even if the range was closed during the drag.
  if (drag.phase == tarn::DragRecord::kUp) review.timeline_hold.reset();
  cx.raise_urgency();
}

// Switching a track off only mutes it. Its player still takes part in seeks and playback, so it is
// in step when switched on again.
void review_toggle_track(AppState& state, std::size_t index) {
  ReviewState& review = state.review;
  if (index >= review.tracks.size()) return;
  ReviewTrack& track = review.tracks[index];
  track.enabled = !track.enabled;
  track.player->set_muted(review.muted || !track.enabled);
}

void start_clip_export(AppState& state, std::string video, std::string title, double start,
                       double end) {
  // A recording with fewer than two listed tracks gets no track players:
  // its clip keeps the recording's own sound.
  ClipTracks tracks;
  if (!state.review.tracks.empty()) tracks = selected_track_numbers(state.review.tracks);
  auto [sender, receiver] = base::channel<ClipExportResult>();
  // The worker owns all it needs and does not touch the app state; the result comes back over the
  // channel. The lambda is mutable because its captures are moved onward, and they would be const
  // otherwise.
  spawn_worker([sender = std::move(sender), video = std::move(video), tracks = std::move(tracks),
                title = std::move(title), start, end, wake = state.waker]() mutable {
    clip_export_main(std::move(sender), std::move(video), std::move(tracks), std::move(title),
                     start, end, std::move(wake));
  });
  // Replaces the receiver of any earlier export, so only the latest one's result can still be read
  // from the state.
  state.review.export_rx = std::move(receiver);
  state.review.export_status = "Exporting clip…";
}

}  // namespace morvex
