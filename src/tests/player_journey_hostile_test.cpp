// A player's journey past hostile pictures: thirty clips whose thumbnails
// are 8192 × 8192 PNGs, and JPEGs that claim 8192 × 8192 in a kilobyte, on
// the real Clips screen.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/tests/morvex_journey.h"
#include "src/tests/morvex_journey_pixels.h"
#include "testing/hostile_images.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;

constexpr int kHostileClips = 30;

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Thirty clips, the even ones with the PNG, the odd ones with the JPEG, as
// the thumbnails the program made of them. Clip i is i minutes younger
// than the first, so that the list shows hostile-29 first and hostile-0
// (a PNG) last; the thumbnails are younger still, so they count as fresh.
void write_hostile_clips(::testing::DesktopSession& session) {
  const fs::path clips = session.recordings() / "clips";
  fs::create_directories(clips / "thumbs");
  const std::vector<std::uint8_t> png = ::testing::huge_png(8192, false);
  const std::vector<std::uint8_t> jpeg = ::testing::jpeg_claiming_8192();
  const fs::file_time_type first = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < kHostileClips; ++i) {
    const std::string name = "hostile-" + std::to_string(i);
    std::ofstream(clips / (name + ".mp4")) << "not a video";
    fs::last_write_time(clips / (name + ".mp4"), first + std::chrono::minutes(i));
    write_file(clips / "thumbs" / (name + ".jpg"), i % 2 == 0 ? png : jpeg);
  }
}

// A figure of /proc/<pid>/status, in KiB; 0 when the process is gone.
std::uint64_t status_kib(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stoull(line.substr(field.size() + 1));
  }
  return 0;
}

// The PNG's pixels: red 0x20, blue 0xC0, green the column's low byte.
bool reads_as_the_png(const Rgb& p) {
  return p[0] < 0x40 && p[2] > 0xA0;
}

// The player opens Clips: the cards show the big pictures, reduced to the
// card, while the program's memory stays within bounds that the pictures
// decoded whole pass many times over (thirty 8192 × 8192 pictures are
// 7.5 GiB as pixels; the cache holds about 20 MiB of them). The bounds
// leave room for the sanitizers' quarantine of freed memory.
TEST(PlayerJourneyHostile, ThirtyHugeThumbnailsOnTheClipsScreenKeepMemoryBounded) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = write_hostile_clips;
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& state = journey.driver->state();
  journey.driver->scene("history");
  const pid_t pid = journey.morvex.pid();
  const std::uint64_t resident_before = status_kib(pid, "VmRSS");
  ASSERT_GT(resident_before, 0u);
  ASSERT_TRUE(journey.click("open-clips"));
  state.go_to_screen(Screen::Clips);
  state.reload_clips();
  ASSERT_EQ(state.clips.size(), std::size_t{kHostileClips});

  // The first row's cards show the PNG's colours in their stages.
  std::vector<tarn::Rect> stages;
  for (int i = 0; i < 4; ++i) {
    if (const std::optional<tarn::Rect> card = journey.box("clip-" + std::to_string(i)))
      stages.push_back(*card);
  }
  ASSERT_FALSE(stages.empty());
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "a card shows its reduced PNG",
      [&] {
        auto shot = journey.x().grab(journey.window);
        if (!shot) return false;
        for (const tarn::Rect& card : stages)
          if (pixels_in(*shot, card, reads_as_the_png) > 0.3 * card.width * card.height)
            return true;
        return false;
      },
      60s))
      << journey.printed();
  // The wheel takes the list to its end, past every card: the last row
  // holds hostile-2, -1 and -0, and both PNGs show, in its left and right
  // thirds.
  journey.point_at(stages.front());
  for (int notch = 0; notch < 60; ++notch)
    journey.x().wheel(-1);
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the last row shows its reduced PNGs",
      [&] {
        auto shot = journey.x().grab(journey.window);
        if (!shot) return false;
        const float w = static_cast<float>(shot->width) / 3.0f;
        const float h = static_cast<float>(shot->height);
        const tarn::Rect left{0.0f, h * 0.6f, w, h * 0.3f};
        const tarn::Rect right{2.0f * w, h * 0.6f, w, h * 0.3f};
        return pixels_in(*shot, left, reads_as_the_png) > 0.3 * left.width * left.height &&
               pixels_in(*shot, right, reads_as_the_png) > 0.3 * right.width * right.height;
      },
      60s))
      << journey.printed();
  // Every thumbnail has been decoded (or refused) once the window rests;
  // the peak counts every decode on the way.
  std::this_thread::sleep_for(5s);
  const std::uint64_t peak = status_kib(pid, "VmHWM");
  const std::uint64_t resident_after = status_kib(pid, "VmRSS");
  ASSERT_GT(resident_after, 0u) << "the program ended: " << journey.printed();
  EXPECT_LT(peak - resident_before, 1024u * 1024)
      << "peak " << peak / 1024 << " MiB, from " << resident_before / 1024 << " MiB";
  EXPECT_LT(resident_after - resident_before, 512u * 1024)
      << "resident " << resident_after / 1024 << " MiB, from " << resident_before / 1024 << " MiB";
}

}  // namespace
}  // namespace morvex::app_testing
