#pragma once

// Scroll reuse: a frame whose content moved vertically by whole pixels
// since the previous CPU frame is found from the records alone; the bins
// whose new content is the old content moved are copied inside the frame
// buffer instead of painted.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/render/cpu_boot/bin.h"
#include "tarn/render/cpu_boot/frame.h"
#include "tarn/render/cpu_boot/pool.h"

namespace tarn {

struct ScrollPlan {
  int32_t dy = 0;             // negative when the content moved up
  PixelRect rect;             // the scrolled area, pixels inside the clip before and after
  std::vector<uint8_t> blit;  // per bin: 1 when the copy fills it
};

// One frame's records with their binned layout.
struct LaidOutFrame {
  std::span<const Instance> instances;
  const BinLayout& layout;
};

struct ScrollVote {
  int32_t offset = 0;
  Vec4 clip;
  uint32_t count = 0;
};

// The offset most keyed records moved by, with their clip; none without a
// clear majority of at least 8.
[[nodiscard]] std::optional<ScrollVote> detect_scroll(std::span<const Instance> previous,
                                                      std::span<const Instance> current,
                                                      uint32_t height);

// The columns and rows inside `clip` both before and after moving by dy.
[[nodiscard]] PixelRect scroll_rect(const Vec4& clip, int32_t dy, uint32_t width, uint32_t height);

// Per bin of `current`, whether its pixels are the previous frame's moved
// by dy.
[[nodiscard]] std::vector<uint8_t> scroll_blit_flags(const LaidOutFrame& current,
                                                     const LaidOutFrame& previous, int32_t dy,
                                                     uint32_t width, uint32_t height,
                                                     ClipStops stops, PaintPool& pool);

// Copies the flagged bins from the rows dy away, in an order that never
// reads a row already overwritten.
// Offsets of 64 rows or more are copied on the pool in bands of |dy| rows
// when `extra` threads may help.
void copy_scrolled_bins(const FrameTarget& target, const ScrollPlan& plan, uint32_t across,
                        PaintPool& pool, uint32_t extra);

// Whether a clip lets every pixel of the rows with centres a..b through.
[[nodiscard]] bool clip_opaque_rows(const ClipRecord& clip, float a, float b);

}  // namespace tarn
