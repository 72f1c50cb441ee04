/*
 * Opens a recording for review in two stages. load_review clears the screen's state and has a
 * worker read the timeline; apply_review_timeline later fills in highlights, duration and player
 * from it. A recording with several audio tracks also starts the preparation of separate track
 * files.
 */
#include "src/app/app_state.h"
#include "src/history.h"

namespace morvex {
namespace {

constexpr HighlightOptions kReviewHighlights{10.0, 3.0, 5.0, 5.0, true};

}  // namespace

void AppState::load_review(std::string_view recording_id) {
  close_review(review);
  open_screen(Screen::Review);
  // Set after close_review, which empties the review's state.
  review.loading = true;
  auto [sender, receiver] = base::channel<std::optional<Timeline>>();
  spawn_worker([sender = std::move(sender), id = std::string(recording_id)]() mutable {
    review_loader_main(std::move(sender), std::move(id));
  });
  review_rx = std::move(receiver);
}

void AppState::apply_review_timeline(Timeline timeline) {
  std::vector<std::filesystem::path> folders = recording_folders();
  std::optional<std::filesystem::path> video =
      resolve_recording_video(timeline.video_path, timeline.video_file, folders);
  // Everything that reads the parameter comes before its move into the review; later lines use
  // `loaded`.
  review.highlights = build_highlights(timeline, timeline_riot_id(timeline), kReviewHighlights);
  review.duration = static_cast<double>(std::max<std::int64_t>(timeline.duration_secs, 0));
  review.folders = std::move(folders);
  review.timeline = std::move(timeline);
  const Timeline& loaded = *review.timeline;
  // Without a video the timeline and highlights remain on view beside the error, but there is no
  // player.
  if (!video) {
    review.error =
        "No video file found for this recording (" + loaded.video_file.value_or("unnamed") + ").";
    return;
  }
  review.player = tarn::VideoPlayer::open(*video, false, {});
  review.player->set_looping(false);
  if (waker) {
    review.player->publish_version();
    review.player->on_change(*waker);
  }
  review.tracks.clear();
  review.audio_rx.reset();
  review.audio_started = false;
  review.audio_error.clear();
  review.synced_at = 0.0;
  std::size_t tracks = loaded.audio_tracks.size();
  // With no track or one, the video plays its own sound. From two on it is muted, as the separate
  // track players carry the sound.
  review.video_sound = tracks < 2;
  review.player->set_muted(tracks > 1 || review.muted);
  review.player->set_volume(review.volume);
  if (tracks > 1) start_review_audio(review, *video, waker);
}

}  // namespace morvex
