#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tarn-text/style/text_style.h"

namespace tarn {

// The colours of a text's selection and decorations, as a text element
// carries them: the built-in set, or the element's own.
struct TextColors {
  static constexpr std::size_t kCodeBackground = 1;
  static constexpr std::size_t kQuoteBar = 3;

  uint8_t tag = 0;  // 0 or 1, kept as the element stored it
  uint32_t word = 0;
  std::array<SpanColor, 4> colors{SpanColor{0.146533f, 0.168290f, 0.207154f, 0.16f},
                                  SpanColor{0.108639f, 0.126546f, 0.158861f, 0.12f},
                                  SpanColor{0.044123f, 0.334699f, 0.922464f, 1.0f},
                                  SpanColor{0.163340f, 0.222419f, 0.315233f, 0.45f}};
};

}  // namespace tarn
