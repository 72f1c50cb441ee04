/*
 * Builds the 64-bit keys that stand for a text and its layouts. Keys are chained: a style key
 * seeds the text key, the text key feeds a layout key, and truncation starts from a layout key.
 * Each stage mixes in what it adds, so a caller can keep an earlier key and reuse it. Two of the
 * functions return the earlier key unchanged when there is nothing to add.
 */
#include "tarn-text/fonts/keys.h"

#include <bit>
#include <cstring>

namespace tarn {

namespace {

uint64_t f32_word(float v) {
  return std::bit_cast<uint32_t>(v);
}

void write_blocks(base::KeyHasher& h, std::optional<std::span<const BlockStyle>> blocks) {
  // Absent blocks and an empty list write different words.
  h.write(blocks ? 1 : 0);
  if (!blocks) return;
  h.write(blocks->size());
  for (const BlockStyle& block : *blocks) {
    h.write(static_cast<uint64_t>(block.kind));
    // Level counts for list items alone; for other kinds a changed level leaves the key as it was.
    if (block.kind == BlockKind::BulletItem || block.kind == BlockKind::NumberedItem)
      h.write(block.level);
  }
}

uint64_t hash_text_with_style_key(std::string_view text, std::span<const TextSpan> spans,
                                  uint64_t style_key) {
  base::KeyHasher h(style_key);
  h.write_str(text);
  for (const TextSpan& span : spans) {
    // Spans that are not relevant() leave no trace, so adding one does not change the key.
    if (span.relevant()) hash_text_style(span, h);
  }
  return h.finish();
}

}  // namespace

void hash_text_style(const TextSpan& span, base::KeyHasher& h) {
  h.write(span.start);
  h.write(span.end);
  h.write(span.monospace ? 1 : 0);
  // A presence flag goes before the optional value, so an unset weight and a weight of 0 feed
  // different input.
  h.write(span.weight ? 1 : 0);
  if (span.weight) h.write_f32(*span.weight);
  h.write(span.font_size ? 1 : 0);
  if (span.font_size) h.write_f32(*span.font_size);
  h.write(span.italic ? 1 : 0);
  h.write(span.background ? 1 : 0);
  h.write(span.background ? 1 : 0);
  if (span.background) h.write_f32(span.background_padding);
  h.write(span.underline ? 1 : 0);
}

uint64_t hash_style_key(const TextStyle& style, float scale) {
  base::KeyHasher h;
  h.write_f32(style.font_size);
  h.write_f32(style.weight);
  h.write(static_cast<uint64_t>(style.family_kind));
  // The family string counts only for named families; a leftover string under another kind does
  // not split the key.
  if (style.family_kind == FamilyKind::Named) h.write_str(style.family);
  h.write_f32(style.line_height);
  h.write_f32(style.letter_spacing);
  h.write_f32(scale);
  h.write(0);
  h.write_str(style.variation_settings);
  h.write_str(style.feature_settings);
  h.write(static_cast<uint32_t>(style.optical_size_mode));
  // An optical size set in a mode other than Fixed is written as 0 and so has no effect.
  h.write(style.optical_size_mode == OpticalSizeMode::Fixed ? f32_word(style.optical_size) : 0);
  h.write(style.italic ? 1 : 0);
  return h.finish();
}

uint64_t hash_text_and_style(std::string_view text, std::span<const TextSpan> spans,
                             const TextStyle& style, float scale) {
  return hash_text_with_style_key(text, spans, hash_style_key(style, scale));
}

uint64_t hash_text_layout_key(std::string_view text, std::span<const TextSpan> spans,
                              const TextStyle& style, float scale, bool no_wrap,
                              std::span<const InlineItem> inline_items) {
  return hash_text_layout_key(text, spans, hash_style_key(style, scale), no_wrap, inline_items);
}

uint64_t hash_text_layout_key(std::string_view text, std::span<const TextSpan> spans,
                              uint64_t style_key, bool no_wrap,
                              std::span<const InlineItem> inline_items) {
  uint64_t base = hash_text_with_style_key(text, spans, style_key);
  // Wrapped text without inline items keeps the plain key, the same one hash_text_and_style gives.
  if (!no_wrap && inline_items.empty()) return base;
  base::KeyHasher h;
  h.write(base);
  h.write(no_wrap ? 1 : 0);
  for (const InlineItem& item : inline_items) {
    h.write(item.start);
    h.write(item.end);
    h.write(item.image ? 1 : 0);
    h.write(item.box ? 1 : 0);
    if (!item.box) continue;
    h.write(item.box->key & 0xFFFFFFFF);
    h.write(item.box->key >> 32);
    h.write(item.box->boxed ? 1 : 0);
    if (item.box->boxed) {
      h.write(3);
      uint8_t bytes[12];
      // The raw bytes of the values are hashed, so equality is by bit pattern.
      std::memcpy(bytes, item.box->values.data(), sizeof bytes);
      h.write_bytes(bytes);
    }
  }
  return h.finish();
}

uint64_t hash_layout_key(uint64_t text_key, std::optional<float> width, uint8_t alignment,
                         std::optional<std::span<const BlockStyle>> blocks) {
  // No width, alignment 0 and no blocks is the default layout, which shares the text's key. A
  // width of 0 still counts as a width and is mixed in.
  if (!width && alignment == 0 && !blocks) return text_key;
  base::KeyHasher h;
  h.write(text_key);
  h.write(width ? 1 : 0);
  if (width) h.write_f32(*width);
  h.write(alignment);
  write_blocks(h, blocks);
  return h.finish();
}

uint64_t hash_layout_cache_key(uint64_t text_key, uint8_t b, uint64_t c, float width,
                               uint8_t alignment,
                               std::optional<std::span<const BlockStyle>> blocks) {
  // Unlike hash_layout_key this has no shortcut, so alignment 0 and absent blocks are still mixed
  // in.
  base::KeyHasher h;
  h.write(text_key);
  h.write(b);
  h.write(c);
  h.write_f32(width);
  h.write(alignment);
  write_blocks(h, blocks);
  return h.finish();
}

uint64_t hash_truncation_key(uint64_t layout_key, uint8_t kind, uint64_t limit, float width,
                             uint8_t wrap_mode, std::string_view features) {
  base::KeyHasher h;
  h.write(layout_key);
  h.write(kind);
  h.write(limit);
  h.write_f32(width);
  h.write(wrap_mode);
  h.write_str(features);
  return h.finish();
}

}  // namespace tarn
