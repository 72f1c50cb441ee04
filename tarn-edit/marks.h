#pragma once

// Inline style spans over a buffer's text and how they follow edits.

#include <cstdint>
#include <string>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

// An inline style; the number is the kind's bit in a buffer's allowed
// styles.
enum class StyleKind : std::uint32_t {
  Bold = 0,
  Italic = 1,
  Underline = 2,
  Strikethrough = 3,
  Code = 4,
  Link = 5,  // with its target
  Pill = 6,  // an atomic token, with its value
};

inline constexpr std::uint32_t kStyleKindCount = 7;

// A style kind with its text (a link's target, a pill's value; empty for
// the other kinds). Two are equal when kind and text are.
struct StyleMark {
  StyleKind kind = StyleKind::Bold;
  std::string text;

  friend bool operator==(const StyleMark&, const StyleMark&) = default;
};

// A style over the half-open byte range [start, end) of a buffer's text.
struct EditSpan {
  StyleKind kind = StyleKind::Bold;
  std::string text;
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  [[nodiscard]] StyleMark mark() const { return {kind, text}; }
  friend bool operator==(const EditSpan&, const EditSpan&) = default;
};

// The styles the next inserted text receives, valid only while the
// selection is the one they were set at.
struct TypingStyles {
  std::vector<StyleMark> kinds;
  std::uint64_t anchor = 0;
  std::uint64_t head = 0;
};

// Block styles compare their level only where it means something: in lists.
[[nodiscard]] bool same_block(const BlockStyle& a, const BlockStyle& b);
[[nodiscard]] bool same_blocks(const std::vector<BlockStyle>& a, const std::vector<BlockStyle>& b);

// The kinds of the spans with start <= offset < end, in list order.
[[nodiscard]] std::vector<StyleMark> styles_covering(const std::vector<EditSpan>& spans,
                                                     std::uint64_t offset);

// Carries spans through replacing [rs, re) by `inserted`, and gives the
// inserted text the inherited kinds (pills excepted).
[[nodiscard]] std::vector<EditSpan> shift_styles(const std::vector<EditSpan>& spans,
                                                 std::uint64_t rs, std::uint64_t re,
                                                 std::string_view inserted,
                                                 const std::vector<StyleMark>& inherited);

}  // namespace tarn
