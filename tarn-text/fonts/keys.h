#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/key_hasher.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// Feeds one span's layout-relevant fields (never its colours).
void hash_text_style(const TextSpan& span, base::KeyHasher& hasher);

// What a text's key takes from its style and scale, the same for every
// text set in that style: a view sets most of its texts in a few styles,
// whose part a caller may keep rather than hash again for each text.
uint64_t hash_style_key(const TextStyle& style, float scale);
uint64_t hash_text_and_style(std::string_view text, std::span<const TextSpan> spans,
                             const TextStyle& style, float scale);
uint64_t hash_text_layout_key(std::string_view text, std::span<const TextSpan> spans,
                              const TextStyle& style, float scale, bool no_wrap,
                              std::span<const InlineItem> inline_items);
uint64_t hash_text_layout_key(std::string_view text, std::span<const TextSpan> spans,
                              uint64_t style_key, bool no_wrap,
                              std::span<const InlineItem> inline_items);
// Blocks: absent when every entry is a PlainBlock.
uint64_t hash_layout_key(uint64_t text_key, std::optional<float> width, uint8_t alignment,
                         std::optional<std::span<const BlockStyle>> blocks);
uint64_t hash_layout_cache_key(uint64_t text_key, uint8_t b, uint64_t c, float width,
                               uint8_t alignment,
                               std::optional<std::span<const BlockStyle>> blocks);

// The key of one elision of a text: its layout key, the kind (0 one line,
// 1 a line clamp), the ellipsis position or the line limit, the width in
// device pixels, the wrap mode and the font feature settings.
uint64_t hash_truncation_key(uint64_t layout_key, uint8_t kind, uint64_t limit, float width,
                             uint8_t wrap_mode, std::string_view features);

inline constexpr uint64_t kLeftToRightSalt = 0xbb67ae8584caa73b;
inline constexpr uint64_t kRightToLeftSalt = 0x6a09e667f3bcc909;
inline constexpr uint64_t kMeasureSalt = 0x3c6ef372fe94f82b;
inline constexpr uint64_t kPrettySalt = 0x7072657474790001;

}  // namespace tarn
