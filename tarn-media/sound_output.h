#pragma once

// A player's sound: a thread "tarn-video-sound" that plays 32-bit float
// audio through ALSA's default device. For every block of device frames it
// asks the player's clock which media time will be heard when the block
// reaches the speakers and copies exactly that stretch of the queued
// audio, with silence where nothing is queued; when the written audio
// drifts from the clock it moves the clock instead.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/futex_word.h"
#include "base/result.h"
#include "tarn-media/media_info.h"
#include "tarn-media/playback_clock.h"
#include "tarn-media/sound_reader.h"

namespace tarn {

struct AudioChunk {
  std::vector<float> samples;  // interleaved, as decoded
  double start = 0.0;          // media seconds of its first frame
};

// What an output shares between its owner, its feeder and its sound thread.
struct SoundQueue {
  std::mutex mutex;
  // The media time just after the last frame written to the device.
  std::optional<double> written_until;
  // A request to the clip's sound reader to read again from there: a
  // seek, or the clock standing still.
  std::optional<double> refill_from;
  std::deque<AudioChunk> chunks;
  std::uint64_t queued_samples = 0;
  float volume = 1.0f;
  bool stop_requested = false;
  bool looping = false;
  // Moves after every block written, flush, stop and refill request.
  base::FutexWord queue_generation;
};

// The device side of the sound loop, so the loop runs on a scripted device
// in tests. Frame counts are device frames.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // Waits at most `limit` for room in the device buffer; false on time-out.
  virtual bool wait_for_room(std::chrono::milliseconds limit) = 0;
  // Frames that may be written now; none after an underrun, which the
  // device has already recovered from.
  virtual std::optional<std::uint32_t> free_frames() = 0;
  // Frames written and not yet heard, the device's latency included.
  virtual std::optional<std::uint32_t> pending_frames() = 0;
  // Frames taken; none after an underrun.
  virtual std::optional<std::uint32_t> write(std::span<const float> samples) = 0;
  virtual bool start() = 0;
  // Stops the stream and drops what it holds, ready for a new start.
  virtual void stop_and_reset() = 0;
  [[nodiscard]] virtual std::uint32_t buffer_frames() const = 0;
  [[nodiscard]] virtual std::chrono::nanoseconds period() const = 0;
};

// Opens ALSA's "default" output; "no sound output device" when it fails.
[[nodiscard]] base::Result<std::unique_ptr<SoundDevice>> open_alsa_device(AudioFormat format);
// Frees ALSA's parsed configuration; for the end of the process.
void free_sound_configuration();

// The loop's own state between passes; one pass per device wake.
class SoundLoop {
 public:
  SoundLoop(SoundDevice& device, SoundQueue& queue, PlaybackClock& clock, AudioFormat format);

  // Runs passes until a stop is requested.
  void run();

  // One pass after the wait; `woke` says whether the device signalled room.
  // Answers false once a stop was requested.
  bool pass(std::chrono::steady_clock::time_point now, bool woke);

  [[nodiscard]] double drift() const { return drift_; }
  [[nodiscard]] double delay_correction() const { return delay_correction_; }
  [[nodiscard]] std::uint64_t frames_written() const { return frames_written_; }
  [[nodiscard]] bool started() const { return started_; }

 private:
  void wait(bool& woke);
  void stand_still(std::chrono::steady_clock::time_point now);
  void fill(double from, std::uint32_t frames);
  void correct_drift(const Anchor& anchor, bool contiguous, double diff,
                     std::chrono::steady_clock::time_point now);
  // Frames not yet heard by the steady clock's count since the start.
  [[nodiscard]] std::uint64_t paced_pending(std::chrono::steady_clock::time_point now) const;

  SoundDevice& device_;
  SoundQueue& queue_;
  PlaybackClock& clock_;
  AudioFormat format_;
  std::vector<float> fill_;
  bool started_ = false;
  std::uint64_t frames_written_ = 0;
  double delay_correction_ = 0.0;
  double drift_ = 0.0;
  std::optional<Anchor> previous_;
  std::chrono::steady_clock::time_point started_at_;
};

// Queues decoded sound starting at media time `start`; a chunk wholly
// before `drop_before` (the last seek's target) is dropped.
void queue_sound(SoundQueue& queue, AudioFormat format, std::vector<float> samples, double start,
                 double drop_before);

class SoundOutput {
 public:
  // Starts the sound thread and waits at most 5 s for it to open the
  // device; every failure is a text. With a `source`, a reader of its own
  // feeds it; without, the caller does.
  [[nodiscard]] static base::Result<std::unique_ptr<SoundOutput>> start(
      AudioFormat format, std::shared_ptr<PlaybackClock> clock,
      std::optional<SoundReadJob> source = std::nullopt);
  // As `start`, on a device the caller opened (tests).
  [[nodiscard]] static base::Result<std::unique_ptr<SoundOutput>> start_on(
      AudioFormat format, std::shared_ptr<PlaybackClock> clock,
      std::function<base::Result<std::unique_ptr<SoundDevice>>()> open_device,
      std::optional<SoundReadJob> source = std::nullopt);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  void push_sample(std::vector<float> samples, double start, double drop_before);
  // About a second of sound is queued by the caller; never for an output
  // that reads its own source.
  [[nodiscard]] bool queue_full() const;
  // Empties the queue for playing from `position`; the output's own
  // reader reads again from there.
  void seek(double position);
  void set_volume(float volume);
  void set_looping(bool looping);
  void stop();

  [[nodiscard]] const std::shared_ptr<SoundQueue>& queue() const { return queue_; }

 private:
  SoundOutput(AudioFormat format, std::shared_ptr<SoundQueue> queue,
              std::shared_ptr<PlaybackClock> clock)
      : format_(format), queue_(std::move(queue)), clock_(std::move(clock)) {}

  AudioFormat format_;
  std::shared_ptr<SoundQueue> queue_;
  std::shared_ptr<PlaybackClock> clock_;
  bool reads_source_ = false;
};

}  // namespace tarn
