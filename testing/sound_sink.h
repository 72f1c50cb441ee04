#pragma once

// Sound sinks of a test's own. A private PulseAudio daemon (no default
// script, a null sink kept as the default by module-always-sink, its
// socket in the test's folder) paces a stream as a real device does, and
// parec records its monitor; a file sink takes what ALSA's file plug-in
// writes. The .asoundrc text routes ALSA's "default" to either; the `!`
// overrides whatever default a desktop defines.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testing {

inline constexpr std::uint32_t kSinkRate = 48000;

class PulseSink {
 public:
  // Starts the daemon in `folder` and waits at most 10 s for its socket;
  // a daemon that does not start fails the test.
  explicit PulseSink(const std::filesystem::path& folder);
  PulseSink(const PulseSink&) = delete;
  PulseSink& operator=(const PulseSink&) = delete;
  ~PulseSink();

  // ALSA's default through the daemon.
  [[nodiscard]] std::string asoundrc() const;
  [[nodiscard]] const std::string& server() const { return server_; }

  // Records the sink's monitor, mono float at 48 kHz, from now on.
  void start_recording();
  void stop_recording();
  // What the recording holds so far.
  [[nodiscard]] std::vector<float> recorded() const;

 private:
  std::filesystem::path folder_;
  std::string server_;
  pid_t daemon_ = -1;
  pid_t recorder_ = -1;
  std::filesystem::path recording_;
};

// ALSA's default as a file sink writing raw float frames to `path`,
// consuming at once (no pacing of its own).
[[nodiscard]] std::string file_sink_asoundrc(const std::filesystem::path& path);
// ALSA's default naming a card that does not exist.
[[nodiscard]] std::string missing_device_asoundrc();

// The amplitude of `hertz` in `samples` by the Goertzel filter: 1 for a
// full-scale sine filling the window.
[[nodiscard]] double tone_amplitude(std::span<const float> samples, double rate, double hertz);

// The tone of the stepped clip (200 + 100 · ⌊t⌋ Hz) heard in `samples`:
// the second it names, when one of the ten stands out.
[[nodiscard]] std::optional<int> stepped_second(std::span<const float> samples, double rate);

}  // namespace testing
