#pragma once

// A developer check of frames drawn through their damage: with
// TARN_LOOP_CHECK=2 each such frame is also drawn whole, and the two
// pictures are compared on the CPU. Any difference makes the process end
// with status 3.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarn {

struct LoopCheckBox {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  bool operator==(const LoopCheckBox&) const = default;
};

struct LoopFrameComparison {
  std::uint64_t differ = 0;
  // Pixels with a channel off by 3 or more, and their bounding box.
  std::uint64_t big = 0;
  std::optional<LoopCheckBox> box;
  bool operator==(const LoopFrameComparison&) const = default;
};

// Compares the first width x 4 bytes of each of `height` rows `pitch`
// bytes apart.
[[nodiscard]] LoopFrameComparison compare_loop_frames(std::span<const std::byte> kept,
                                                      std::span<const std::byte> whole,
                                                      std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t pitch);

// The line for a frame that differed, with the frame's rectangles as
// (x, y, width, height).
[[nodiscard]] std::string loop_check_line(const LoopFrameComparison& comparison,
                                          std::span<const std::array<std::uint32_t, 4>> rects);

// The summary every 240 compared frames, and `at_end` when a check ends.
[[nodiscard]] std::string loop_check_summary(std::uint64_t compared, std::uint64_t differing,
                                             bool at_end);

// Rows of a copy of the frame: width x 4 bytes rounded up to 256.
[[nodiscard]] constexpr std::uint32_t loop_check_pitch(std::uint32_t width) {
  return (width * 4 + 255) / 256 * 256;
}

// The switch's reading of a value: exactly "2" ("1" is the paint code's
// own check).
[[nodiscard]] bool loop_check_switch(const char* value);
// TARN_LOOP_CHECK is exactly "2"; read once.
[[nodiscard]] bool loop_pixel_check_on();
// A compared frame differed; the flag is never cleared.
void note_loop_check_mismatch();
// The switch is on and some compared frame differed.
[[nodiscard]] bool loop_pixel_check_failed();

}  // namespace tarn
