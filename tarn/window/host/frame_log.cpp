/*
 * Picks one word for why the host lays out a frame and appends it, with a running number, to the
 * log file the environment names. Causes are tried in a fixed order, so a frame that is both
 * exposed and due for a timer is logged as "exposed".
 */
#include "tarn/window/host/frame_log.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tarn/env_settings.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

std::string_view frame_reason(const Runtime& runtime, const FrameAsk& ask) {
  if (ask.whole) return "whole";
  if (ask.exposed) return "exposed";
  if (runtime.host_needs_frame()) return "work";
  if (const std::optional<std::string_view> live = runtime.live_reason()) return *live;
  if (runtime.motion.animating != 0) return "motion";
  if (runtime.frame_state.settle_deadline) return "settle";
  if (const std::optional<Instant> due = runtime.next_deadline(); due && *due <= ask.now) {
    return "timer";
  }
  if (ask.timer_asked) return "timer turn";
  if (ask.asked) return "asked";
  if (ask.first_frame) return "first frame";
  return "none";
}

void log_host_frame(const Runtime& runtime, const FrameAsk& ask) {
  const std::optional<std::string>& path = env::frame_log_path();
  if (!path) return;
  // Shared by the whole process and counted only while a path is set, so the first line is 1; a
  // frame whose file fails to open still uses up its number.
  static std::atomic<std::uint64_t> frames{0};
  const std::string line = fmt::format("frame {} {}\n", ++frames, frame_reason(runtime, ask));
  std::FILE* file = std::fopen(path->c_str(), "a");
  if (file == nullptr) return;
  (void)std::fputs(line.c_str(), file);
  (void)std::fclose(file);
}

}  // namespace tarn
