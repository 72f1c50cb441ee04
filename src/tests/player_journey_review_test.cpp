// A player reviews a recorded game: the review's keys, then a clip cut by
// dragging its handles and exported.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/screens/history_actions.h"
#include "src/screens/review_actions.h"
#include "src/tests/morvex_journey.h"
#include "src/tests/morvex_journey_pixels.h"
#include "testing/command_run.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;

// The length of a media file as ffprobe reads it; none when it cannot.
std::optional<double> probed_length(const fs::path& file) {
  const ::testing::CommandRun probed = ::testing::run_command(
      "ffprobe -v error -show_entries format=duration "
      "-of default=noprint_wrappers=1:nokey=1 '" +
      file.string() + "'");
  if (probed.code != 0) return std::nullopt;
  std::istringstream in(probed.out);
  double length = 0.0;
  if (!(in >> length)) return std::nullopt;
  return length;
}

// The window and the copy on the review of a recording of twelve seconds
// with `tracks` audio tracks. With two or more, the copy opens it once the
// window has extracted the tracks, so the two never write the same cache
// files; with one, the recording plays its own sound and no track is
// extracted.
void open_review(MorvexJourney& journey, std::uint32_t tracks = 2) {
  MorvexJourney::Setup setup;
  setup.before_launch = [tracks](::testing::DesktopSession& session) {
    auto made = session.make_recording("rec", 12, tracks);
    ASSERT_TRUE(made) << made.error();
  };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& copy = journey.driver->state();
  ASSERT_TRUE(copy_reads_history(journey, 1));
  ASSERT_TRUE(journey.click("game-0"));
  const fs::path cache = journey.session->recorder_home() / "data" / "audio-cache" / "rec.mp4";
  const std::uint32_t players = tracks >= 2 ? tracks : 0;
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the window extracts the tracks",
      [&] {
        for (std::uint32_t i = 0; i < players; ++i)
          if (!fs::exists(cache / ("track-" + std::to_string(i) + ".m4a"))) return false;
        return true;
      },
      30s))
      << journey.printed();
  open_history_recording(copy, "rec");
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the copy opens the review",
      [&] {
        (void)journey.driver->frame(0.0);
        return copy.review.tracks.size() == players && copy.review.duration > 11.0;
      },
      30s));
  settle_copy(journey);
}

// The player presses Clip: the panel opens with its range, in the window
// and in the copy.
bool open_clip_panel(MorvexJourney& journey) {
  if (!journey.click("clip")) return false;
  journey.rest_pointer();
  review_toggle_clip_panel(journey.driver->state());
  return true;
}

// Whether the window fills the screen with the recording alone: the
// window manager holds it full screen and its top rows, across the whole
// width, are the black above the picture: no title bar, and no caption
// buttons drawn over the recording.
bool shows_full_screen(MorvexJourney& journey) {
  const std::vector<std::string> states =
      journey.x().property_atoms(journey.window, "_NET_WM_STATE");
  if (std::ranges::find(states, "_NET_WM_STATE_FULLSCREEN") == states.end()) return false;
  auto shot = journey.x().grab(journey.window);
  const std::uint32_t width = journey.session->options().width;
  if (!shot || shot->width != width || shot->height != journey.session->options().height)
    return false;
  const tarn::Rect top{0.0f, 0.0f, static_cast<float>(width), kWindowCaption};
  return colour_pixels_in(*shot, top, Rgb{0, 0, 0}) ==
         static_cast<std::size_t>(static_cast<float>(width) * kWindowCaption);
}

// The player presses the review's Clip, then `f`: the recording fills the
// screen, the title bar gone; `f` again brings the review back with its
// clip panel, and the program runs on. Escape from full screen does the
// same.
TEST(PlayerJourneyReview, TheReviewsKeysShowTheRecordingFullScreenAndBack) {
  MorvexJourney journey;
  open_review(journey);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(open_clip_panel(journey));
  const std::optional<tarn::Rect> range = journey.box("clip-range");
  ASSERT_TRUE(range);
  ASSERT_TRUE(window_shows(journey, "the clip panel's range", journey_region(*range)));
  const PictureRegion caption{0, 0, 600, static_cast<std::uint32_t>(kWindowCaption)};
  ASSERT_TRUE(window_shows(journey, "the review's title bar", caption));

  struct KeyStep {
    const char* keysym;
    bool full_screen;
  };
  for (const KeyStep step :
       {KeyStep{"f", true}, KeyStep{"f", false}, KeyStep{"f", true}, KeyStep{"Escape", false}}) {
    SCOPED_TRACE(step.keysym);
    journey.x().tap_key(step.keysym);
    if (step.full_screen) {
      EXPECT_TRUE(::testing::journey_wait(*journey.session, "the recording fills the screen", [&] {
        return shows_full_screen(journey);
      })) << journey.printed();
    } else {
      EXPECT_TRUE(window_shows(journey, "the review", caption)) << journey.printed();
    }
    ASSERT_TRUE(journey.morvex.running()) << journey.printed();
  }
  EXPECT_TRUE(window_shows(journey, "the clip panel kept its range", journey_region(*range)));
}

// Drags `key`'s handle by `dx` points along the scrubber, in the window
// through the X server and in the copy through its runtime's own pointer
// entries. While the window's handle is held, the range it shows must be
// what the copy keeps after its release; after the release the window
// still shows it.
void drag_handle(MorvexJourney& journey, std::string_view key, float dx) {
  AppDriver& copy = *journey.driver;
  settle_copy(journey);
  const std::optional<tarn::Point> from = copy.centre_of(key);
  ASSERT_TRUE(from) << key;
  const tarn::Point to{from->x + dx, from->y};
  const auto x = [](float v) { return static_cast<std::int32_t>(std::lround(v)); };
  journey.x().move_pointer_in(journey.window, x(from->x), x(from->y));
  std::this_thread::sleep_for(100ms);
  journey.x().press_button(1, true);
  copy.pointer_press(*from);
  for (int step = 1; step <= 8; ++step) {
    const tarn::Point at{from->x + dx * static_cast<float>(step) / 8.0f, from->y};
    journey.x().move_pointer_in(journey.window, x(at.x), x(at.y));
    copy.pointer_move(at);
    std::this_thread::sleep_for(20ms);
  }
  // The copy lets go where the window's handle is held: its range is the
  // one the window must be showing now, before the window's release.
  copy.pointer_release(to);
  copy.show();
  const std::optional<tarn::Rect> range = journey.box("clip-range");
  ASSERT_TRUE(range);
  EXPECT_TRUE(window_shows(journey, "the held handle's range", journey_region(*range)));
  journey.x().press_button(1, false);
  journey.rest_pointer();
  EXPECT_TRUE(window_shows(journey, "the same range after the release", journey_region(*range)));
}

// The player opens the clip panel and drags the start handle right and
// the end handle left: the range the panel shows while a handle is held
// is the range kept after the release, and the exported clip is as long
// as that range.
TEST(PlayerJourneyReview, TheClipHandlesKeepTheRangeShownAndExportIt) {
  MorvexJourney journey;
  open_review(journey);
  if (::testing::Test::HasFatalFailure()) return;
  AppState& copy = journey.driver->state();
  ASSERT_TRUE(open_clip_panel(journey));
  ASSERT_TRUE(copy.review.clip_range);
  settle_copy(journey);
  const std::optional<tarn::Rect> strip = journey.driver->box_of("scrubber");
  ASSERT_TRUE(strip);
  ASSERT_TRUE(window_shows(journey, "the scrubber under the clip panel", journey_region(*strip)));

  drag_handle(journey, "clip-start-arrow", strip->width * 0.15f);
  if (::testing::Test::HasFatalFailure()) return;
  drag_handle(journey, "clip-end-arrow", -strip->width * 0.2f);
  if (::testing::Test::HasFatalFailure()) return;
  const auto [start, end] = *copy.review.clip_range;
  EXPECT_GT(start, 0.5);
  EXPECT_LT(end, copy.review.duration - 0.5);
  EXPECT_GT(end - start, 2.0) << "not the shortest clip";

  const std::optional<tarn::Rect> button = journey.box("export-clip");
  ASSERT_TRUE(button);
  journey.point_at(*button);
  journey.x().click(1);
  const fs::path clip = journey.session->recordings() / "clips" / "rec-clip.mp4";
  std::optional<double> length;
  EXPECT_TRUE(::testing::journey_wait(
      *journey.session, "the clip exported",
      [&] { return fs::exists(clip) && (length = probed_length(clip)).has_value(); }, 60s))
      << journey.printed();
  ASSERT_TRUE(length);
  EXPECT_NEAR(*length, end - start, 0.2) << start << " to " << end;
}

// The player exports a clip where the clips folder cannot be made (a
// file holds its name): the transport row says why, a text as long as
// FFmpeg's or the file system's error, and the row's buttons keep their
// places and whole labels, each drawn as before the text came, the text
// in the room between them.
TEST(PlayerJourneyTransport, TheButtonsLabelsStayWholeWhileAFailedExportSaysWhy) {
  MorvexJourney journey;
  open_review(journey, 1);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(open_clip_panel(journey));
  settle_copy(journey);
  const std::optional<tarn::Rect> row = journey.box("transport");
  ASSERT_TRUE(row);
  ASSERT_TRUE(window_shows(journey, "the transport row", journey_region(*row)));
  std::vector<std::pair<std::string, tarn::Rect>> labelled;
  for (const char* key : {"mute", "fullscreen", "clip", "toggle-details"}) {
    const std::optional<tarn::Rect> box = journey.box(key);
    ASSERT_TRUE(box) << key;
    labelled.emplace_back(key, *box);
  }
  const float room_left = labelled[1].second.x + labelled[1].second.width;
  const float room_right = labelled[2].second.x;
  ASSERT_GT(room_right - room_left, 40.0f);
  const std::optional<tarn::Rect> button = journey.box("export-clip");
  ASSERT_TRUE(button);
  const auto before = journey.x().grab(journey.window);
  ASSERT_TRUE(before);

  const fs::path clips = journey.session->recordings() / "clips";
  fs::remove_all(clips);
  std::ofstream(clips) << "not a folder";
  journey.point_at(*button);
  journey.x().click(1);
  journey.rest_pointer();
  // The text, where the room between the buttons was empty, once the
  // export has failed: no clip screen opens.
  const tarn::Rect room{room_left, row->y, room_right - room_left, row->height};
  std::optional<tarn::RgbaImage> shown;
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the failure shows",
      [&] {
        auto shot = journey.x().grab(journey.window);
        if (!shot || picture_differences(*shot, *before, journey_region(room)).empty())
          return false;
        shown = std::move(*shot);
        return true;
      },
      60s))
      << journey.printed();
  std::this_thread::sleep_for(2s);
  shown = journey.x().grab(journey.window).value_or(tarn::RgbaImage{});
  for (const auto& [key, box] : labelled) {
    EXPECT_EQ(picture_differences(*shown, *before, journey_region(box)), "")
        << key << " changed while the status text shows";
  }
  // The clip panel below the row stays where it was: the row kept its
  // height.
  const std::optional<tarn::Rect> range = journey.box("clip-range");
  ASSERT_TRUE(range);
  EXPECT_EQ(picture_differences(*shown, *before, journey_region(*range)), "");
  EXPECT_FALSE(picture_differences(*shown, *before, journey_region(room)).empty())
      << "the failure's text went";
  if (::testing::Test::HasFailure()) {
    const fs::path folder = journey.session->write_failure(MorvexJourney::test_name());
    (void)tarn::write_png_file(*before, folder / "before.png");
    (void)tarn::write_png_file(*shown, folder / "status.png");
  }
}

// The kinds of the streams ffprobe finds in a media file, in order.
std::vector<std::string> probed_streams(const fs::path& file) {
  const ::testing::CommandRun probed = ::testing::run_command(
      "ffprobe -v error -show_entries stream=codec_type "
      "-of default=noprint_wrappers=1:nokey=1 '" +
      file.string() + "'");
  std::vector<std::string> streams;
  std::istringstream lines(probed.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) streams.push_back(line);
  return streams;
}

// The loudest sample of a file's sound in dB below full scale, as
// FFmpeg's volume detector reads it; none without sound.
std::optional<double> loudest_sample(const fs::path& file) {
  const ::testing::CommandRun run =
      ::testing::run_command("ffmpeg -nostdin -hide_banner -i '" + file.string() +
                             "' -map 0:a -af volumedetect -f null - 2>&1");
  const std::size_t at = run.out.find("max_volume: ");
  if (run.code != 0 || at == std::string::npos) return std::nullopt;
  return std::stod(run.out.substr(at + 12));
}

struct SoundCase {
  const char* name;
  std::uint32_t tracks;
  // The track switches the player turns off before the export.
  std::vector<std::size_t> off;
  bool sound;
};

class PlayerJourneyClipSound : public ::testing::TestWithParam<SoundCase> {};

// The player exports a clip of a recording with one or two tracks, with
// some turned off: the clip has the recording's picture and a sound track
// that is heard, unless the player turned every track off.
TEST_P(PlayerJourneyClipSound, TheExportedClipKeepsTheChosenTracksSound) {
  const SoundCase& c = GetParam();
  MorvexJourney journey;
  open_review(journey, c.tracks);
  if (::testing::Test::HasFatalFailure()) return;
  for (const std::size_t track : c.off) {
    const std::string key = "channel-" + std::to_string(track);
    ASSERT_TRUE(journey.click(key));
    journey.rest_pointer();
    review_toggle_track(journey.driver->state(), track);
    settle_copy(journey);
    const std::optional<tarn::Rect> turned = journey.box(key);
    ASSERT_TRUE(turned);
    ASSERT_TRUE(window_shows(journey, "the track turned off", journey_region(*turned)));
  }
  ASSERT_TRUE(open_clip_panel(journey));
  settle_copy(journey);
  const std::optional<tarn::Rect> button = journey.box("export-clip");
  ASSERT_TRUE(button);
  ASSERT_TRUE(window_shows(journey, "the clip panel's export", journey_region(*button)));
  journey.point_at(*button);
  journey.x().click(1);
  const fs::path clip = journey.session->recordings() / "clips" / "rec-clip.mp4";
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the clip exported",
      [&] { return fs::exists(clip) && probed_length(clip).has_value(); }, 60s))
      << journey.printed();
  const std::vector<std::string> want =
      c.sound ? std::vector<std::string>{"video", "audio"} : std::vector<std::string>{"video"};
  EXPECT_EQ(probed_streams(clip), want);
  if (c.sound) {
    const std::optional<double> loudest = loudest_sample(clip);
    ASSERT_TRUE(loudest) << "no sound to measure";
    EXPECT_GT(*loudest, -30.0) << "a silent clip";
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, PlayerJourneyClipSound,
                         ::testing::Values(SoundCase{"OneTrack", 1, {}, true},
                                           SoundCase{"TwoTracks", 2, {}, true},
                                           SoundCase{"OneOfTwoOff", 2, {0}, true},
                                           SoundCase{"BothOff", 2, {0, 1}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvex::app_testing
