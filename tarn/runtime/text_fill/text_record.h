#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "tarn-text/context.h"
#include "tarn-text/layout/shaped_text.h"
#include "tarn/runtime/text_fill/text_fill.h"

namespace tarn {

// The text system and what the runtime caches of it: shaped texts and
// whether shaping long texts' paragraphs left results to paint.
struct TextRecord {
  std::unique_ptr<TextContext> text;
  std::unordered_map<std::uint64_t, SharedShapedText> text_caches[2];
  std::uint64_t text_cache_counter = 0;
  // The time frames shape long texts' paragraphs within their budget by;
  // tests step it.
  TextClock clock = std::chrono::steady_clock::now;
  bool text_redraw = false;
  // Set by a font-families request until the font check takes it over.
  bool font_settings_changed = false;
};

}  // namespace tarn
