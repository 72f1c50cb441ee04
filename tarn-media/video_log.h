#pragma once

// The player's diagnostics on standard error, while TARN_VIDEO_LOG asks
// for them: "tarn video ", the microseconds since the first logged line
// right-aligned in 10 columns, " us: " and the message.

#include <cstdint>
#include <string_view>

namespace tarn {

enum class VideoLogLevel : std::uint8_t { Off = 0, Changes = 1, Frames = 2 };

// Read once per process: unset or "0" is off, "frames" adds the frame
// steps, anything else logs changes, failures and the first picture.
[[nodiscard]] VideoLogLevel video_log_level();
[[nodiscard]] VideoLogLevel parse_video_log_level(const char* value);

void video_log(std::string_view message);

}  // namespace tarn
