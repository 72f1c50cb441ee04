// A player watches a recorded game in the desktop session as it comes: no
// GPU variable set, the window drawn on the CPU until the review's first
// frame holds the video and the window hands over to the software device.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "src/screens/history_actions.h"
#include "src/tests/morvex_journey.h"
#include "src/tests/morvex_journey_pixels.h"
#include "src/tests/renderer_lines.h"
#include "src/tests/stepped_recording.h"
#include "tarn-media/testing/scripted_player.h"
#include "testing/scoped_env.h"
#include "testing/sound_sink.h"

namespace morvex::app_testing {
namespace {

// What the sink heard in its last fifth of a second: the stepped tone's
// second and how loud it was.
struct Heard {
  std::optional<int> second;
  double loudness = 0.0;
};

constexpr std::size_t kHeardWindow = 9600;

Heard heard_now(const ::testing::PulseSink& sink) {
  const std::vector<float> all = sink.recorded();
  if (all.size() < kHeardWindow) return {};
  const std::span<const float> last = std::span<const float>(all).last(kHeardWindow);
  return {::testing::stepped_second(last, ::testing::kSinkRate), loudness_of(last)};
}

// What the sink recorded so far, for a failure's message: its length and
// its loudest fifth of a second.
std::string sink_report(const ::testing::PulseSink& sink) {
  const std::vector<float> all = sink.recorded();
  double loudest = 0.0;
  for (std::size_t at = 0; at + kHeardWindow <= all.size(); at += kHeardWindow)
    loudest = std::max(loudest, loudness_of(std::span<const float>(all).subspan(at, kHeardWindow)));
  return std::to_string(static_cast<double>(all.size()) / ::testing::kSinkRate) +
         " s recorded at the sink, its loudest fifth of a second " + std::to_string(loudest);
}

// The player opens the game from History and plays it once the window
// has handed over: the title bar holds in every grab from the click until
// the picture plays (no flash between the CPU's last frame and the
// software device's first), the missing GPU is told in one line, the
// stage's grey rises frame by frame with the game's tone at the sink and
// the scrubber moving on; paused, a press on the scrubber's middle shows
// the frame of 5 s, and playing on, the sink hears second 5.
TEST(PlayerJourneyWatch, AGameOpenedFromHistoryPlaysItsPictureAndSound) {
  // In process the players are scripted: the copy lays the review out as
  // the window does once its tracks are attached.
  tarn::testing::ScriptedOpener players;
  players.prepare = [](tarn::testing::ScriptedPlayer& p) {
    p.audio = true;
    p.duration = 10.0;
    p.duration_known = true;
  };
  // The player's changes of state go to the log a failure prints; the
  // hand-over prints its drift line when the GPU has taken the window.
  const testing::ScopedEnv video_log{"TARN_VIDEO_LOG", "1"};
  const testing::ScopedEnv drift{"TARN_CPU_BOOT_DRIFT", "1"};
  MorvexJourney journey;
  std::unique_ptr<::testing::PulseSink> sink;
  MorvexJourney::Setup setup;
  setup.before_launch = [&sink](::testing::DesktopSession& session) {
    sink = std::make_unique<::testing::PulseSink>(session.folder() / "pulse");
    std::ofstream(session.home() / ".asoundrc") << sink->asoundrc();
    write_stepped_recording(session.recorder_home());
  };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& copy = journey.driver->state();
  ASSERT_TRUE(copy_reads_history(journey, 1));
  settle_copy(journey);
  const std::optional<tarn::Rect> row = journey.box("game-0");
  const std::optional<tarn::Rect> actions = journey.box("actions");
  ASSERT_TRUE(row && actions);
  ASSERT_TRUE(window_shows(journey, "History lists the game", journey_region(*row)));
  const tarn::RgbaImage history = window_picture(*journey.driver);
  std::size_t grabs = 0;
  std::size_t flashes = 0;
  const auto grab = [&]() -> std::optional<tarn::RgbaImage> {
    auto shot = journey.x().grab(journey.window);
    if (!shot) return std::nullopt;
    ++grabs;
    if (!picture_differences(*shot, history, journey_region(*actions)).empty()) ++flashes;
    return std::move(*shot);
  };

  ASSERT_TRUE(journey.click("game-0"));
  journey.rest_pointer();
  open_history_recording(copy, "rec");
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the copy opens the review",
      [&] {
        (void)journey.driver->frame(0.0);
        return copy.review.tracks.size() == 2;
      },
      30s));
  settle_copy(journey);
  const tarn::RgbaImage review = window_picture(*journey.driver);
  const std::optional<tarn::Rect> transport = journey.box("transport");
  const std::optional<tarn::Rect> video = journey.box("video");
  ASSERT_TRUE(transport && video);
  // The CPU draws the review, its stage without the picture, while the
  // window hands over to the software device, which on a loaded machine
  // takes a while; the hand-over's drift line says it is done. Every grab
  // until then and after holds the title bar.
  const auto review_shown = [&] {
    auto shot = grab();
    return shot && picture_differences(*shot, review, journey_region(*transport)).empty();
  };
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window shows the review's transport",
                                      review_shown, 90s))
      << journey.printed();
  EXPECT_TRUE(::testing::journey_wait(
      *journey.session, "the window hands over to the software device",
      [&] {
        (void)grab();
        return journey.printed().find("tarn: cpu boot drift: ") != std::string::npos;
      },
      90s))
      << journey.printed();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the GPU draws the review's transport",
                                      review_shown))
      << journey.printed();
  EXPECT_EQ(missing_gpu_lines(journey.printed()), 1u) << journey.printed();

  const auto centre_x = static_cast<std::uint32_t>(video->x + video->width / 2);
  const auto centre_y = static_cast<std::uint32_t>(video->y + video->height / 2);
  const auto shows = [&](std::string_view what, const std::function<bool(int)>& wanted,
                         std::string& seen) {
    return ::testing::journey_wait(
        *journey.session, what,
        [&] {
          auto shot = grab();
          if (!shot) return false;
          const std::optional<int> frame = stepped_frame(pixel_at(*shot, centre_x, centre_y));
          if (!frame) return false;
          seen += std::to_string(*frame) + " ";
          return wanted(*frame);
        },
        30s);
  };
  sink->start_recording();
  const auto played = std::chrono::steady_clock::now();
  const auto since_play = [&played] {
    return std::to_string(
               std::chrono::duration<double>(std::chrono::steady_clock::now() - played).count()) +
           " s after the press on play";
  };
  ASSERT_TRUE(journey.click("play-pause"));
  journey.rest_pointer();
  std::optional<int> first;
  std::string seen;
  EXPECT_TRUE(shows(
      "the picture plays",
      [&](int frame) {
        if (!first) first = frame;
        return frame >= *first + 5;
      },
      seen))
      << "frames seen: " << seen << ", " << since_play() << "\n"
      << journey.printed();
  EXPECT_GT(grabs, 1u);
  EXPECT_EQ(flashes, 0u) << "of " << grabs << " grabs";
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the game's sound reaches the sink", [&] {
    return heard_now(*sink).loudness > 0.1;
  })) << "frames seen: " << seen << "; " << sink_report(*sink) << ", " << since_play() << "\n"
      << journey.printed();
  const std::optional<tarn::Rect> strip = journey.box("scrubber");
  ASSERT_TRUE(strip);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the scrubber follows", [&] {
    auto before = journey.x().grab(journey.window);
    std::this_thread::sleep_for(1s);
    auto after = journey.x().grab(journey.window);
    return before && after && !picture_differences(*before, *after, journey_region(*strip)).empty();
  })) << since_play() << "\n"
      << journey.printed();

  // Paused, a press at the scrubber's middle lands on the frame of 5 s.
  ASSERT_TRUE(journey.click("play-pause"));
  journey.x().move_pointer_in(
      journey.window, static_cast<std::int32_t>(std::lround(strip->x + strip->width * 0.5f)),
      static_cast<std::int32_t>(std::lround(strip->y + strip->height / 2)));
  std::this_thread::sleep_for(100ms);
  journey.x().click(1);
  journey.rest_pointer();
  seen.clear();
  EXPECT_TRUE(
      shows("the press shows the frame of 5 s", [](int frame) { return std::abs(frame - 50) <= 1; },
            seen))
      << "frames seen: " << seen << "\n"
      << journey.printed();
  ASSERT_TRUE(journey.click("play-pause"));
  journey.rest_pointer();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the sink hears second 5", [&] {
    return heard_now(*sink).second == 5;
  })) << journey.printed();
  journey.x().send_close(journey.window);
  EXPECT_EQ(journey.morvex.wait_exit(20s), 0) << journey.printed();
}

}  // namespace
}  // namespace morvex::app_testing
