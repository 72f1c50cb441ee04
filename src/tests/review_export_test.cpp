#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "src/daemon_dirs.h"
#include "src/palette.h"
#include "src/screens/review_view.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"
#include "testing/command_run.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;
using tarn::El;

// One line per stream ("video", "audio"), then the length in seconds.
std::string probe(const fs::path& file) {
  return testing::run_command(
             "ffprobe -v error -show_entries stream=codec_type:format=duration -of csv=p=0 '" +
             file.native() + "'")
      .out;
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Updates until `done` holds. FFmpeg does the work here, which on a loaded
// machine takes longer than a peer's answer: 30 seconds at most.
bool update_while_ffmpeg_runs(AppState& state, const std::function<bool()>& done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < limit) {
    tarn::HandlerCx cx;
    app_update(state, 0.0, cx);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A 6-second recording with as many audio streams as its timeline lists
// (one when it lists none) and its timeline, reviewed through the whole
// path: loader, track preparation with Debian's FFmpeg, the control bar's
// buttons and the export worker.
class ReviewExportTest : public AppTest {
 protected:
  AppState state = offline();

  void SetUp() override { review({"Game", "Mic"}); }

  void review(const std::vector<std::string>& listed) {
    fs::path video = recordings_dir() / "rec.mp4";
    fs::create_directories(video.parent_path());
    std::string inputs = "-f lavfi -i testsrc2=size=320x240:rate=15:duration=6 ";
    std::string maps = "-map 0:v ";
    std::string names;
    for (std::size_t i = 0; i < std::max<std::size_t>(listed.size(), 1); ++i) {
      inputs += fmt::format("-f lavfi -i sine=frequency={}:duration=6 ", 440 * (i + 1));
      maps += fmt::format("-map {}:a ", i + 1);
    }
    for (const std::string& name : listed)
      names += (names.empty() ? "\"" : ", \"") + name + "\"";
    std::string command = "ffmpeg -y -v error " + inputs + maps +
                          "-c:v libx264 -preset ultrafast -c:a aac '" + video.native() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    home.write("data/recordings/timelines/rec.json",
               timeline_text("rec", "2026-11-22T20:31:08Z",
                             R"("duration_secs": 6, "video_file": "rec.mp4", )"
                             R"("audio_tracks": [)" +
                                 names + "]"));
    state.load_review("rec");
    std::size_t players = listed.size() >= 2 ? listed.size() : 0;
    ASSERT_TRUE(update_while_ffmpeg_runs(state, [&] {
      return state.review.player && state.review.tracks.size() == players;
    })) << state.review.audio_error;
  }

  El bar() { return review_clip_panel(state, AppPalette::make(1)); }

  // Presses "Export clip" for 2 to 5 s and waits for the tick to take the
  // result; the clip's path.
  fs::path export_clip() {
    state.review.clip_range = std::pair{2.0, 5.0};
    El shown = bar();
    const El* button = find_key(shown, "export-clip");
    if (button == nullptr) {
      ADD_FAILURE() << "no Export clip button";
      return {};
    }
    press(*button, state);
    EXPECT_EQ(state.review.export_status, "Exporting clip…");
    EXPECT_TRUE(update_while_ffmpeg_runs(state, [&] { return !state.review.export_rx; }));
    std::string status = state.review.export_status.value_or("");
    EXPECT_TRUE(status.starts_with("Clip saved to ")) << status;
    return status.substr(std::string_view("Clip saved to ").size());
  }
};

TEST_F(ReviewExportTest, ExportsTheRangeWithTheTracksSwitchedOn) {
  press(*find_key(bar(), "channel-1"), state);
  fs::path first = export_clip();
  EXPECT_EQ(first, clips_dir() / "rec-clip.mp4");
  std::string streams = probe(first);
  EXPECT_TRUE(streams.starts_with("video\naudio\n")) << streams;
  EXPECT_NEAR(std::stod(streams.substr(streams.rfind("\n", streams.size() - 2) + 1)), 3.0, 0.2);
  // The new clip opens on its own screen.
  EXPECT_EQ(state.screen, Screen::Clip);

  // Every track off: no sound; and the first clip stays as it was.
  state.go_back();
  ASSERT_EQ(state.screen, Screen::Review);
  std::string first_bytes = read_bytes(first);
  press(*find_key(bar(), "channel-0"), state);
  fs::path second = export_clip();
  EXPECT_EQ(second, clips_dir() / "rec-clip-2.mp4");
  streams = probe(second);
  EXPECT_TRUE(streams.starts_with("video\n")) << streams;
  EXPECT_EQ(streams.find("audio"), std::string::npos) << streams;
  EXPECT_EQ(read_bytes(first), first_bytes);
}

// A recording that lists fewer than two tracks has none to switch: its clip
// keeps the recording's sound.
TEST_F(ReviewExportTest, AClipKeepsTheSoundOfARecordingWithoutTracksToSwitch) {
  const std::vector<std::string> cases[] = {{"Game"}, {}};
  for (const std::vector<std::string>& listed : cases) {
    review(listed);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(state.review.tracks.empty());
    std::string streams = probe(export_clip());
    EXPECT_TRUE(streams.starts_with("video\naudio\n")) << listed.size() << ": " << streams;
    state.go_back();
  }
}

}  // namespace
}  // namespace morvex::app_testing
