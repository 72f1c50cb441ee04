/*
 * Runs every player of a review as one: closing the review, toggling play and pause, and attaching
 * one player per named audio track. The tracks' files come from start_review_audio, which leaves a
 * worker's result in audio_rx, or from open_demo_review, which prepares them in place and attaches
 * them at once. Both set audio_started, so the work begins once per opened review.
 */
#include <algorithm>

#include "src/app/review_state.h"
#include "src/app/workers.h"
#include "src/ffmpeg.h"
#include "src/format.h"

namespace morvex {
namespace {

// The players are shared pointers, so another holder may keep one alive after the review drops it;
// pausing is what ends its sound.
void stop(const std::shared_ptr<tarn::VideoPlayer>& player) {
  if (player) player->command(tarn::PlayerCommand::pause());
}

}  // namespace

void close_review(ReviewState& review) {
  stop(review.player);
  for (ReviewTrack& track : review.tracks)
    stop(track.player);
  // Starting from a fresh state resets every field not copied here, audio_started and audio_rx
  // included, so the next recording prepares its own tracks.
  ReviewState closed;
  closed.volume = review.volume;
  closed.muted = review.muted;
  closed.details_open = review.details_open;
  closed.clip_range = review.clip_range;
  review = std::move(closed);
}

void toggle_review_playback(ReviewState& review) {
  // The video alone decides, and all players get the same command, so a track that has drifted
  // into the other state falls back in line.
  bool playing = review.player && review.player->is_playing();
  tarn::PlayerCommand command =
      playing ? tarn::PlayerCommand::pause() : tarn::PlayerCommand::play();
  if (review.player) review.player->command(command);
  for (ReviewTrack& track : review.tracks)
    track.player->command(command);
}

void start_review_audio(ReviewState& review, const std::filesystem::path& video,
                        const std::optional<Waker>& wake) {
  if (review.audio_started) return;
  review.audio_started = true;
  if (!review.timeline || review.timeline->audio_tracks.size() < 2) return;
  review.audio_error.clear();
  auto [sender, receiver] = base::channel<ReviewAudioResult>();
  // The worker gets copies of all it needs and never touches the review.
  spawn_worker([sender = std::move(sender), video = video.string(),
                key = review_audio_key(review.timeline->video_file, video),
                count = static_cast<std::uint32_t>(review.timeline->audio_tracks.size()),
                wake]() mutable {
    review_audio_main(std::move(sender), std::move(video), std::move(key), count, std::move(wake));
  });
  review.audio_rx = std::move(receiver);
}

void attach_review_players(ReviewState& review, const std::vector<std::string>& audio_tracks,
                           const std::vector<std::filesystem::path>& files) {
  bool playing = review.player && review.player->is_playing();
  double position = std::max(review.position, 0.0);
  review.tracks.clear();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The file index stays the track's number when unnamed ones are skipped: names "Game", "",
    // "Mic" attach numbers 0 and 2.
    if (i >= audio_tracks.size() || trim_white_space(audio_tracks[i]).empty()) continue;
    ReviewTrack track{tarn::VideoPlayer::open(files[i], true, {}), static_cast<std::uint32_t>(i),
                      true, audio_tracks[i]};
    track.player->set_looping(false);
    track.player->set_volume(review.volume);
    track.player->set_muted(review.muted);
    if (position > 0.0) track.player->command(tarn::PlayerCommand::seek(position));
    if (playing) track.player->command(tarn::PlayerCommand::play());
    review.tracks.push_back(std::move(track));
  }
}

void open_demo_review(ReviewState& review, const std::filesystem::path& video) {
  if (!review.timeline) return;
  std::size_t count = review.timeline->audio_tracks.size();
  review.video_sound = count < 2;
  if (review.player) review.player->set_muted(count > 1 || review.muted);
  if (count < 2) return;
  review.audio_started = true;
  ReviewAudioResult files =
      prepare_review_audio(video.string(), review_audio_key(review.timeline->video_file, video),
                           static_cast<std::uint32_t>(count));
  if (!files) {
    review.audio_error = std::move(files.error());
    return;
  }
  attach_review_players(review, review.timeline->audio_tracks, *files);
}

}  // namespace morvex
