/*
 * Brings the Review screen up to date once per tick. The video player's position is copied into
 * the state first, and the later steps compare against that copy: the drift correction of the
 * audio and the stop at the end of the clip range. Results of the audio and export workers are
 * picked up without waiting, and their receivers are dropped once a result or a disconnect is
 * seen. The returned flag tells whether something visible changed.
 */
#include <chrono>
#include <cmath>

#include "base/utf8.h"
#include "src/app/app_state.h"
#include "src/history.h"
#include "tarn/states/handler_cx.h"

namespace morvex {
namespace {

constexpr double kPositionStep = 0.001;
constexpr double kDurationStep = 0.05;
constexpr double kSyncStep = 0.05;
constexpr double kAudioDrift = 0.25;
constexpr std::chrono::milliseconds kPlayingUpdate{33};

bool follow_player(ReviewState& review, tarn::HandlerCx& cx) {
  if (!review.player) return false;
  bool changed = false;
  double position = review.player->position();
  if (std::abs(position - review.position) > kPositionStep) {
    review.position = position;
    changed = true;
  }
  tarn::PlayerModel model = review.player->lock();
  // The player's own duration replaces the timeline's once known, but small differences are
  // ignored: 1800.03 against 1800 stays, 1800.2 is taken over.
  if (model.duration && *model.duration > 0.0 &&
      std::abs(*model.duration - review.duration) > kDurationStep) {
    review.duration = *model.duration;
    changed = true;
  }
  // The first error stays; a later player failure does not replace it.
  if (review.error.empty()) {
    if (std::optional<std::string> failure = review.player->status()) {
      review.error = std::move(*failure);
      changed = true;
    }
  }
  // Asks for another tick in 33 ms, about 30 a second, while the video plays; a paused video asks
  // for none.
  if (review.player->is_playing()) cx.timers.push_back(kPlayingUpdate);
  return changed;
}

// Runs on every tick and does nothing until the player reports audio and a timeline is loaded.
// `audio_started` keeps it from looking up the video again once the preparation has begun.
void start_audio_when_ready(ReviewState& review, const std::optional<Waker>& wake) {
  if (!review.player || review.audio_started || review.player->has_audio() != true ||
      !review.timeline)
    return;
  std::optional<std::filesystem::path> video = resolve_recording_video(
      review.timeline->video_path, review.timeline->video_file, review.folders);
  if (video) start_review_audio(review, *video, wake);
}

bool take_review_audio(ReviewState& review) {
  if (!review.audio_rx) return false;
  base::RecvError why = base::RecvError::Empty;
  std::optional<ReviewAudioResult> result = review.audio_rx->try_recv(why);
  if (!result) {
    // Empty means the worker is still busy, so the receiver stays. Disconnected means no result
    // can come any more, which is reported as an error.
    if (why != base::RecvError::Disconnected) return false;
    review.audio_error = "the audio tracks could not be cut";
    review.audio_rx.reset();
    return true;
  }
  review.audio_rx.reset();
  if (!*result) {
    review.audio_error = std::move(result->error());
    return true;
  }
  static const std::vector<std::string> kNoTracks;
  // Track names come from the timeline; without one the list is empty, and as a player needs a
  // name, none is made.
  attach_review_players(review, review.timeline ? review.timeline->audio_tracks : kNoTracks,
                        **result);
  return true;
}

// Keeps the first audio track within the drift of the video; the others
// are left alone.
void correct_audio_drift(ReviewState& review) {
  if (review.tracks.empty()) return;
  if (!review.player) {
    review.play_from.reset();
    return;
  }
  // `synced_at` is the position of the last seek. Until the video has moved 0.05 s from there no
  // new seek is sent, which gives the last one time to take effect.
  if (!review.player->is_playing() || std::abs(review.position - review.synced_at) < kSyncStep)
    return;
  tarn::VideoPlayer& first = *review.tracks.front().player;
  // With the video at 12.0 and the track at 11.6 the gap of 0.4 exceeds 0.25, so the track is sent
  // to 12.0; at 11.8 it would be left alone.
  if (std::abs(first.position() - review.position) > kAudioDrift) {
    first.command(tarn::PlayerCommand::seek(review.position));
    review.synced_at = review.position;
  }
}

bool stop_at_clip_end(ReviewState& review) {
  if (!review.player || !review.player->is_playing()) {
    review.play_from.reset();
    return false;
  }
  // Remembers where this stretch of playback began; a pause forgets it. With a range of 10 to 20,
  // playback from 5 stops at 20, while playback begun at 25 runs on.
  if (!review.play_from) review.play_from = review.position;
  if (!review.clip_range) return false;
  double end = review.clip_range->second;
  if (end <= *review.play_from || review.position < end) return false;
  review.player->command(tarn::PlayerCommand::pause());
  // The tracks are separate players and would sound on if only the video were paused.
  for (ReviewTrack& track : review.tracks)
    track.player->command(tarn::PlayerCommand::pause());
  return true;
}

// The new clip's name when the export reported a path with a readable stem.
std::optional<std::string> take_clip_export(ReviewState& review, bool& changed) {
  if (!review.export_rx) return std::nullopt;
  base::RecvError why = base::RecvError::Empty;
  std::optional<ClipExportResult> result = review.export_rx->try_recv(why);
  if (!result) {
    if (why != base::RecvError::Disconnected) return std::nullopt;
    // The worker ended without a result: say so instead of "Exporting clip…"
    // for ever.
    review.export_rx.reset();
    review.export_status = "Export failed: the export ended without a result";
    changed = true;
    return std::nullopt;
  }
  review.export_rx.reset();
  changed = true;
  if (!*result) {
    review.export_status = "Export failed: " + result->error();
    return std::nullopt;
  }
  review.export_status = "Clip saved to " + **result;
  std::filesystem::path path(**result);
  std::string stem = path.stem().string();
  // The export still counts as saved, but a clip whose name is empty or not UTF-8 is not opened.
  if (stem.empty() || !base::is_valid_utf8(stem)) return std::nullopt;
  return stem;
}

}  // namespace

// follow_player has to come first, as the drift and clip-end checks use the position it stores.
// The steps are joined with |=, not ||, so each runs even when an earlier one reported a change.
bool AppState::review_tick(tarn::HandlerCx& cx) {
  bool changed = follow_player(review, cx);
  start_audio_when_ready(review, waker);
  changed |= take_review_audio(review);
  correct_audio_drift(review);
  changed |= stop_at_clip_end(review);
  if (std::optional<std::string> clip_name = take_clip_export(review, changed)) {
    // The listing is reloaded before the clip is opened by name, since the file was written after
    // the previous listing.
    reload_clips();
    open_clip(*this, *clip_name);
  }
  return changed;
}

}  // namespace morvex
