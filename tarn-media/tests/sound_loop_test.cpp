#include <gtest/gtest.h>

#include "tarn-media/sound_output.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr AudioFormat kMono{48000, 1};

// A device that takes whatever the loop writes and reports the room and
// the pending frames the test sets.
class ScriptedDevice final : public SoundDevice {
 public:
  bool wait_for_room(std::chrono::milliseconds) override { return true; }
  std::optional<std::uint32_t> free_frames() override { return free; }
  std::optional<std::uint32_t> pending_frames() override { return pending; }
  std::optional<std::uint32_t> write(std::span<const float> samples) override {
    written.assign(samples.begin(), samples.end());
    return static_cast<std::uint32_t>(samples.size());
  }
  bool start() override { return true; }
  void stop_and_reset() override { ++resets; }
  std::uint32_t buffer_frames() const override { return 4800; }
  std::chrono::nanoseconds period() const override { return 25ms; }

  std::uint32_t free = 4800;
  std::uint32_t pending = 0;
  std::vector<float> written;
  int resets = 0;
};

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

TEST(SoundLoop, ABlockCopiesTheClocksStretchWithSilenceAround) {
  ScriptedDevice device;
  SoundQueue queue;
  queue.volume = 0.5f;
  PlaybackClock clock;
  const Clock::time_point start = Clock::now();
  clock.write(Anchor{start, 0.0, 1.0});
  // 50 ms of ones starting 30 ms into the block; a chunk ending within
  // half a frame of the block's start is dropped.
  queue.chunks.push_back(AudioChunk{std::vector<float>(48, 1.0f), -0.001 + 0.5 / 48000});
  queue.chunks.push_back(AudioChunk{std::vector<float>(2400, 1.0f), 0.030});
  queue.queued_samples = 2448;
  SoundLoop loop(device, queue, clock, kMono);
  ASSERT_TRUE(loop.pass(start, true));
  ASSERT_EQ(device.written.size(), 4800u);
  for (std::size_t i : {0u, 1439u, 3840u, 4799u})
    EXPECT_EQ(device.written[i], 0.0f) << i;
  for (std::size_t i : {1440u, 2600u, 3839u})
    EXPECT_EQ(device.written[i], 0.5f) << i;
  EXPECT_TRUE(queue.chunks.empty()) << "a chunk the fill passed leaves the queue";
  EXPECT_EQ(queue.queued_samples, 0u);
  EXPECT_NEAR(*queue.written_until, 0.1, 1e-9);
  EXPECT_TRUE(loop.started());
}

// Every contiguous block lies 10 ms ahead of the clock: the drift follows
// 1.0, 1.9, 2.71, 3.439 ms, and the fifth block moves the clock.
TEST(SoundLoop, DriftPastFourMillisecondsMovesTheClock) {
  ScriptedDevice device;
  device.free = 480;
  device.pending = 4800;
  SoundQueue queue;
  PlaybackClock clock;
  const Clock::time_point at = Clock::now();
  const Anchor anchor{at, 0.0, 1.0};
  clock.write(anchor);
  SoundLoop loop(device, queue, clock, kMono);
  ASSERT_TRUE(loop.pass(at, true));
  EXPECT_EQ(loop.drift(), 0.0);
  const double want[] = {0.001, 0.0019, 0.00271, 0.003439, 0.0};
  for (double drift : want) {
    const double written_until = *queue.written_until;
    // The block's first frame is heard 100 ms on, 10 ms before the clock
    // reaches what was written last.
    ASSERT_TRUE(loop.pass(at + seconds(written_until - 0.010 - 0.1), true));
    EXPECT_NEAR(loop.drift(), drift, 1e-9);
  }
  ASSERT_TRUE(clock.read());
  EXPECT_NEAR(clock.read()->pos, 0.0040951, 1e-9);
  EXPECT_NEAR(loop.delay_correction(), -0.0040951, 1e-9);
}

TEST(SoundLoop, AStillClockStopsTheStreamAndAStopEndsTheLoop) {
  ScriptedDevice device;
  SoundQueue queue;
  PlaybackClock clock;
  const Clock::time_point at = Clock::now();
  clock.write(Anchor{at, 2.0, 1.0});
  SoundLoop loop(device, queue, clock, kMono);
  ASSERT_TRUE(loop.pass(at, true));
  clock.write(std::nullopt);
  ASSERT_TRUE(loop.pass(at + 50ms, true));
  EXPECT_FALSE(loop.started());
  EXPECT_EQ(device.resets, 1);
  EXPECT_FALSE(queue.written_until);
  ASSERT_TRUE(queue.refill_from);
  EXPECT_NEAR(*queue.refill_from, 2.05 - 0.1, 1e-6);
  // A clock at another rate is silent too.
  clock.write(Anchor{at, 2.0, 2.0});
  ASSERT_TRUE(loop.pass(at + 60ms, true));
  EXPECT_FALSE(loop.started());
  queue.stop_requested = true;
  EXPECT_FALSE(loop.pass(at + 70ms, true));
}

// A null or file output takes everything at once; the loop still writes
// no faster than the steady clock says is heard.
TEST(SoundLoop, AnOutputWithoutPacingIsPacedByTheSteadyClock) {
  ScriptedDevice device;
  SoundQueue queue;
  PlaybackClock clock;
  const Clock::time_point at = Clock::now();
  clock.write(Anchor{at, 0.0, 1.0});
  SoundLoop loop(device, queue, clock, kMono);
  ASSERT_TRUE(loop.pass(at, true));
  EXPECT_EQ(loop.frames_written(), 4800u);
  ASSERT_TRUE(loop.pass(at, true));
  EXPECT_EQ(loop.frames_written(), 4800u) << "nothing heard yet, no room";
  ASSERT_TRUE(loop.pass(at + 25ms, true));
  EXPECT_EQ(loop.frames_written(), 4800u + 1200u);
}

TEST(SoundOutput, PushFlushVolumeAndTheFullQueue) {
  auto clock = std::make_shared<PlaybackClock>();
  base::Result<std::unique_ptr<SoundOutput>> output =
      SoundOutput::start_on(AudioFormat{1000, 2}, clock, [] {
        return base::Result<std::unique_ptr<SoundDevice>>(std::make_unique<ScriptedDevice>());
      });
  ASSERT_TRUE(output) << output.error();
  SoundOutput& sound = **output;
  sound.push_sample(std::vector<float>(1000, 0.1f), 0.0, 0.5);  // 0..0.5 s: before the seek
  EXPECT_TRUE(sound.queue()->chunks.empty());
  sound.push_sample(std::vector<float>(1001, 0.1f), 0.4, 0.5);  // whole frames only
  EXPECT_EQ(sound.queue()->queued_samples, 1000u);
  EXPECT_FALSE(sound.queue_full());
  sound.push_sample(std::vector<float>(1000, 0.1f), 0.9, 0.5);
  EXPECT_TRUE(sound.queue_full());
  sound.seek(0.0);
  EXPECT_EQ(sound.queue()->queued_samples, 0u);
  sound.set_volume(1.7f);
  EXPECT_EQ(sound.queue()->volume, 1.0f);
  sound.set_volume(-0.2f);
  EXPECT_EQ(sound.queue()->volume, 0.0f);
}

TEST(SoundOutput, StartFailuresAreTexts) {
  auto clock = std::make_shared<PlaybackClock>();
  base::Result<std::unique_ptr<SoundOutput>> refused = SoundOutput::start_on(kMono, clock, [] {
    return base::Result<std::unique_ptr<SoundDevice>>(base::err("no sound output device"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no sound output device");
}

}  // namespace
}  // namespace tarn
