#include "platform/textlayout/breaks.h"

#include <linebreak.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <wordbreak.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/textlayout/unicode.h"

namespace textlayout {

namespace {

std::atomic<WordBreakHook> word_break_hook{nullptr};

const char* dictionary_language(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
    case USCRIPT_THAI:
      return "th";
    case USCRIPT_LAO:
      return "lo";
    case USCRIPT_KHMER:
      return "km";
    case USCRIPT_MYANMAR:
      return "my";
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
      return "ja";
    default:
      return nullptr;
  }
}

bool continues_run(char32_t c) {
  if (c == 0x200C || c == 0x200D || c == 0x30FC) return true;
  int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
         category == U_COMBINING_SPACING_MARK;
}

// Feeds each dictionary-script run longer than one character to the hook;
// the boundaries it reports become break opportunities.
void add_word_boundaries(std::string_view text, std::vector<BreakAfter>& breaks,
                         WordBreakHook hook) {
  std::vector<uint32_t> found;
  uint32_t offset = 0;
  while (offset < text.size()) {
    uint32_t start = offset;
    const char* language = dictionary_language(next_code_point(text, offset));
    if (language == nullptr) continue;
    uint32_t chars = 1;
    while (offset < text.size()) {
      uint32_t next = offset;
      char32_t c = next_code_point(text, next);
      const char* other = dictionary_language(c);
      if (!(continues_run(c) || (other != nullptr && std::string_view(other) == language))) break;
      offset = next;
      ++chars;
    }
    if (chars < 2) continue;
    found.clear();
    hook(text.substr(start, offset - start), language, found);
    for (uint32_t at : word_breaks_inside(found, start, start, offset)) {
      if (breaks[at - 1] == BreakAfter::None) breaks[at - 1] = BreakAfter::Allowed;
    }
  }
}

}  // namespace

std::vector<uint32_t> word_breaks_inside(std::span<const uint32_t> breaks, uint32_t base,
                                         uint32_t lo, uint32_t hi) {
  std::vector<uint32_t> inside;
  for (uint32_t b : breaks) {
    uint64_t at = uint64_t{base} + b;
    if (lo < at && at < hi) inside.push_back(static_cast<uint32_t>(at));
  }
  return inside;
}

bool set_word_break_hook(WordBreakHook hook) {
  WordBreakHook expected = nullptr;
  return word_break_hook.compare_exchange_strong(expected, hook);
}

std::vector<uint32_t> word_boundaries(std::string_view text) {
  static std::once_flag init;
  std::call_once(init, [] { init_wordbreak(); });
  std::vector<uint32_t> boundaries;
  if (text.empty()) return boundaries;
  std::vector<char> raw(text.size());
  set_wordbreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(), nullptr,
                      raw.data());
  for (size_t i = 0; i < text.size(); ++i) {
    if (raw[i] == WORDBREAK_BREAK) boundaries.push_back(static_cast<uint32_t>(i + 1));
  }
  return boundaries;
}

std::vector<BreakAfter> line_break_opportunities(std::string_view text, std::string_view locale) {
  static std::once_flag init;
  std::call_once(init, [] { init_linebreak(); });
  std::vector<BreakAfter> breaks(text.size(), BreakAfter::None);
  if (text.empty()) return breaks;
  std::vector<char> raw(text.size());
  std::string language(locale);
  set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(),
                      language.empty() ? nullptr : language.c_str(), raw.data());
  for (size_t i = 0; i < text.size(); ++i) {
    if (raw[i] == LINEBREAK_MUSTBREAK) breaks[i] = BreakAfter::Mandatory;
    if (raw[i] == LINEBREAK_ALLOWBREAK) breaks[i] = BreakAfter::Allowed;
  }
  // The end of the text is no break opportunity of its own.
  breaks.back() = BreakAfter::None;
  if (WordBreakHook hook = word_break_hook.load(std::memory_order_acquire))
    add_word_boundaries(text, breaks, hook);
  return breaks;
}

}  // namespace textlayout
