#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn-text/fonts/registration.h"

namespace tarn {

struct ScriptFallbackRow {
  std::string_view script;  // ISO 15924
  std::vector<std::pair<char32_t, char32_t>> ranges;
  // The letter the row's families are looked up with, whichever character
  // of the script a context meets first.
  char32_t letter;
};
// Hebr, Arab, Deva, Beng, Thai, in that order.
std::span<const ScriptFallbackRow> script_fallback_rows();

std::vector<uint64_t> fallback_candidates(const textlayout::FontCollection& collection,
                                          std::span<const uint64_t> ids, std::string_view primary,
                                          std::string_view secondary);
void add_fallback_candidates(FontState& fonts, const FontFileList& found, std::string_view primary,
                             std::string_view secondary, std::vector<uint64_t>& candidates);
void load_script_fallback(FontState& fonts, const ScriptFallbackRow& row,
                          const std::optional<std::string>& locale);
void apply_cjk_fallbacks(textlayout::FontCollection& collection,
                         std::span<const uint64_t> candidates);

// The language CJK look-ups carry: the first kana, hangul or bopomofo
// decides, else Han means "zh-CN"; a style language of the same primary
// language is kept.
std::optional<std::string> infer_cjk_language(std::string_view text,
                                              const std::optional<std::string>& style_language);

// Extended_Pictographic and either Emoji or unassigned.
bool is_emoji_pictographic(char32_t c);

}  // namespace tarn
