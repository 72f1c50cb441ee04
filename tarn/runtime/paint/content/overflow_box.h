#pragma once

#include <cstdint>

#include "tarn-core/instance.h"

namespace tarn {

struct PaintCx;

enum class TextOverflow : std::uint8_t { Fits = 0, Overflows = 1, NotText = 2 };

// The node's drawn rectangle (edges) with the left and right edges it had
// before a head-box reduction (its own edges when it has none).
struct OverflowQuery {
  Vec4 rect;
  float span_start = 0.0f;
  float span_end = 0.0f;
  float content_scale = 1.0f;
  Vec4 clip = kUnboundedClip;
};

struct OverflowBox {
  Vec4 clipped;  // `rect` cut by the clip
  Vec4 rect;     // the text's box, its end edge reaching the text's width
  TextOverflow state = TextOverflow::NotText;
  // How far an overflowing text runs past the box's end (device pixels),
  // and whether that end is the left one.
  float overrun = 0.0f;
  bool rtl = false;
};

// Where a single-layout live text is drawn and whether it runs past its
// box, for the fade of its trailing edge.
[[nodiscard]] OverflowBox text_overflow_box(const PaintCx& px, std::uint32_t node,
                                            const OverflowQuery& query);

}  // namespace tarn
