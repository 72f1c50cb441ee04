/*
 * Reads the log level from the environment once and writes timed lines to standard error.
 * video_log does not look at the level, so a caller has to test it first.
 */
#include "tarn-media/video_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarn {

VideoLogLevel parse_video_log_level(const char* value) {
  if (value == nullptr || std::string_view(value) == "0") return VideoLogLevel::Off;
  if (std::string_view(value) == "frames") return VideoLogLevel::Frames;
  return VideoLogLevel::Changes;
}

VideoLogLevel video_log_level() {
  static const VideoLogLevel level = parse_video_log_level(std::getenv("TARN_VIDEO_LOG"));
  return level;
}

void video_log(std::string_view message) {
  // Set by the first call, before the clock is read again, so the times count from that line.
  static const auto origin = std::chrono::steady_clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - origin)
                          .count();
  std::string line = "tarn video " + std::string(10, ' ') + " us: ";
  const std::string number = std::to_string(micros);
  // 11 is the length of "tarn video ": 1234 is written at index 17 and ends the column at 20.
  if (number.size() <= 10)
    line.replace(11 + 10 - number.size(), number.size(), number);
  else
    line = "tarn video " + number + " us: ";
  line.append(message);
  line.push_back('\n');
  std::fputs(line.c_str(), stderr);
}

}  // namespace tarn
