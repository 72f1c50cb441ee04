// The clip's own sound reader: it queues about a second of the stepped
// tone from where it starts, counting loop laps into the media times,
// follows refill requests as seeks, idles at the end until looping or a
// seek, and ends when asked.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "tarn-media/media_source.h"
#include "tarn-media/sound_output.h"
#include "tarn-media/sound_reader.h"
#include "tarn-media/tests/media_fixtures.h"
#include "testing/sound_sink.h"
#include "testing/wait_until.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// What a test needs to know of a chunk, taken under the lock so that it stays valid when the
// reader empties the queue.
struct QueuedSound {
  double start = 0.0;
  std::optional<int> second;  // the tone's second heard in it
};

// The reader on a thread of its own over one queue; stopped and joined at
// the end.
class ReaderRun {
 public:
  ReaderRun(SoundReadJob job, AudioFormat format) : job_(std::move(job)), format_(format) {
    // Started in the body, when the queue and the other members the thread uses are built.
    thread_ = std::thread([this] { result_ = read_sound(job_, queue, format_); });
  }
  ~ReaderRun() { stop(); }

  base::Result<void> stop() {
    {
      std::lock_guard lock(queue.mutex);
      // The flag is set under the mutex and the generation bumped afterwards, so a reader that
      // notices the bump finds the flag already set.
      queue.stop_requested = true;
    }
    queue.queue_generation.bump();
    // A second call, such as the destructor's after a test's own `stop()`, finds nothing to join.
    // `result_` is read without a lock because the thread that writes it has ended.
    if (thread_.joinable()) thread_.join();
    return result_;
  }

  // Waits until the queue holds a chunk `test` accepts; that chunk.
  std::optional<QueuedSound> wait_for(const std::function<bool(const QueuedSound&)>& test) {
    // Stays empty when the wait times out. Nothing here takes chunks out, so the reader stops at a
    // full queue, and `test` has to accept something within about a second of where reading began.
    std::optional<QueuedSound> found;
    (void)::testing::wait_until([&] {
      std::lock_guard lock(queue.mutex);
      for (const AudioChunk& chunk : queue.chunks) {
        const QueuedSound seen{chunk.start, heard(chunk)};
        if (test(seen)) {
          found = seen;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // The first chunk queued.
  std::optional<QueuedSound> first() {
    return wait_for([](const QueuedSound&) { return true; });
  }

  // Makes several changes under one lock, so the reader sees them together, and then signals them
  // as `stop()` does.
  void request(const std::function<void(SoundQueue&)>& change) {
    {
      std::lock_guard lock(queue.mutex);
      change(queue);
    }
    queue.queue_generation.bump();
  }

  SoundQueue queue;

 private:
  [[nodiscard]] std::optional<int> heard(const AudioChunk& chunk) const {
    std::vector<float> first_channel;
    // Samples are interleaved; stepping by the channel count turns L0 R0 L1 R1 into L0 L1.
    for (std::size_t i = 0; i < chunk.samples.size(); i += format_.channels)
      first_channel.push_back(chunk.samples[i]);
    return ::testing::stepped_second(first_channel, format_.sample_rate);
  }

  SoundReadJob job_;
  AudioFormat format_;
  base::Result<void> result_;
  std::thread thread_;
};

struct SteppedClip {
  ::testing::TempFolder folder;
  std::filesystem::path path = fixtures::stepped_clip(folder);
  // Read from the clip itself, because the reader refuses a format that differs from it. It must
  // stay below `path`, which the lambda uses.
  AudioFormat format = [this] {
    base::Result<ReaderTracks> tracks = open_source_reader({"mp4", path}, true, true, nullptr);
    return tracks && tracks->audio ? *tracks->audio : AudioFormat{};
  }();
};

SteppedClip& stepped() {
  static SteppedClip clip;
  return clip;
}

TEST(SoundReader, StartsInTheLapItsStartNamesAndCountsTheLapInItsTimes) {
  // With laps of 10 s, 25 s is two whole laps and 5 s: the reader starts at second 5 of the clip
  // but labels the chunks from 25.
  ReaderRun run(SoundReadJob{{"mp4", stepped().path}, 25.0, 10.0}, stepped().format);
  const std::optional<QueuedSound> first = run.first();
  ASSERT_TRUE(first);
  // The chunk that holds the start may begin a little before it; 50 ms are allowed.
  EXPECT_GE(first->start + 0.05, 25.0);
  EXPECT_LT(first->start, 25.1);
  const std::optional<QueuedSound> toned =
      run.wait_for([](const QueuedSound& s) { return s.second.has_value(); });
  ASSERT_TRUE(toned);
  EXPECT_EQ(toned->second, 5) << "the tone of second 5 at 25 s";
  EXPECT_TRUE(run.stop());
}

TEST(SoundReader, ASeekWhileFullEmptiesTheQueueAndReadsFromTheTarget) {
  ReaderRun run(SoundReadJob{{"mp4", stepped().path}, 1.0, 0.0}, stepped().format);
  // One second of interleaved samples, for instance 48000 * 2 = 96000.
  const std::uint64_t limit =
      std::uint64_t{stepped().format.sample_rate} * stepped().format.channels;
  ASSERT_TRUE(::testing::wait_until([&] {
    std::lock_guard lock(run.queue.mutex);
    return run.queue.queued_samples >= limit;
  })) << "the queue never filled";
  run.request([](SoundQueue& q) { q.refill_from = 7.0; });
  ASSERT_TRUE(::testing::wait_until([&] {
    std::lock_guard lock(run.queue.mutex);
    // The old sound starts near 1 s and the new near 7 s, so 6.0 tells them apart even if the
    // first new chunk begins slightly early.
    return !run.queue.chunks.empty() && run.queue.chunks.front().start > 6.0;
  })) << "the old sound stayed";
  const std::optional<QueuedSound> toned =
      run.wait_for([](const QueuedSound& s) { return s.second.has_value() && s.start >= 7.0; });
  ASSERT_TRUE(toned);
  EXPECT_LT(toned->start, 7.2);
  EXPECT_EQ(toned->second, 7);
  EXPECT_TRUE(run.stop());
}

TEST(SoundReader, IdlesAtTheEndUntilLoopingOrASeek) {
  // Only half a second is left in the lap, so the reader reaches the end before the queue is full.
  ReaderRun run(SoundReadJob{{"mp4", stepped().path}, 9.5, 10.0}, stepped().format);
  ASSERT_TRUE(run.wait_for([](const QueuedSound& s) { return s.start > 9.8; }));
  std::this_thread::sleep_for(300ms);  // the reader meets the end and idles
  {
    std::lock_guard lock(run.queue.mutex);
    EXPECT_LT(run.queue.chunks.back().start, 10.0) << "a lap without looping";
  }
  run.request([](SoundQueue& q) { q.looping = true; });
  const std::optional<QueuedSound> lap =
      run.wait_for([](const QueuedSound& s) { return s.start >= 10.0 && s.second.has_value(); });
  ASSERT_TRUE(lap) << "looping did not read the next lap";
  EXPECT_LT(lap->start, 10.5);
  // The next lap's times go on from 10 s while its tone starts over at second 0.
  EXPECT_EQ(lap->second, 0);

  run.request([](SoundQueue& q) {
    q.looping = false;
    q.refill_from = 3.0;
  });
  const std::optional<QueuedSound> sought =
      run.wait_for([](const QueuedSound& s) { return s.start >= 3.0 && s.start < 4.0; });
  ASSERT_TRUE(sought) << "a seek after the end read nothing";
  EXPECT_TRUE(run.stop());
}

TEST(SoundReader, RefusesSoundOfAnotherFormatAndMediaWithoutSound) {
  AudioFormat other = stepped().format;
  other.sample_rate = 22050;
  // Called on the test's own thread, since a refusal returns without a stop request.
  EXPECT_EQ(read_sound({{"mp4", stepped().path}, 0.0, 0.0}, *std::make_shared<SoundQueue>(), other)
                .error(),
            "the sound's format differs from the clip's");

  const std::filesystem::path silent = fixtures::make(
      stepped().folder, "silent.mp4", "-f lavfi -i color=c=gray:s=64x36:r=10:d=1 -c:v libx264");
  SoundQueue queue;
  // A clip with pictures only must fail with some text and leave the queue untouched; the wording
  // is not fixed here.
  const base::Result<void> read = read_sound({{"mp4", silent}, 0.0, 0.0}, queue, stepped().format);
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
  EXPECT_TRUE(queue.chunks.empty());
}

}  // namespace
}  // namespace tarn
