#pragma once

// The stepped recording the video tests watch: ten seconds whose frame n is
// one flat grey of luma 16 + 2n, a first track whose tone names the second
// (200 + 100 · ⌊t⌋ Hz) and a steady 3 kHz "Mic", so a grab of the stage
// names the frame shown and the sink names the second heard.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/tests/morvex_journey_pixels.h"
#include "testing/command_run.h"

namespace morvex::app_testing {

// Writes data/recordings/rec.mp4 below the recorder's home, its timeline,
// and the track files cut once, so neither the window nor the in-process
// copy cuts over the other's.
inline void write_stepped_recording(const std::filesystem::path& recorder_home) {
  const std::filesystem::path recordings = recorder_home / "data/recordings";
  const std::filesystem::path video = recordings / "rec.mp4";
  std::filesystem::create_directories(recordings / "timelines");
  const ::testing::CommandRun made = ::testing::run_command(
      "ffmpeg -nostdin -v error -f lavfi "
      "-i \"color=c=black:s=64x36:r=10:d=10,format=yuv420p,geq=lum='16+2*N':cb=128:cr=128\" "
      "-f lavfi -i \"aevalsrc='0.4*sin(2*PI*(200+100*floor(t))*t)':s=48000:d=10\" "
      "-f lavfi -i sine=frequency=3000:sample_rate=48000:duration=10 "
      "-map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -qp 0 -c:a aac -b:a 128k '" +
      video.string() + "' 2>&1");
  ASSERT_EQ(made.code, 0) << made.out;
  const std::filesystem::path cache = recorder_home / "data/audio-cache/rec.mp4";
  std::filesystem::create_directories(cache);
  for (int track = 0; track < 2; ++track) {
    const ::testing::CommandRun cut = ::testing::run_command(
        "ffmpeg -nostdin -v error -i '" + video.string() + "' -map 0:a:" + std::to_string(track) +
        " -vn -c:a copy '" + (cache / ("track-" + std::to_string(track) + ".m4a")).string() +
        "' 2>&1");
    ASSERT_EQ(cut.code, 0) << cut.out;
  }
  std::ofstream(recordings / "timelines/rec.json")
      << R"({"recording_id": "rec", "start_time": "2026-11-22T20:31:08Z", )"
         R"("end_time": "2026-11-22T20:31:18Z", "duration_secs": 10, )"
         R"("video_file": "rec.mp4", "audio_tracks": ["Game", "Mic"]})";
}

// The stepped frame a plain target shows as `shown` ((luma - 16) / 219 of
// full scale), or none where the pixel is not a grey.
inline std::optional<int> stepped_frame(const Rgb& shown) {
  if (!near(shown, {shown[0], shown[0], shown[0]}, 2)) return std::nullopt;
  return static_cast<int>(std::lround(shown[0] * 219.0 / 255.0 / 2.0));
}

// The root mean square of `samples`.
inline double loudness_of(std::span<const float> samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (float x : samples)
    sum += double{x} * x;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace morvex::app_testing
