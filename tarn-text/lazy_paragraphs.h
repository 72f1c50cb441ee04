#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "tarn-text/context.h"

namespace tarn {

// 0 laid out, no height changed; 1 a height differs from its estimate;
// 2 nothing to do (no lazy part; the same list).
struct VisibleLayout {
  SharedParagraphs list;
  uint8_t state = 2;
};

inline constexpr std::chrono::nanoseconds kUnlimitedBudget = std::chrono::nanoseconds::max();
inline constexpr std::chrono::nanoseconds kFrameFillBudget = std::chrono::microseconds(1500);

// Where the time budget is read from; tests step it by hand.
using TextClock = std::chrono::steady_clock::time_point (*)();

// Shapes estimated paragraphs nearest first to the band [band_top,
// band_bottom], within the time budget (checked only after the first
// shaped paragraph) and the look-ahead distance, then re-tops the list.
VisibleLayout layout_visible(TextContext& context, const SharedParagraphs& list,
                             std::chrono::nanoseconds budget, float band_top, float band_bottom,
                             float look_ahead, TextClock now = std::chrono::steady_clock::now);

struct LinkRange {
  uint32_t start = 0;
  uint32_t end = 0;
};

// Lays out the paragraphs that hold links; the cell receives each newer list.
void layout_link_ranges(TextContext& context, SharedParagraphs& cell,
                        std::span<const LinkRange> links);

}  // namespace tarn
