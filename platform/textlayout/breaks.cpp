#include "platform/textlayout/breaks.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <atomic>
#include <string>
#include <unordered_map>

#include "base/utf8.h"
#include "platform/textlayout/icu_handles.h"
#include "platform/textlayout/unicode.h"

namespace textlayout {

namespace {

std::atomic<WordBreakHook> word_break_hook{nullptr};

// Thai (U+0E00) is the first of the dictionary scripts; no character
// before it is handed to a dictionary.
constexpr char32_t kFirstDictionaryCharacter = 0x0E00;

const char* dictionary_language(char32_t c) {
  if (c < kFirstDictionaryCharacter) return nullptr;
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
  return c == 0x200C || c == 0x200D || c == 0x30FC || is_mark(c);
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
    if (!hook(text.substr(start, offset - start), language, found)) continue;
    for (uint32_t at : word_breaks_inside(found, start, start, offset)) {
      if (breaks[at - 1] == BreakAfter::None) breaks[at - 1] = BreakAfter::Allowed;
    }
  }
}

// The segmentation that runs before the dictionaries are warm: characters
// ICU would hand to a dictionary are replaced, unit for unit in UTF-16 and
// byte length for byte length in UTF-8, by stand-ins of the class the rules
// give them without one. For line breaks that is
// UAX #14 LB1 (SA becomes CM when a mark, else AL); for words every Kana and
// Kanji character, Thai, Lao, Khmer or Myanmar letter stands alone, as UAX
// #29 without a dictionary segments them, and Hangul syllables and Katakana
// keep together as letters.
enum class Segmenter : uint8_t { Line, Word };

bool handed_to_dictionary(UChar32 c, Segmenter segmenter) {
  if (static_cast<char32_t>(c) < kFirstDictionaryCharacter) return false;
  if (u_getIntPropertyValue(c, UCHAR_LINE_BREAK) == U_LB_COMPLEX_CONTEXT) return true;
  if (segmenter == Segmenter::Line) return false;
  if (c >= 0xAC00 && c <= 0xD7A3) return true;
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(c, &status);
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
         u_getIntPropertyValue(c, UCHAR_WORD_BREAK) == U_WB_KATAKANA;
}

char16_t word_stand_in(UChar32 c) {
  if (is_mark(static_cast<char32_t>(c))) return u'\u0300';
  bool letter =
      (c >= 0xAC00 && c <= 0xD7A3) || u_getIntPropertyValue(c, UCHAR_WORD_BREAK) == U_WB_KATAKANA;
  return letter ? u'a' : u'\u00A7';
}

void hide_word_dictionary_characters(std::u16string& units) {
  for (size_t i = 0; i < units.size();) {
    size_t start = i;
    UChar32 c = 0;
    U16_NEXT(units.data(), i, units.size(), c);
    if (!handed_to_dictionary(c, Segmenter::Word)) continue;
    units[start] = word_stand_in(c);
    // The second unit of a pair becomes a mark that stays with the first.
    if (i - start == 2) units[start + 1] = u'\u0300';
  }
}

// The line segmenter's stand-ins in UTF-8, of the replaced character's own
// length so that byte offsets hold: a letter (AL) or a mark (CM), by the
// length of a character from U+0E00 up (three or four bytes).
std::string_view line_stand_in_utf8(char32_t c, uint32_t length) {
  bool mark = is_mark(c);
  if (length == 3) return mark ? "\u1DC0" : "\u1E00";
  return mark ? "\U000E0100" : "\U00010000";
}

// The text with every character ICU would hand to a line dictionary
// replaced by its stand-in; the text itself when it has none, as most do.
std::string_view hide_line_dictionary_characters(std::string_view text, std::string& copy) {
  bool copied = false;
  for (uint32_t offset = 0; offset < text.size();) {
    // Lead bytes under 0xE0 begin characters below U+0800.
    if (static_cast<unsigned char>(text[offset]) < 0xE0) {
      ++offset;
      continue;
    }
    uint32_t start = offset;
    UChar32 c = 0;
    // ICU's own reading: an ill-formed sequence reads as a negative value
    // and is passed by its maximal subpart, as ICU's iterator passes it.
    U8_NEXT(text.data(), offset, text.size(), c);
    if (c < 0 || !handed_to_dictionary(c, Segmenter::Line)) continue;
    if (!copied) copy.assign(text);
    copied = true;
    std::string_view stand_in = line_stand_in_utf8(static_cast<char32_t>(c), offset - start);
    copy.replace(start, stand_in.size(), stand_in);
  }
  return copied ? std::string_view(copy) : text;
}

// One iterator per thread and locale, kept between texts.
BreakIterator* iterator(UBreakIteratorType type, const std::string& locale) {
  thread_local std::unordered_map<std::string, std::unique_ptr<BreakIterator>> iterators[2];
  auto& kept = iterators[type == UBRK_LINE ? 0 : 1];
  auto it = kept.find(locale);
  if (it != kept.end()) return it->second.get();
  // Locales come from styles; a thread that sees unusually many starts over.
  if (kept.size() >= 16) kept.clear();
  return kept.emplace(locale, BreakIterator::open(type, locale.c_str())).first->second.get();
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

std::vector<uint32_t> uax29_word_boundaries(std::string_view text) {
  std::vector<uint32_t> boundaries;
  if (text.empty()) return boundaries;
  base::Utf16Text utf16 = base::utf16_with_offsets(text);
  hide_word_dictionary_characters(utf16.units);
  BreakIterator* words = iterator(UBRK_WORD, "");
  bool segmented = words != nullptr && words->for_each_boundary(utf16.units, [&](int32_t at, int) {
    boundaries.push_back(utf16.byte_of_unit[at]);
  });
  // Without ICU every character is a word of its own.
  if (!segmented) {
    for (uint32_t offset = 0; offset < text.size();) {
      next_code_point(text, offset);
      boundaries.push_back(offset);
    }
  }
  return boundaries;
}

std::vector<BreakAfter> line_break_opportunities(std::string_view text, std::string_view locale) {
  std::vector<BreakAfter> breaks(text.size(), BreakAfter::None);
  if (text.empty()) return breaks;
  thread_local std::string hidden;
  std::string_view segmented = hide_line_dictionary_characters(text, hidden);
  // UAX #14 with the strict rules of CSS Text 3 line-break: strict.
  std::string strict(locale);
  strict += strict.find('@') == std::string::npos ? "@lb=strict" : ";lb=strict";
  BreakIterator* lines = iterator(UBRK_LINE, strict);
  if (lines != nullptr) {
    lines->for_each_boundary_utf8(segmented, [&](int32_t at, int status) {
      // The end of the text is no break opportunity of its own.
      if (static_cast<size_t>(at) >= text.size()) return;
      breaks[static_cast<size_t>(at) - 1] =
          status >= UBRK_LINE_HARD ? BreakAfter::Mandatory : BreakAfter::Allowed;
    });
  }
  if (WordBreakHook hook = word_break_hook.load(std::memory_order_acquire))
    add_word_boundaries(text, breaks, hook);
  return breaks;
}

}  // namespace textlayout
