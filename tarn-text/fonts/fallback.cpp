/*
 * Classifies code points by fixed range tables and cuts a text into the byte ranges that need an
 * emoji or math font stack. The classifiers keep no state and also steer the font fallback scan,
 * while run_stack_ranges uses the math table together with the platform's emoji test. It walks the
 * text grapheme by grapheme and joins neighbouring ranges of the same sort; text outside the
 * returned ranges is neither.
 */
#include "tarn-text/fonts/fallback.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/graphemes.h"
#include "platform/textlayout/unicode.h"

namespace tarn {

namespace {

struct CodeRange {
  char32_t first, last;
};

// Both ends of a range are included, and the tables need no order because each entry may be tried.
bool in_ranges(char32_t c, std::span<const CodeRange> ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [c](CodeRange r) { return c >= r.first && c <= r.last; });
}

// Every emoji-presentation cluster and every math character holds a code
// point from U+2000 up, and only lead bytes from 0xE2 up start those.
bool may_hold_emoji_or_math(std::string_view text) {
  // Without the cast, a signed char would hold 0xE2 as -30 and never pass the test. Other text,
  // such as CJK, passes too and merely costs the full walk.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xE2; });
}

}  // namespace

bool is_cjk_code_point(char32_t c) {
  static constexpr CodeRange kRanges[] = {{0x1100, 0x11FF}, {0x2E80, 0x2FDF}, {0x2FF0, 0x303F},
                                          {0x3040, 0x31FF}, {0x3200, 0x4DBF}, {0x4E00, 0x9FFF},
                                          {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xF900, 0xFAFF},
                                          {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x3FFFF}};
  return in_ranges(c, kRanges);
}

bool is_math_code_point(char32_t c) {
  static constexpr CodeRange kRanges[] = {{0x1D400, 0x1D7FF}, {0x2102, 0x2102}, {0x210A, 0x2113},
                                          {0x2115, 0x2115},   {0x2119, 0x211D}, {0x2124, 0x2124},
                                          {0x2128, 0x2128},   {0x212C, 0x212D}, {0x212F, 0x2131},
                                          {0x2133, 0x2134},   {0x2145, 0x2149}};
  return in_ranges(c, kRanges);
}

bool never_sent_to_fallback(char32_t c) {
  static constexpr CodeRange kRanges[] = {{0x0000, 0x001F},   {0x007F, 0x009F}, {0x200B, 0x200F},
                                          {0x2028, 0x202E},   {0x2060, 0x206F}, {0xE000, 0xF8FF},
                                          {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF}, {0xE0000, 0xE0FFF},
                                          {0xF0000, 0x10FFFF}};
  return in_ranges(c, kRanges);
}

bool is_symbol_code_point(char32_t c) {
  static constexpr CodeRange kRanges[] = {
      {0x2100, 0x2BFF},   {0x2E00, 0x2E7F},   {0x1D000, 0x1D7FF},
      {0x1F000, 0x1F0FF}, {0x1F100, 0x1F1E5}, {0x1F650, 0x1F67F},
      {0x1F700, 0x1F8FF}, {0x1FA00, 0x1FA6F}, {0x1FB00, 0x1FBFF}};
  return in_ranges(c, kRanges);
}

std::vector<RunStackRange> run_stack_ranges(std::string_view text,
                                            std::span<const ByteSpan> monospace) {
  if (!may_hold_emoji_or_math(text)) return {};
  std::vector<uint32_t> starts = base::grapheme_starts(text);
  // The text's end closes the last grapheme, so starts[g + 1] is valid for each g in the loop.
  starts.push_back(static_cast<uint32_t>(text.size()));
  auto in_monospace = [&](uint32_t start, uint32_t end) {
    // Spans are half-open: one ending at 8 does not touch a range starting at 8.
    return std::any_of(monospace.begin(), monospace.end(),
                       [&](ByteSpan s) { return s.start < end && start < s.end; });
  };
  std::vector<RunStackRange> runs;
  auto add = [&](uint32_t start, uint32_t end, bool emoji) {
    // Bit 0 means emoji, otherwise math; bit 1 means monospace. Emoji inside a monospace span
    // gives 3.
    auto slot = static_cast<uint8_t>((emoji ? 1 : 0) | (in_monospace(start, end) ? 2 : 0));
    // Only the emoji bit must match to join, and the monospace bit spreads over the whole run:
    // math at 0-4 with slot 0 and at 4-8 with slot 2 become 0-8 with slot 2.
    if (!runs.empty() && runs.back().end == start && (runs.back().slot & 1) == (slot & 1)) {
      runs.back().end = end;
      runs.back().slot = static_cast<uint8_t>(runs.back().slot | (slot & 2));
      return;
    }
    runs.push_back({start, end, slot});
  };
  std::vector<char32_t> grapheme;
  std::vector<uint32_t> offsets;  // of the grapheme's characters, and its end
  for (size_t g = 0; g + 1 < starts.size(); ++g) {
    grapheme.clear();
    offsets.clear();
    for (uint32_t offset = starts[g]; offset < starts[g + 1];) {
      offsets.push_back(offset);
      grapheme.push_back(textlayout::next_code_point(text, offset));
    }
    offsets.push_back(starts[g + 1]);
    // An emoji grapheme is taken whole, so joiners and selectors stay with their base.
    if (textlayout::is_emoji_presentation(grapheme)) {
      add(starts[g], starts[g + 1], true);
      continue;
    }
    for (size_t i = 0; i < grapheme.size(); ++i) {
      // Math is picked per character, so a combining mark in the same grapheme stays outside the
      // range.
      if (is_math_code_point(grapheme[i])) add(offsets[i], offsets[i + 1], false);
    }
  }
  return runs;
}

}  // namespace tarn
