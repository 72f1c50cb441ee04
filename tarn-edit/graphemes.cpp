#include "tarn-edit/graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

#include "base/fatal.h"
#include "base/utf8.h"

namespace tarn {

namespace {

struct BreakIteratorClose {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

struct TextClose {
  void operator()(UText* t) const { utext_close(t); }
};

// One character iterator per thread: opening one costs more than a step.
UBreakIterator* character_iterator() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorClose> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* made = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) base::fatal("no grapheme break iterator");
    return std::unique_ptr<UBreakIterator, BreakIteratorClose>(made);
  }();
  return it.get();
}

// The iterator over the whole text, read as UTF-8 in place so that its
// offsets are the buffer's byte offsets.
template <class Step>
std::uint64_t boundary(std::string_view text, std::uint64_t p, const Step& step) {
  if (!base::is_utf8_boundary(text, p) || p > text.size())
    base::fatal("grapheme step inside a character");
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, TextClose> ut(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  UBreakIterator* it = character_iterator();
  ubrk_setUText(it, ut.get(), &status);
  if (U_FAILURE(status)) base::fatal("grapheme segmentation failed");
  const int32_t at = step(it, static_cast<int32_t>(p));
  // The iterator keeps no pointer to a text its caller may free.
  static const UChar kNothing[1] = {0};
  UErrorCode reset = U_ZERO_ERROR;
  ubrk_setText(it, kNothing, 0, &reset);
  if (at == UBRK_DONE) base::fatal("grapheme segmentation failed");
  return static_cast<std::uint64_t>(at);
}

// Between two ASCII characters UAX #29 breaks everywhere but inside CR LF:
// no ASCII character is Extend, ZWJ, SpacingMark, Prepend, a regional
// indicator or pictographic, so the rules that join (GB9-GB13) never see
// one, and an ASCII byte is always a whole character, valid text or not.
// A boundary between `text[at - 1]` and `text[at]` is then known without
// the iterator; 0 and the end are boundaries by GB1 and GB2.
bool ascii_boundary_at(std::string_view text, std::uint64_t at) {
  if (at == 0 || at == text.size()) return true;
  const auto before = static_cast<unsigned char>(text[at - 1]);
  const auto after = static_cast<unsigned char>(text[at]);
  return before < 0x80 && after < 0x80 && !(before == '\r' && after == '\n');
}

bool whole_cluster_character(char32_t c) {
  return c == 0x20E3 || c == 0xFE0F || (c >= 0x1F1E6 && c <= 0x1F1FF) ||
         (c >= 0xE0020 && c <= 0xE007F) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

}  // namespace

std::uint64_t next_grapheme_boundary(std::string_view text, std::uint64_t p) {
  if (p == text.size()) return p;
  if (p < text.size() && static_cast<unsigned char>(text[p]) < 0x80 &&
      ascii_boundary_at(text, p + 1))
    return p + 1;
  return boundary(text, p, [](UBreakIterator* it, int32_t at) { return ubrk_following(it, at); });
}

std::uint64_t prev_grapheme_boundary(std::string_view text, std::uint64_t p) {
  if (p == 0) return 0;
  if (p <= text.size() && static_cast<unsigned char>(text[p - 1]) < 0x80 &&
      base::is_utf8_boundary(text, p) && ascii_boundary_at(text, p - 1))
    return p - 1;
  return boundary(text, p, [](UBreakIterator* it, int32_t at) { return ubrk_preceding(it, at); });
}

bool is_extended_pictographic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

std::uint64_t backspace_start(std::string_view text, std::uint64_t c) {
  const std::uint64_t g = prev_grapheme_boundary(text, c);
  const std::string_view cluster = text.substr(g, c - g);
  bool joiner = false;
  bool pictographic = false;
  for (std::size_t i = 0; i < cluster.size();) {
    const base::Utf8Char ch = base::decode_utf8(cluster, i);
    if (whole_cluster_character(ch.code_point)) return g;
    joiner = joiner || ch.code_point == 0x200D;
    pictographic = pictographic || is_extended_pictographic(ch.code_point);
    i += ch.length;
  }
  if ((joiner && pictographic) || cluster == "\r\n") return g;
  if (c == 0) return 0;
  std::uint64_t start = c - 1;
  while (start > 0 && !base::is_utf8_boundary(text, start))
    --start;
  return start;
}

}  // namespace tarn
