#pragma once

// The state of the Review screen: the recording's players, its highlights,
// the loading and audio preparation, the clip range and its export.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "src/daemon_client.h"
#include "src/highlight.h"
#include "src/timeline.h"
#include "tarn-media/video_player.h"

namespace morvex {

// One audio track playing beside the video.
struct ReviewTrack {
  std::shared_ptr<tarn::VideoPlayer> player;
  // Its index among the recording's audio tracks: the number a clip cut uses.
  std::uint32_t number = 0;
  bool enabled = true;
  // The track's name from the timeline, as written.
  std::string name;
};

// The review audio worker's message: one file per track, in track order.
using ReviewAudioResult = base::Result<std::vector<std::filesystem::path>>;
// The clip export worker's message: the written clip's path.
using ClipExportResult = base::Result<std::string>;

struct ReviewState {
  std::shared_ptr<tarn::VideoPlayer> player;
  double position = 0.0;
  double duration = 0.0;
  float timeline_left = 0.0f;
  float timeline_width = 0.0f;
  std::vector<ReviewTrack> tracks;
  float volume = 0.8f;
  bool muted = false;
  bool video_sound = false;
  bool full_screen = false;
  bool details_open = false;
  std::optional<std::pair<double, double>> clip_range;
  std::optional<std::pair<double, double>> timeline_hold;
  std::optional<base::Receiver<ClipExportResult>> export_rx;
  std::optional<std::string> export_status;
  std::optional<double> play_from;
  double synced_at = 0.0;

  std::optional<Timeline> timeline;
  std::vector<Highlight> highlights;
  std::vector<std::filesystem::path> folders;
  bool loading = false;
  std::string error;
  std::optional<base::Receiver<ReviewAudioResult>> audio_rx;
  bool audio_started = false;
  std::string audio_error;
};

// Stops and drops every player and receiver and empties what the review
// showed; keeps the volume, the mute flag, the details flag and the clip
// range.
void close_review(ReviewState& review);

// Pauses the video and every track when the video plays; otherwise plays
// them.
void toggle_review_playback(ReviewState& review);

// Starts the per-track audio preparation once per recording, for a
// timeline with two or more audio tracks; the worker calls `wake` once its
// result is sent.
void start_review_audio(ReviewState& review, const std::filesystem::path& video,
                        const std::optional<Waker>& wake);

// One player per track file that has a name that is not blank, with the
// review's volume and mute, at the review's position, playing or paused
// like the video.
void attach_review_players(ReviewState& review, const std::vector<std::string>& audio_tracks,
                           const std::vector<std::filesystem::path>& files);

// The review audio worker's job run in place, for the sample review.
void open_demo_review(ReviewState& review, const std::filesystem::path& video);

}  // namespace morvex
