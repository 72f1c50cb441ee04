#pragma once

// Clips made by Debian's ffmpeg from lavfi sources, in the test's folder.

#include <filesystem>
#include <string>

#include "testing/command_run.h"
#include "testing/temp_folder.h"

namespace tarn::fixtures {

// Runs ffmpeg quietly with `arguments`, writing `name` in `folder`.
inline std::filesystem::path make(const ::testing::TempFolder& folder, const std::string& name,
                                  const std::string& arguments) {
  const std::filesystem::path out = folder / name;
  const ::testing::CommandRun run =
      ::testing::run_command("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" +
                             out.string() + "' 2>&1");
  if (run.code != 0) throw std::runtime_error("ffmpeg failed: " + run.out);
  return out;
}

// 200 + 100 · ⌊t⌋ Hz: the tone names its second.
inline const std::string kSteppedTone =
    "-f lavfi -i \"aevalsrc='0.5*sin(2*PI*(200+100*floor(t))*t)':s=48000:d=10\"";

// Ten seconds at ten frames a second, each frame one flat grey two luma
// steps above the last, lossless, with the stepped tone.
inline std::filesystem::path stepped_clip(const ::testing::TempFolder& folder) {
  return make(folder, "stepped.mp4",
              "-f lavfi -i "
              "\"color=c=black:s=64x36:r=10:d=10,format=yuv420p,geq=lum='16+2*N':cb=128:cr=128\" " +
                  kSteppedTone +
                  " -c:v libx264 -qp 0 -pix_fmt yuv420p -c:a aac -b:a 128k -shortest");
}

// The stepped tone alone, as the review's track files are cut.
inline std::filesystem::path stepped_track(const ::testing::TempFolder& folder,
                                           const std::string& name = "stepped.m4a") {
  return make(folder, name, kSteppedTone + " -c:a aac -b:a 128k");
}

}  // namespace tarn::fixtures
