/*
 * Compares two CPU copies of a frame pixel by pixel, and turns the counts into log text. The
 * environment switch and a process-wide mismatch flag together decide whether the check has
 * failed.
 */
#include "tarn/render/loop_pixel_check.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace tarn {

namespace {

std::atomic<bool> mismatch{false};

}  // namespace

bool loop_check_switch(const char* value) {
  // The null test comes first because building a string_view from a null pointer is undefined.
  return value != nullptr && std::string_view(value) == "2";
}

bool loop_pixel_check_on() {
  // The static is set on the first call, so later changes to the environment have no effect.
  static const bool on = loop_check_switch(std::getenv("TARN_LOOP_CHECK"));
  return on;
}

LoopFrameComparison compare_loop_frames(std::span<const std::byte> kept,
                                        std::span<const std::byte> whole, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t pitch) {
  LoopFrameComparison result;
  // Starts inverted so that the first large difference sets all four edges: pixel (5, 7) gives 5,
  // 7, 6, 8, with the far edges exclusive.
  LoopCheckBox box{std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max(),
               0, 0};
  const std::size_t row_bytes = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t at = std::size_t{y} * pitch;
    // Comparison ends at the first row that does not fit whole in both buffers. The last row needs
    // only its pixels, not the full pitch.
    if (at + row_bytes > kept.size() || at + row_bytes > whole.size()) break;
    if (std::memcmp(kept.data() + at, whole.data() + at, row_bytes) == 0) continue;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::byte* a = kept.data() + at + std::size_t{x} * 4;
      const std::byte* b = whole.data() + at + std::size_t{x} * 4;
      if (std::memcmp(a, b, 4) == 0) continue;
      ++result.differ;
      bool big = false;
      // Channels are widened to int first, so the subtraction can go negative before abs.
      for (int c = 0; c < 4; ++c)
        big = big || std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])) >= 3;
      if (!big) continue;
      ++result.big;
      box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1),
             std::max(box.y1, y + 1)};
    }
  }
  // Small differences alone leave the box empty even though differ is above zero.
  if (result.big > 0) result.box = box;
  return result;
}

std::string loop_check_line(const LoopFrameComparison& comparison,
                            std::span<const std::array<std::uint32_t, 4>> rects) {
  std::string line = fmt::format(
      "tarn: loop pixel check: {} pixels differ from the whole frame, {} by more than 2/255",
      comparison.differ, comparison.big);
  if (comparison.box) {
    line += fmt::format(" within [{}, {}, {}, {}]", comparison.box->x0, comparison.box->y0,
                        comparison.box->x1, comparison.box->y1);
  }
  line += "; the frame's rectangles [";
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (i > 0) line += ", ";
    line += fmt::format("[{}, {}, {}, {}]", rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
  }
  line += "]\n";
  return line;
}

std::string loop_check_summary(std::uint64_t compared, std::uint64_t differing, bool at_end) {
  return fmt::format(
      "tarn: loop pixel check: {} loop-only frames compared with whole frames, {} differ{}\n",
      compared, differing, at_end ? " (at the end)" : "");
}

void note_loop_check_mismatch() {
  mismatch.store(true);
}

bool loop_pixel_check_failed() {
  // With the switch off this is false even after a noted mismatch.
  return loop_pixel_check_on() && mismatch.load();
}

}  // namespace tarn
