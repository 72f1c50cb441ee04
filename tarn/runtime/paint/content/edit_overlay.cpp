/*
 * Decides which overlays an edit field shows and turns their boxes into flat display-list records.
 * The deciding functions read the edit buffer and work in byte offsets. The push functions know
 * nothing of the buffer or of the flags in FieldOverlays, so their caller has to test those first.
 * In between, the caller measures byte ranges into boxes in the text's units, which are scaled and
 * placed here.
 */
#include "tarn/runtime/paint/content/edit_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

constexpr Color kSpellingRed{1, 0, 0, 1};
// How far below the baseline each pixel column of a zigzag lies, by its
// step along the mark.
constexpr std::array<float, 6> kZigzag{0, 1, 2, 2, 1, 0};

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte: offset 1 inside a two-byte
// character gives 0. The end of the text is a valid result, and the loop does not read there.
uint64_t on_character(std::string_view text, uint64_t offset) {
  offset = std::min<uint64_t>(offset, text.size());
  while (offset > 0 && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    --offset;
  return offset;
}

Instance plain_record(const Vec4& rect, const Vec4& fill, const Vec4& clip, const UVec4& fade) {
  Instance r;
  r.rect = rect;
  r.fill = fill;
  r.params = Vec4{0, 0, 0, 1};
  r.clip = clip;
  r.fade = fade;
  return r;
}

}  // namespace

FieldSelection field_selection(const EditBuffer& buffer) {
  const uint64_t a = on_character(buffer.text, buffer.anchor);
  const uint64_t b = on_character(buffer.text, buffer.head);
  return {std::min(a, b), std::max(a, b)};
}

std::vector<CompositionClause> composition_clauses(const EditBuffer& buffer) {
  if (!buffer.composition || buffer.composition->text.empty()) return {};
  if (!buffer.composition->clauses.empty()) return buffer.composition->clauses;
  return {CompositionClause{0, buffer.composition->text.size(), 0}};
}

FieldOverlays field_overlays(const EditBuffer& buffer, bool has_placeholder, bool hidden,
                             bool caret_on, bool spell_check) {
  // A composition counts even while its text is empty: it suppresses the placeholder, the
  // selection and the spelling marks, and lets the caret show although anchor and head differ.
  const bool composing = buffer.composition.has_value();
  FieldOverlays out;
  out.placeholder = buffer.text.empty() && !composing && has_placeholder && !hidden;
  if (buffer.focused && !hidden) {
    const bool collapsed = field_selection(buffer).collapsed();
    out.underlines = composing;
    out.selection = !composing && !collapsed;
    out.caret = caret_on && (composing || collapsed);
  }
  out.spelling = spell_check && !buffer.secure && !composing && !hidden;
  return out;
}

std::vector<ByteSpan> marked_misspellings(std::span<const ByteSpan> misspelled,
                                          const EditBuffer& buffer) {
  std::vector<ByteSpan> marked;
  const uint64_t caret = buffer.head;
  for (const ByteSpan& range : misspelled) {
    // Both ends count as inside: for a range from 4 to 9, a caret at 4 or 9 leaves the word
    // unmarked, one at 10 does not.
    if (buffer.focused && range.start <= caret && caret <= range.end) continue;
    marked.push_back(range);
  }
  return marked;
}

void push_composition_underlines(DisplayList& list, std::span<const ClauseBox> boxes,
                                 const OverlayFrame& at, const Color& color,
                                 const PaintColors& colors) {
  const float d = at.device_scale;
  const float k = at.text.scale;
  const Vec4 fill = srgb_encode_color(color, colors.opacity, colors.srgb_encode);
  // The negated comparison also rejects a NaN alpha.
  if (!(fill.w > kVisibleAlpha)) return;
  for (const ClauseBox& box : boxes) {
    const float t = box.target ? 2.0f : 1.0f;
    float x0 = box.left * k + at.text.x;
    float x1 = box.right * k + at.text.x;
    // At device scale 2 a box 10 pixels wide shrinks to 6, which leaves a gap between neighbouring
    // clauses; one of 8 or less keeps its full width.
    if (x1 - x0 > 4 * d) {
      x0 += d;
      x1 -= d;
    }
    const float y = box.bottom * k + at.text.y - d * t;
    list.instances.push_back(plain_record({x0, y, x1 - x0, d * t}, fill, at.clip, at.fade));
  }
}

void push_spelling_marks(DisplayList& list, std::span<const MarkBox> boxes, const OverlayFrame& at,
                         const PaintColors& colors) {
  const float a = at.device_scale * at.text.scale;
  const float height = std::round(std::max(a, 1.0f));
  const Vec4 fill = srgb_encode_color(kSpellingRed, colors.opacity, colors.srgb_encode);
  for (const MarkBox& box : boxes) {
    const float x0 = std::round(box.left * at.text.scale + at.text.x);
    const float columns = std::round(box.right * at.text.scale + at.text.x) - x0;
    const float baseline = (box.baseline + at.device_scale) * at.text.scale + at.text.y;
    for (float i = 0; i < columns; ++i) {
      // One zigzag step lasts `a` pixels: at a = 2, columns 0 to 11 make one period and drop by 0,
      // 0, 2, 2, 4, 4, 4, 4, 2, 2, 0, 0. Counting from the box's own left edge starts the pattern
      // afresh in each box.
      const auto step = static_cast<size_t>(std::floor(i / a)) % kZigzag.size();
      const float y = std::round(a * kZigzag[step] + baseline);
      list.instances.push_back(plain_record({x0 + i, y, 1, height}, fill, at.clip, at.fade));
    }
  }
}

void push_caret(DisplayList& list, const Vec4& rect, const Color& color, const PaintColors& colors,
                const Vec4& clip, const UVec4& fade) {
  const Vec4 fill = srgb_encode_color(color, colors.opacity, colors.srgb_encode);
  if (!(fill.w > kVisibleAlpha)) return;
  list.instances.push_back(plain_record(rect, fill, clip, fade));
}

}  // namespace tarn
