// Sound-only players end to end: FFmpeg reads the track, the decoder feeds
// the sound thread, ALSA's default plays it into a sink of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "tarn-media/media_player.h"
#include "tarn-media/sound_output.h"
#include "tarn-media/tests/media_fixtures.h"
#include "tarn-media/vblank_timing.h"
#include "testing/scoped_env.h"
#include "testing/sound_sink.h"
#include "testing/wait_until.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// One folder, one PulseAudio daemon and one set of clips for the binary.
struct World {
  ::testing::TempFolder folder;
  // Members are built in declaration order, so the folder exists before the clip is written into
  // it; moving `stepped` above `folder` would break this.
  std::filesystem::path stepped = fixtures::stepped_track(folder);
  std::unique_ptr<::testing::PulseSink> sink;

  ::testing::PulseSink& pulse() {
    // Built at the first call, so a run of only the file-sink or missing-device tests never
    // constructs it.
    if (!sink) sink = std::make_unique<::testing::PulseSink>(folder / "pulse");
    return *sink;
  }
};

World& world() {
  // The lambda runs once, at the first `world()` call. The tests here reach it through `pulse()`
  // or `PrivateHome` before they open a player, so the live window is set by then.
  static World* w = [] {
    set_live_window(true);
    auto* made = new World;
    // The handler calls `world()` again, which is fine at exit because `w` is set by then; the
    // same call inside the initialiser itself would re-enter it. Deleting the world destroys the
    // sink before the folder that holds its files.
    std::atexit([] {
      delete &world();
      free_sound_configuration();
    });
    return made;
  }();
  return *w;
}

// A private HOME whose .asoundrc routes ALSA's default; ALSA reads its
// configuration again for each.
class PrivateHome {
 public:
  // `path_` must stay declared before `home_`, whose initialiser reads it. In the tests the home
  // is declared before the player, so HOME is restored only after the test has let go of its
  // player.
  PrivateHome(const std::string& name, const std::string& asoundrc)
      : path_(world().folder.write(name + "/.asoundrc", asoundrc).parent_path()),
        home_("HOME", path_.string()) {
    // By the time the body runs HOME already points at the new folder, so the configuration read
    // next comes from this .asoundrc and not from one loaded for an earlier test.
    free_sound_configuration();
  }

 private:
  std::filesystem::path path_;
  ::testing::ScopedEnv home_;
};

std::shared_ptr<MediaPlayer> open_track(const std::filesystem::path& clip) {
  return MediaPlayer::open({"m4a", clip}, true, {});
}

// The seconds the stepped tone names in 100 ms windows of `samples`, each
// run of equal windows once.
std::vector<int> seconds_heard(const std::vector<float>& samples) {
  std::vector<int> heard;
  // A tenth of the rate is 100 ms of one channel. A rest shorter than a window at the end is not
  // looked at.
  const std::size_t window = ::testing::kSinkRate / 10;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) {
    const std::optional<int> second = ::testing::stepped_second(
        std::span<const float>(samples).subspan(at, window), ::testing::kSinkRate);
    // A window that names no second is skipped without ending the run: windows 0, none, 0, 1, 1
    // give {0, 1}. A second that comes back after another is listed again, which is how the order
    // checks notice a jump back.
    if (second && (heard.empty() || heard.back() != *second)) heard.push_back(*second);
  }
  return heard;
}

// A stream takes about two seconds to start on the daemon: wait, bounded,
// for the first tone.
bool wait_for_tone(::testing::PulseSink& sink) {
  // The whole recording is searched again at each poll, so recording must already be running, and
  // any second counts as the first tone.
  return ::testing::wait_until([&] { return !seconds_heard(sink.recorded()).empty(); }, 8000ms);
}

// Root mean square over [from, to). The divisor is the full range, so samples missing at its end
// count as silence. A `from` at or past `to` gives 0, which is also the result when a caller's
// `size() - 9600` wraps on a shorter recording.
double loudness(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to && i < samples.size(); ++i)
    sum += double{samples[i]} * samples[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// One recording runs through the whole test, so the later steps look only at its newest part: what
// came after the seek, then the last 9600 samples for volume and pause.
TEST(SoundOnlyPlayer, PlaysTheSecondsInOrderSeeksAndPauses) {
  ::testing::PulseSink& sink = world().pulse();
  PrivateHome home("pulse-home", sink.asoundrc());
  std::shared_ptr<MediaPlayer> player = open_track(world().stepped);
  // Recording starts before the play command so that the first tone cannot be missed.
  sink.start_recording();
  player->command(PlayerCommand::play());
  ASSERT_TRUE(wait_for_tone(sink)) << "no tone reached the sink";
  // Two and a half seconds past the first tone cross at least two borders between seconds, which
  // leaves room for the two distinct seconds asked for below.
  std::this_thread::sleep_for(2500ms);
  std::vector<int> heard = seconds_heard(sink.recorded());
  ASSERT_GE(heard.size(), 2u);
  // In order; a loaded machine may underrun, and the sound then follows
  // the clock past what it missed.
  for (std::size_t i = 1; i < heard.size(); ++i)
    EXPECT_GT(heard[i], heard[i - 1]) << "seconds out of order";
  EXPECT_EQ(player->has_audio(), true);
  EXPECT_GT(player->position(), 1.0);

  // The seek's second follows within the stream's start.
  const std::size_t before_seek = sink.recorded().size();
  player->command(PlayerCommand::seek(4.0));
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        std::vector<float> all = sink.recorded();
        // Without new samples there is nothing to judge, and the iterator range below needs
        // `before_seek` to lie inside the recording.
        if (all.size() <= before_seek) return false;
        // Sound from before the seek may still arrive past this mark, so second 4 is searched for
        // in the list instead of being expected at its front.
        const std::vector<int> after = seconds_heard(
            std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(before_seek), all.end()));
        return std::ranges::find(after, 4) != after.end();
      },
      8000ms))
      << "600 Hz never followed the seek";

  // Half the volume, half the amplitude.
  std::this_thread::sleep_for(400ms);
  std::vector<float> loud = sink.recorded();
  const double full = loudness(loud, loud.size() - 9600, loud.size());
  player->set_volume(0.5f);
  // Sound already buffered at the old volume has to play out first, or the measured tail would mix
  // both levels.
  std::this_thread::sleep_for(700ms);
  std::vector<float> quiet = sink.recorded();
  const double half = loudness(quiet, quiet.size() - 9600, quiet.size());
  // The ratio does not depend on how loud the clip is: levels of 0.2 and 0.1 give 0.5, and 0.4 to
  // 0.6 passes.
  EXPECT_NEAR(half / full, 0.5, 0.1);

  player->command(PlayerCommand::pause());
  std::this_thread::sleep_for(600ms);
  // The sink has to go on recording through the silence; a recording that stopped growing would
  // still end in the old tone.
  std::vector<float> paused = sink.recorded();
  EXPECT_LT(loudness(paused, paused.size() - 9600, paused.size()), 0.01) << "sound after pause";
  sink.stop_recording();
}

TEST(SoundOnlyPlayer, TheEndEndsAndALoopRunsOn) {
  ::testing::TempFolder clips;
  const std::filesystem::path short_track = fixtures::make(
      clips, "short.m4a", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a aac");
  // The output goes to a file, so this test needs no daemon.
  PrivateHome home("file-home", ::testing::file_sink_asoundrc(clips / "sink.raw"));
  {
    // The inner scope drops this test's hold on the first player before the looping one opens on
    // the same output.
    std::shared_ptr<MediaPlayer> player = open_track(short_track);
    int changes = 0;
    player->on_change([&] { ++changes; });
    player->command(PlayerCommand::play());
    ASSERT_TRUE(::testing::wait_until([&] { return player->lock().ended(); }, 5000ms));
    // One snapshot of the model serves the checks below, so they cannot mix values from different
    // moments.
    const PlayerModel model = player->lock();
    EXPECT_FALSE(player->is_playing());
    EXPECT_NEAR(model.position, *model.duration, 1e-9);
    EXPECT_EQ(model.version, 2u) << "opened, then ended";
    EXPECT_GE(changes, 1);
  }
  std::shared_ptr<MediaPlayer> looping = open_track(short_track);
  looping->set_looping(true);
  looping->command(PlayerCommand::play());
  std::optional<Anchor> anchor;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        // The clock is empty while it stands still, hence the test before use. Its position runs
        // on across laps, so 1.5 s means halfway through the second lap of the one-second track.
        anchor = looping->sound_clock()->read();
        return anchor && anchor->position_at(std::chrono::steady_clock::now()) > 1.5;
      },
      5000ms))
      << "the clock stopped at the end of the first lap";
  EXPECT_TRUE(looping->is_playing());
  // An unwrapped position would be past 1.5 here, so staying under 1.1 shows the lap was taken
  // off.
  EXPECT_LT(looping->position(), 1.1) << "the shown position wraps";
}

// The file plug-in takes any amount at once; the sound thread still writes
// in real time, a period a pass.
TEST(SoundOnlyPlayer, AFileSinkRecordsInRealTime) {
  ::testing::TempFolder clips;
  const std::filesystem::path raw = clips / "sink.raw";
  PrivateHome home("file-home-2", ::testing::file_sink_asoundrc(raw));
  std::shared_ptr<MediaPlayer> player = open_track(world().stepped);
  player->command(PlayerCommand::play());
  ASSERT_TRUE(::testing::wait_until([&] { return player->position() >= 5.0; }, 9000ms));
  player->command(PlayerCommand::pause());
  // Gives the sound thread time to see the pause, so that the file has stopped growing when its
  // size is read.
  std::this_thread::sleep_for(100ms);
  const auto bytes = std::filesystem::file_size(raw);
  // The file holds bare 32-bit floats of one channel at 48000 Hz: 960000 bytes / 4 / 48000 = 5.0
  // s. The tolerance takes in sound written ahead of the clock and the delay in noticing 5 s.
  const double seconds = static_cast<double>(bytes) / sizeof(float) / 48000;
  EXPECT_NEAR(seconds, 5.0, 0.35) << "the sink holds the sound of the time played";
}

TEST(SoundOnlyPlayer, WithoutADeviceItPlaysOnSilently) {
  ::testing::TempFolder clips;
  const std::filesystem::path short_track = fixtures::make(
      clips, "short.m4a", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a aac");
  PrivateHome home("no-device-home", ::testing::missing_device_asoundrc());
  ::testing::internal::CaptureStderr();
  std::shared_ptr<MediaPlayer> player = open_track(short_track);
  player->command(PlayerCommand::play());
  // The result is kept and checked later, because an early return from a failed assertion would
  // leave stderr captured. Reaching the end shows that the clock runs without a device.
  const bool ended = ::testing::wait_until([&] { return player->lock().ended(); }, 5000ms);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ended);
  // Comparing the whole output also shows that the message is printed once and that nothing else
  // is.
  EXPECT_EQ(printed, "tarn: no sound for the clip: no sound output device\n");
  EXPECT_FALSE(player->status());
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Loudness of the last `seconds` of a raw mono float file at 48000 Hz. A file that is missing or
// shorter than the window gives 0, so a poll simply goes on waiting; 0.2 s needs 9600 samples, or
// 38400 bytes.
double tail_loudness(const std::filesystem::path& raw, double seconds) {
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops a sample that is only partly written when the file is read during playback.
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const auto window = static_cast<std::size_t>(seconds * 48000);
  if (samples.size() < window) return 0.0;
  return loudness(samples, samples.size() - window, samples.size());
}

// Muting stops the sound thread; unmuting starts one again, and the
// sound goes on from where the clock stands.
TEST(SoundOnlyPlayer, UnmutedSoundGoesOnFromTheClock) {
  ::testing::TempFolder clips;
  const std::filesystem::path raw = clips / "sink.raw";
  PrivateHome home("file-home-3", ::testing::file_sink_asoundrc(raw));
  std::shared_ptr<MediaPlayer> player = open_track(world().stepped);
  player->command(PlayerCommand::play());
  ASSERT_TRUE(::testing::wait_until([&] { return tail_loudness(raw, 0.2) > 0.1; }, 5000ms));
  player->set_muted(true);
  std::this_thread::sleep_for(600ms);
  // Taken well after the mute, so that growth beyond this size comes from the sound started again.
  const auto muted_size = std::filesystem::file_size(raw);
  player->set_muted(false);
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        // Half a second of new sound is 96000 bytes. The loudness test then rules out a file that
        // grows with silence, and it reads the whole file only once the size is right.
        return std::filesystem::file_size(raw) > muted_size + 48000 * sizeof(float) / 2 &&
               tail_loudness(raw, 0.2) > 0.1;
      },
      5000ms))
      << "no sound after the unmute";
  EXPECT_TRUE(player->is_playing());
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Steps a player with pictures as paint does, every 16.667 ms at real
// instants, until it goes.
class PaintingThread {
 public:
  // The lambda holds its own reference to the player, so the player outlives the thread's last
  // step.
  explicit PaintingThread(std::shared_ptr<MediaPlayer> player)
      : thread_([this, player = std::move(player)] {
          auto next = std::chrono::steady_clock::now();
          while (!done_.load()) {
            (void)player->paint_step(next);
            // The next instant is counted from the previous one and not from now, so delays do not
            // add up; after a late step the sleeps return at once until the thread has caught up.
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~PaintingThread() {
    // The flag must be set before the join, or the loop would never end.
    done_.store(true);
    thread_.join();
  }
  // The running lambda keeps `this`, so the object must stay where it was built.
  PaintingThread(const PaintingThread&) = delete;
  PaintingThread& operator=(const PaintingThread&) = delete;

 private:
  std::atomic<bool> done_{false};
  // Declared after `done_`, so the flag is initialised before the thread first reads it.
  std::thread thread_;
};

// The seconds heard since sample `from` of the sink's recording.
std::vector<int> heard_since(::testing::PulseSink& sink, std::size_t from) {
  std::vector<float> all = sink.recorded();
  if (all.size() <= from) return {};
  return seconds_heard(
      std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()));
}

TEST(PicturePlayerSound, ItsOwnReaderPlaysTheToneSeeksAndFallsSilentOnPause) {
  ::testing::PulseSink& sink = world().pulse();
  PrivateHome home("picture-home", sink.asoundrc());
  const ::testing::TempFolder clips;
  std::shared_ptr<MediaPlayer> player =
      MediaPlayer::open({"mp4", fixtures::stepped_clip(clips)}, false, {});
  player->set_muted(false);
  sink.start_recording();
  player->command(PlayerCommand::play());
  // Declared after the player and the home, so stepping stops before either of them goes.
  PaintingThread painting(player);
  ASSERT_TRUE(wait_for_tone(sink))
      << "no tone reached the sink; status " << player->status().value_or("none");
  ASSERT_TRUE(::testing::wait_until([&] { return heard_since(sink, 0).size() >= 2; }, 5000ms));
  const std::vector<int> heard = heard_since(sink, 0);
  for (std::size_t i = 1; i < heard.size(); ++i)
    EXPECT_GT(heard[i], heard[i - 1]) << "seconds out of order";

  const std::size_t before_seek = sink.recorded().size();
  player->command(PlayerCommand::seek(5.0));
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        // Only sound past the mark counts, so tones heard before the seek cannot satisfy the
        // search.
        const std::vector<int> after = heard_since(sink, before_seek);
        return std::ranges::find(after, 5) != after.end();
      },
      8000ms))
      << "the tone of second 5 never followed the seek";

  player->command(PlayerCommand::pause());
  std::this_thread::sleep_for(600ms);
  const std::vector<float> paused = sink.recorded();
  EXPECT_LT(loudness(paused, paused.size() - 9600, paused.size()), 0.01) << "sound after pause";
  sink.stop_recording();
}

}  // namespace
}  // namespace tarn
