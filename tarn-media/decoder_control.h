#pragma once

// The record a player's driver shares with its decoder thread: the
// driver's requests (seek, sound, stop) and the decoder's reports
// (events, pictures, the end mark). Whoever changes a field the other
// side waits for bumps `wake` after releasing the mutex.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/futex_word.h"
#include "tarn-core/native_surface.h"
#include "tarn-media/clip_source.h"
#include "tarn-media/media_info.h"
#include "tarn-media/playback_clock.h"

namespace tarn {

struct DecoderEvent {
  struct Opened {
    MediaInfo media;
  };
  struct Failed {
    std::string message;
  };
  // The decoder ended so that the driver opens the media again.
  struct Restart {};
  std::variant<Opened, Failed, Restart> kind;
};

struct QueuedPicture {
  VideoPicture picture;
  double time = 0.0;  // media seconds, the loop offset included
  std::uint32_t generation = 0;
};

struct SeekRequest {
  double position = 0.0;
  std::uint32_t generation = 0;
};

struct DecoderControl {
  std::mutex mutex;
  std::optional<SeekRequest> seek_request;
  std::vector<DecoderEvent> events;
  std::deque<QueuedPicture> pictures;
  bool sound_wanted = false;
  float volume = 1.0f;
  // The generation in which every stream reached its end.
  std::optional<std::uint32_t> ended;
  std::optional<MediaInstant> heartbeat;
  bool looping = false;
  bool stop = false;
  // Set with `stop`: trips the FFmpeg call the decoder is in.
  std::atomic<bool> interrupt{false};
  base::FutexWord wake;

  // Sets the stop request and wakes the decoder.
  void request_stop();
};

struct DecoderArgs {
  ResolvedClip::Local clip;
  bool sound_wanted = false;
  float volume = 1.0f;
  MediaInstant requested_at;
  // Tells the player that the record changed; holds the player weakly.
  std::function<void()> notify;
  std::shared_ptr<PlaybackClock> media_clock;
  double start = 0.0;
  std::uint32_t generation = 0;
  bool audio_only = false;
  bool looping = false;
};

// Starts "tarn-video-decode" on its own record; a thread that cannot start
// leaves a failure in the record's events.
[[nodiscard]] std::shared_ptr<DecoderControl> start_video_decoder(DecoderArgs args);

}  // namespace tarn
