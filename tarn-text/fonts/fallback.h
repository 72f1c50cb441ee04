#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/textlayout/style.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// What font fallback has looked for already, kept for the context's life.
struct FallbackState {
  uint64_t requested_scripts = 0;  // bit i: row i of the script fallback table
  std::unordered_set<uint32_t> handled_code_points;
  std::vector<std::optional<std::string>> fallback_locales;
  std::vector<std::string_view> fallback_families;  // interned names, emoji families last
  std::optional<std::string_view> emoji_family;
  std::optional<std::vector<std::string>> math_families;
  std::optional<std::vector<std::string>> rtl_mono_families;
  bool symbols_loaded = false;
};

bool is_math_code_point(char32_t c);
bool is_cjk_code_point(char32_t c);
bool never_sent_to_fallback(char32_t c);
bool is_symbol_code_point(char32_t c);

// A run of emoji graphemes or math characters with the slot of its stack:
// bit 0 set for emoji (clear for math), bit 1 set inside monospace text.
struct RunStackRange {
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t slot = 0;
  bool operator==(const RunStackRange&) const = default;
};
// Emoji and math runs of a text that is not pure ASCII, walking its
// extended grapheme clusters.
std::vector<RunStackRange> run_stack_ranges(std::string_view text,
                                            std::span<const ByteSpan> monospace);

}  // namespace tarn
