/*
 * Feeds an output's queue from a clip on a thread of its own. A single loop decides under the
 * queue's mutex whether to stop, follow a refill request, begin the next lap, sleep or read one
 * sample, and releases the mutex for the slow reader calls. Sample times are shifted by the start
 * of the current lap, so they keep rising while the clip repeats.
 */
#include "tarn-media/sound_reader.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_name.h"
#include "tarn-media/media_source.h"
#include "tarn-media/sound_output.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// The reader looks at its queue again at least this often.
constexpr auto kLookAgain = 250ms;

class SoundReading {
 public:
  SoundReading(const SoundReadJob& job, SoundQueue& queue, AudioFormat format, SourceReader& reader)
      : job_(job), queue_(queue), format_(format), reader_(reader) {}

  base::Result<void> run() {
    TRY(seek(job_.start));
    const std::uint64_t limit = std::uint64_t{format_.sample_rate} * format_.channels;
    std::unique_lock lock(queue_.mutex);
    for (;;) {
      if (queue_.stop_requested) return {};
      // Taking the request also clears it, so it is followed once. It comes before reading so that
      // a sample queued during an unlocked read, from the old position, is thrown away here.
      if (std::optional<double> target = std::exchange(queue_.refill_from, std::nullopt)) {
        queue_.chunks.clear();
        queue_.queued_samples = 0;
        lock.unlock();
        TRY(seek(*target));
        lock.lock();
      } else if (!active_) {
        if (next_lap(queue_.looping)) {
          lock.unlock();
          TRY(seek(base_ + job_.period));
          lock.lock();
        } else {
          wait(lock);
        }
      } else if (queue_.queued_samples >= limit) {
        wait(lock);
      } else {
        const bool looping = queue_.looping;
        lock.unlock();
        TRY(read_one(looping));
        lock.lock();
      }
    }
  }

 private:
  [[nodiscard]] bool next_lap(bool looping) const {
    return have_data_ && job_.period > 0.0 && looping;
  }

  void wait(std::unique_lock<std::mutex>& lock) {
    // The word is read while the mutex is still held. A request stored after the checks in run
    // bumps it later, so the wait ends at once. A change of looping bumps nothing and is noticed
    // when kLookAgain runs out.
    const std::uint32_t seen = queue_.queue_generation.load();
    lock.unlock();
    queue_.queue_generation.wait(seen, kLookAgain);
    lock.lock();
  }

  // Reading goes on from `target`, counted in laps of the period.
  base::Result<void> seek(double target) {
    if (!std::isfinite(target) || target < 0.0) target = 0.0;
    // With a period of 10 s, a target of 23.5 s gives a base of 20: the reader goes to 3.5 s and
    // its sample times get 20 added.
    const double base = job_.period > 0.0 ? std::floor(target / job_.period) * job_.period : 0.0;
    TRY(seek_reader(reader_, target - base));
    base_ = base;
    start_ = target;
    active_ = true;
    have_data_ = false;
    return {};
  }

  base::Result<void> read_one(bool looping) {
    ReaderSample sample = TRY(read_sample(reader_));
    if (auto* samples = std::get_if<std::vector<float>>(&sample.content)) {
      have_data_ = true;
      queue_sound(queue_, format_, std::move(*samples), sample.time + base_, start_);
    }
    if (!sample.end_of_stream) return {};
    // Requiring data since the last seek keeps a clip without sound samples from seeking round and
    // round; the reading goes idle instead.
    if (job_.period > 0.0 && looping && have_data_) return seek(base_ + job_.period);
    active_ = false;
    return {};
  }

  const SoundReadJob& job_;
  SoundQueue& queue_;
  AudioFormat format_;
  SourceReader& reader_;
  double base_ = 0.0;
  double start_ = 0.0;
  bool active_ = false;
  bool have_data_ = false;
};

}  // namespace

base::Result<void> read_sound(const SoundReadJob& job, SoundQueue& queue, AudioFormat format) {
  ReaderTracks tracks = TRY(open_source_reader(job.clip, true, true, nullptr));
  // The queue's consumer counts frames by the output's channels and rate, so a differing format
  // can't be queued.
  if (!tracks.audio || *tracks.audio != format)
    return base::err("the sound's format differs from the clip's");
  return SoundReading(job, queue, format, *tracks.reader).run();
}

base::Result<void> spawn_sound_reader(SoundReadJob job, std::shared_ptr<SoundQueue> queue,
                                      AudioFormat format) {
  try {
    std::thread([job = std::move(job), queue = std::move(queue), format] {
      base::set_thread_name("tarn-video-sound-read");
      base::Result<void> read = read_sound(job, *queue, format);
      if (!read) std::fprintf(stderr, "tarn: the clip's sound stopped: %s\n", read.error().c_str());
    }).detach();
  } catch (const std::system_error& error) {
    return base::err(error.what());
  }
  return {};
}

}  // namespace tarn
