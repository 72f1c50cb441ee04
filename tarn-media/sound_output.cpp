/*
 * Turns queued audio chunks into device blocks timed by the playback clock. A detached thread
 * opens the device, reports the outcome to the starting call, then alternates between waiting and
 * a pass that works out when the next frame will be heard, fills a block from the queue, writes it
 * and corrects the clock. The owner and an optional reader thread steer that loop through the
 * mutex-guarded queue and the clock. A flush, stop or refill request is stored under the lock
 * first and announced by a generation bump afterwards.
 */
#include "tarn-media/sound_output.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "base/channel.h"
#include "base/thread_name.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A block continues the previous one while it stays this close to the clock.
constexpr double kContiguity = 0.04;
// Written audio further than this from the clock moves the clock.
constexpr double kDriftLimit = 0.004;
// A contiguous block differs by less than 0.04 s, so starting from zero it adds less than 0.04 *
// 0.1 = 0.004 s and can't pass kDriftLimit alone.
constexpr double kDriftWeight = 0.1;
constexpr auto kDeviceWait = 20ms;
constexpr auto kClockWait = 1000ms;
constexpr auto kReplyLimit = 5s;

bool plays_at_rate_one(const std::optional<Anchor>& anchor) {
  return anchor && std::abs(anchor->rate - 1.0) < 0.000001;
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A frame offset from seconds, saturating; NaN gives 0.
std::int64_t frame_offset(double frames) {
  if (std::isnan(frames)) return 0;
  if (frames >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (frames <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::llround(frames));
}

}  // namespace

// A pass asks for at most buffer_frames() frames, so this one allocation serves every block. The
// device, queue and clock are held by reference and must outlive the loop.
SoundLoop::SoundLoop(SoundDevice& device, SoundQueue& queue, PlaybackClock& clock,
                     AudioFormat format)
    : device_(device),
      queue_(queue),
      clock_(clock),
      format_(format),
      fill_(static_cast<std::size_t>(device.buffer_frames()) * format.channels) {}

void SoundLoop::run() {
  for (;;) {
    bool woke = true;
    wait(woke);
    if (!pass(Clock::now(), woke)) return;
  }
}

void SoundLoop::wait(bool& woke) {
  if (started_) {
    woke = device_.wait_for_room(kDeviceWait);
    return;
  }
  // The change word is read before the anchor: a change in between makes it differ from `seen`, so
  // the wait returns at once instead of sleeping through a start.
  const std::uint32_t seen = clock_.changes().load();
  if (!plays_at_rate_one(clock_.read())) clock_.changes().wait(seen, kClockWait);
}

// With 4800 frames written at 48000 Hz and 0.05 s gone since the start, 2400 count as heard and
// 2400 as pending. The result stops at 0 instead of wrapping.
std::uint64_t SoundLoop::paced_pending(Clock::time_point now) const {
  if (!started_) return 0;
  const double heard = seconds_between(started_at_, now) * format_.sample_rate;
  if (heard <= 0.0) return frames_written_;
  const auto heard_frames = static_cast<std::uint64_t>(std::min(heard, 1.8e19));
  return frames_written_ > heard_frames ? frames_written_ - heard_frames : 0;
}

void SoundLoop::stand_still(Clock::time_point now) {
  drift_ = 0.0;
  if (!started_) {
    previous_.reset();
    return;
  }
  device_.stop_and_reset();
  started_ = false;
  frames_written_ = 0;
  bool refill = false;
  {
    std::lock_guard lock(queue_.mutex);
    // `previous_` is the last playing anchor, so it still tells what was heard when the clock
    // stopped: if it puts `now` at 12.0 s, reading resumes from 11.9 s. After a seek
    // `written_until` is empty, so the seek's own refill target isn't overwritten.
    if (queue_.written_until && previous_) {
      queue_.refill_from = previous_->position_at(now) - 0.1;
      refill = true;
    }
    queue_.written_until.reset();
  }
  previous_.reset();
  if (refill) queue_.queue_generation.bump();
}

bool SoundLoop::pass(Clock::time_point now, bool woke) {
  {
    std::lock_guard lock(queue_.mutex);
    if (queue_.stop_requested) {
      if (started_) device_.stop_and_reset();
      return false;
    }
  }
  const std::optional<Anchor> anchor = clock_.read();
  if (!plays_at_rate_one(anchor)) {
    stand_still(now);
    return true;
  }
  previous_ = anchor;
  if (started_ && !woke) return true;
  const std::optional<std::uint32_t> device_free = device_.free_frames();
  if (!device_free) {
    // An underrun: the device was prepared again and the stream restarts.
    started_ = false;
    frames_written_ = 0;
    std::lock_guard lock(queue_.mutex);
    queue_.written_until.reset();
    return true;
  }
  // Null and file outputs take any amount at once: never count fewer frames
  // pending than the steady clock says are still unheard.
  const std::uint64_t paced = paced_pending(now);
  const std::uint32_t buffer = device_.buffer_frames();
  const std::uint32_t room =
      paced >= buffer
          ? 0
          : std::min<std::uint32_t>(*device_free, buffer - static_cast<std::uint32_t>(paced));
  // The device may report room while pacing allows none, and waiting on the device alone could
  // then spin. Sleeping up to a period on the clock's word also lets a clock change end the wait
  // early.
  if (room == 0) {
    const std::uint32_t seen = clock_.changes().load();
    clock_.changes().wait(seen, device_.period());
    return true;
  }
  const std::uint64_t pending =
      std::max<std::uint64_t>(device_.pending_frames().value_or(0), paced);
  const double rate = format_.sample_rate;
  // 2400 pending frames at 48000 Hz give 0.05 s. The lower bound keeps a negative correction from
  // placing the block before `now`.
  const double delay = std::max(static_cast<double>(pending) / rate + delay_correction_, 0.0);
  const Clock::time_point heard_at =
      now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
  double from = 0.0;
  bool contiguous = false;
  double diff = 0.0;
  {
    std::lock_guard lock(queue_.mutex);
    const double media_at = anchor->position_at(heard_at);
    // If the last block ended at 10.000 s and the clock asks for 10.010 s, copying goes on from
    // 10.000 without a gap and diff is -0.010. At 10.050 s the block jumps to the clock's time.
    if (queue_.written_until && std::abs(*queue_.written_until - media_at) < kContiguity) {
      from = *queue_.written_until;
      contiguous = true;
      diff = *queue_.written_until - media_at;
    } else {
      from = media_at;
    }
    fill(from, room);
  }
  const std::optional<std::uint32_t> written =
      device_.write(std::span<const float>(fill_.data(), std::size_t{room} * format_.channels));
  if (!written) {
    started_ = false;
    frames_written_ = 0;
    std::lock_guard lock(queue_.mutex);
    queue_.written_until.reset();
    return true;
  }
  // The device is started only once it holds a first block. A failed start leaves started_ false,
  // so a later pass tries again.
  if (!started_) {
    started_ = device_.start();
    started_at_ = now;
  }
  frames_written_ += *written;
  queue_.queue_generation.bump();
  correct_drift(*anchor, contiguous, diff, now);
  return true;
}

// The caller must hold the queue's mutex. Each turn drops a chunk or writes at least one frame, so
// the loop ends.
void SoundLoop::fill(double t, std::uint32_t frames) {
  const double rate = format_.sample_rate;
  const std::size_t channels = format_.channels;
  std::uint32_t done = 0;
  while (done < frames) {
    const std::uint32_t left = frames - done;
    float* out = fill_.data() + std::size_t{done} * channels;
    if (queue_.chunks.empty()) {
      std::fill_n(out, std::size_t{left} * channels, 0.0f);
      t += left / rate;
      break;
    }
    const AudioChunk& chunk = queue_.chunks.front();
    const std::uint64_t chunk_frames = chunk.samples.size() / channels;
    if (chunk.start + static_cast<double>(chunk_frames) / rate <= t + 0.5 / rate) {
      queue_.queued_samples -= std::min<std::uint64_t>(queue_.queued_samples, chunk.samples.size());
      queue_.chunks.pop_front();
      continue;
    }
    // For a chunk starting at 2.0 s at 48000 Hz, t = 1.995 gives -240, so 240 silent frames come
    // first; t = 2.005 gives 240, so its first 240 frames are skipped.
    const std::int64_t offset = frame_offset((t - chunk.start) * rate);
    std::uint32_t m = 0;
    if (offset < 0) {
      // Adding one before negating keeps the smallest 64-bit value from overflowing.
      m = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(left, static_cast<std::uint64_t>(-(offset + 1)) + 1));
      std::fill_n(out, std::size_t{m} * channels, 0.0f);
    } else {
      const auto first = static_cast<std::uint64_t>(offset);
      if (first >= chunk_frames) {
        queue_.queued_samples -=
            std::min<std::uint64_t>(queue_.queued_samples, chunk.samples.size());
        queue_.chunks.pop_front();
        continue;
      }
      m = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, chunk_frames - first));
      const float* in = chunk.samples.data() + first * channels;
      const float volume = queue_.volume;
      for (std::size_t i = 0; i < std::size_t{m} * channels; ++i)
        out[i] = in[i] * volume;
    }
    t += m / rate;
    done += m;
  }
  queue_.written_until = t;
}

void SoundLoop::correct_drift(const Anchor& anchor, bool contiguous, double diff,
                              Clock::time_point now) {
  if (!contiguous) {
    drift_ = 0.0;
    return;
  }
  // Differences of 0.010 s in a row bring the average to 0.0010, 0.0019, 0.0027, 0.0034 and
  // 0.0041; the fifth passes the limit and the average starts again from zero. A steady difference
  // under 0.004 s never gets there.
  drift_ += (diff - drift_) * kDriftWeight;
  if (std::abs(drift_) <= kDriftLimit) return;
  clock_.shift_if_unchanged(anchor, anchor.pos + drift_);
  if (seconds_between(started_at_, now) < 1.0) delay_correction_ -= drift_;
  drift_ = 0.0;
}

base::Result<std::unique_ptr<SoundOutput>> SoundOutput::start(AudioFormat format,
                                                              std::shared_ptr<PlaybackClock> clock,
                                                              std::optional<SoundReadJob> source) {
  return start_on(
      format, std::move(clock), [format] { return open_alsa_device(format); }, std::move(source));
}

base::Result<std::unique_ptr<SoundOutput>> SoundOutput::start_on(
    AudioFormat format, std::shared_ptr<PlaybackClock> clock,
    std::function<base::Result<std::unique_ptr<SoundDevice>>()> open_device,
    std::optional<SoundReadJob> source) {
  auto queue = std::make_shared<SoundQueue>();
  auto [reply, replies] = base::channel<base::Result<void>>();
  try {
    // The thread is detached, so it keeps its own shared references to the queue and clock: the
    // output may be gone while the loop finishes its last pass.
    std::thread([queue, clock, format, reply = std::move(reply),
                 open_device = std::move(open_device)]() mutable {
      base::set_thread_name("tarn-video-sound");
      base::Result<std::unique_ptr<SoundDevice>> device = open_device();
      if (!device) {
        reply.send(base::err(std::move(device.error())));
        return;
      }
      reply.send({});
      SoundLoop(**device, *queue, *clock, format).run();
    }).detach();
  } catch (const std::system_error& error) {
    return base::err(error.what());
  }
  base::RecvError why = base::RecvError::Empty;
  std::optional<base::Result<void>> answer = replies.recv_timeout(kReplyLimit, why);
  // Built before the answer is checked, so that each failure return below destroys it and thereby
  // requests the thread's stop.
  auto output = std::unique_ptr<SoundOutput>(new SoundOutput(format, queue, std::move(clock)));
  if (!answer) {
    // A device still opening sees the stop once it answers, and closes.
    output->stop();
    return base::err(why == base::RecvError::Disconnected ? "the sound thread stopped"
                                                          : "the sound thread did not answer");
  }
  if (!*answer) return base::err(std::move(answer->error()));
  if (source) {
    TRY(spawn_sound_reader(std::move(*source), output->queue_, format));
    output->reads_source_ = true;
  }
  return output;
}

SoundOutput::~SoundOutput() {
  stop();
}

void queue_sound(SoundQueue& queue, AudioFormat format, std::vector<float> samples, double start,
                 double drop_before) {
  if (format.channels == 0 || format.sample_rate == 0) return;
  const std::size_t frames = samples.size() / format.channels;
  samples.resize(frames * format.channels);
  // A chunk of 24000 frames at 48000 Hz from 9.5 s ends at 10.0 s and is dropped for a
  // `drop_before` of 10.0. One that ends later is queued whole.
  if (drop_before >= start + static_cast<double>(frames) / format.sample_rate) return;
  std::lock_guard lock(queue.mutex);
  queue.queued_samples += samples.size();
  queue.chunks.push_back(AudioChunk{std::move(samples), start});
}

void SoundOutput::push_sample(std::vector<float> samples, double start, double drop_before) {
  queue_sound(*queue_, format_, std::move(samples), start, drop_before);
}

bool SoundOutput::queue_full() const {
  if (reads_source_) return false;
  std::lock_guard lock(queue_->mutex);
  return queue_->queued_samples >= std::uint64_t{format_.channels} * format_.sample_rate;
}

// The clock isn't moved here. Forgetting `written_until` makes the next block start at the clock's
// time instead of continuing the old audio.
void SoundOutput::seek(double position) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->chunks.clear();
    queue_->queued_samples = 0;
    queue_->written_until.reset();
    if (reads_source_) queue_->refill_from = position;
  }
  queue_->queue_generation.bump();
}

void SoundOutput::set_volume(float volume) {
  std::lock_guard lock(queue_->mutex);
  queue_->volume = std::clamp(volume, 0.0f, 1.0f);
}

void SoundOutput::set_looping(bool looping) {
  std::lock_guard lock(queue_->mutex);
  queue_->looping = looping;
}

void SoundOutput::stop() {
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->stop_requested) return;
    queue_->stop_requested = true;
  }
  // An idle sound loop sleeps on the clock and a reader on the queue, so both are woken, after the
  // flag is set.
  clock_->wake();
  queue_->queue_generation.bump();
}

}  // namespace tarn
