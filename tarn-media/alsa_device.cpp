/*
 * Opens the default ALSA playback stream and wraps it as a `SoundDevice` that takes interleaved
 * float frames. `open_alsa_device` sets format and buffer, holds back the automatic start and
 * hands the open handle to an `AlsaDevice`, whose destructor closes it. A caller waits for room,
 * asks how many frames fit, writes them, and calls `start` once enough is queued. When
 * `free_frames` or `write` fails on an underrun or a suspend, the stream is prepared again and
 * nullopt returned, so playback then needs new frames and another `start`.
 */
#include <alsa/asoundlib.h>
#include <poll.h>
#include <algorithm>

#include <cerrno>
#include <vector>

#include "tarn-media/sound_output.h"

namespace tarn {
namespace {

constexpr unsigned kBufferMicros = 100000;

// ALSA's "default" PCM: PulseAudio or PipeWire on a desktop, whatever the
// user's .asoundrc names elsewhere.
class AlsaDevice final : public SoundDevice {
 public:
  AlsaDevice(snd_pcm_t* pcm, AudioFormat format, snd_pcm_uframes_t buffer, snd_pcm_uframes_t period)
      : pcm_(pcm), format_(format), buffer_(static_cast<std::uint32_t>(buffer)) {
    // Multiplying before dividing, in 64 bits, keeps the precision: 1200 frames at 48000 Hz give
    // 25,000,000 ns. The floor of 1 keeps a zero rate from dividing by zero.
    period_ = std::chrono::nanoseconds(static_cast<std::int64_t>(period) * 1000000000 /
                                       std::max<std::uint32_t>(format.sample_rate, 1));
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count > 0) {
      // Sized first for the count ALSA announces, then cut to the number it filled in. An error
      // counts as 0 and leaves the list empty, which `wait_for_room` answers with true at once.
      fds_.resize(static_cast<std::size_t>(count));
      fds_.resize(static_cast<std::size_t>(
          std::max(snd_pcm_poll_descriptors(pcm_, fds_.data(), static_cast<unsigned>(count)), 0)));
    }
  }
  ~AlsaDevice() override {
    // Dropping discards the frames still queued, so closing doesn't wait for them to play out.
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  bool wait_for_room(std::chrono::milliseconds limit) override {
    if (fds_.empty()) return true;
    if (poll(fds_.data(), fds_.size(), static_cast<int>(limit.count())) <= 0) return false;
    unsigned short events = 0;
    // A plugin's descriptors needn't signal playback room as POLLOUT themselves, so ALSA
    // translates the raw poll results first.
    snd_pcm_poll_descriptors_revents(pcm_, fds_.data(), static_cast<unsigned>(fds_.size()),
                                     &events);
    // An error event is a stream to recover, which the next pass does.
    return (events & (POLLOUT | POLLERR)) != 0;
  }

  std::optional<std::uint32_t> free_frames() override {
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
    if (avail < 0) {
      recover(static_cast<int>(avail));
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::min<snd_pcm_sframes_t>(avail, buffer_));
  }

  std::optional<std::uint32_t> pending_frames() override {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return std::nullopt;
    return static_cast<std::uint32_t>(std::min<snd_pcm_sframes_t>(delay, 0x7fffffff));
  }

  std::optional<std::uint32_t> write(std::span<const float> samples) override {
    // Samples count every channel: 960 floats in stereo are 480 frames. The stream is opened in
    // blocking mode, so asking for more than the free room can make the write wait.
    const auto frames = static_cast<snd_pcm_uframes_t>(samples.size() / format_.channels);
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples.data(), frames);
    if (written < 0) {
      recover(static_cast<int>(written));
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(written);
  }

  bool start() override { return snd_pcm_start(pcm_) == 0; }

  void stop_and_reset() override {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
  }

  std::uint32_t buffer_frames() const override { return buffer_; }
  std::chrono::nanoseconds period() const override { return period_; }

 private:
  void recover(int code) {
    if (code == -EPIPE || code == -ESTRPIPE) snd_pcm_prepare(pcm_);
  }

  snd_pcm_t* pcm_;
  AudioFormat format_;
  std::uint32_t buffer_;
  std::chrono::nanoseconds period_{};
  std::vector<pollfd> fds_;
};

// The stream starts only when the loop starts it, after its first fill.
bool hold_the_start(snd_pcm_t* pcm, snd_pcm_uframes_t buffer) {
  snd_pcm_sw_params_t* params = nullptr;
  if (snd_pcm_sw_params_malloc(&params) < 0) return false;
  // The threshold is twice the buffer, a fill that queued frames can't reach: with 4800 frames of
  // buffer it is 9600.
  const bool done = snd_pcm_sw_params_current(pcm, params) == 0 &&
                    snd_pcm_sw_params_set_start_threshold(pcm, params, buffer * 2) == 0 &&
                    snd_pcm_sw_params(pcm, params) == 0;
  snd_pcm_sw_params_free(params);
  return done;
}

}  // namespace

base::Result<std::unique_ptr<SoundDevice>> open_alsa_device(AudioFormat format) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 || pcm == nullptr)
    return base::err("no sound output device");
  const int set = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                     format.channels, format.sample_rate, 1, kBufferMicros);
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_uframes_t period = 0;
  if (set < 0 || snd_pcm_get_params(pcm, &buffer, &period) < 0 || buffer == 0 ||
      !hold_the_start(pcm, buffer)) {
    const std::string text = set < 0 ? snd_strerror(set) : "the sound device refused its set-up";
    // No `AlsaDevice` owns the handle yet, so this path has to close it itself.
    snd_pcm_close(pcm);
    return base::err(text);
  }
  return std::unique_ptr<SoundDevice>(
      std::make_unique<AlsaDevice>(pcm, format, buffer, period == 0 ? buffer / 4 : period));
}

// ALSA keeps its parsed configuration for the process; freeing it at exit
// keeps the leak checker's report to what the program itself leaks.
void free_sound_configuration() {
  snd_config_update_free_global();
}

}  // namespace tarn
