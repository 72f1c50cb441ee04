#pragma once

#include <cstdint>

namespace tarn {

// The colour-mode byte of the build running on this thread.
[[nodiscard]] std::uint8_t build_colour_mode();

// Sets the thread's colour-mode byte for the length of a build.
class BuildColourModeScope {
 public:
  explicit BuildColourModeScope(std::uint8_t mode);
  BuildColourModeScope(const BuildColourModeScope&) = delete;
  BuildColourModeScope& operator=(const BuildColourModeScope&) = delete;
  ~BuildColourModeScope();

 private:
  std::uint8_t previous_;
};

}  // namespace tarn
