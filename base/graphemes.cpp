#include "base/graphemes.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/ascii.h"
#include "base/utf8.h"

namespace base {

namespace {

struct BreakIteratorClose {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// One character iterator per thread, pointed at each text in turn: opening
// one costs more than segmenting a short text.
UBreakIterator* character_iterator() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorClose> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* made = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, BreakIteratorClose>(U_SUCCESS(status) ? made : nullptr);
  }();
  return it.get();
}

// In ASCII every character is a cluster of its own, except that CR LF is
// one (UAX #29 GB3).
std::vector<uint32_t> ascii_grapheme_starts(std::string_view text) {
  std::vector<uint32_t> starts;
  starts.reserve(text.size());
  for (uint32_t i = 0; i < text.size(); ++i) {
    if (i > 0 && text[i] == '\n' && text[i - 1] == '\r') continue;
    starts.push_back(i);
  }
  return starts;
}

// The fallback when ICU fails: every character a cluster of its own.
std::vector<uint32_t> character_starts(std::string_view text) {
  std::vector<uint32_t> starts;
  for (std::size_t at = 0; at < text.size(); at += decode_utf8(text, at).length)
    starts.push_back(static_cast<uint32_t>(at));
  return starts;
}

}  // namespace

std::vector<uint32_t> grapheme_starts(std::string_view text) {
  if (is_ascii(text)) return ascii_grapheme_starts(text);
  Utf16Text utf16 = utf16_with_offsets(text);
  UBreakIterator* it = character_iterator();
  UErrorCode status = U_ZERO_ERROR;
  if (it != nullptr)
    ubrk_setText(it, reinterpret_cast<const UChar*>(utf16.units.data()),
                 static_cast<int32_t>(utf16.units.size()), &status);
  if (it == nullptr || U_FAILURE(status)) return character_starts(text);
  std::vector<uint32_t> starts;
  for (int32_t unit = ubrk_first(it); unit != UBRK_DONE; unit = ubrk_next(it)) {
    if (static_cast<size_t>(unit) < utf16.units.size()) starts.push_back(utf16.byte_of_unit[unit]);
  }
  // The iterator must not keep pointing at this call's buffer.
  ubrk_setText(it, nullptr, 0, &status);
  return starts;
}

std::string shorten_to_graphemes(std::string_view text, std::size_t max_graphemes) {
  // A cluster takes at least one byte.
  if (text.size() <= max_graphemes) return std::string(text);
  // Longer clusters than this are rare; a text made of them is cut at the
  // last cluster that starts inside the window.
  constexpr std::size_t kBytesPerCluster = 32;
  std::size_t window = std::min(text.size(), max_graphemes * kBytesPerCluster);
  while (!is_utf8_boundary(text, window))
    --window;
  std::vector<uint32_t> starts = grapheme_starts(text.substr(0, window));
  if (window == text.size() && starts.size() <= max_graphemes) return std::string(text);
  // A start inside the window is a true boundary of the whole text: each
  // break rule looks only at the characters on either side of it.
  std::size_t cut = starts.size() >= max_graphemes ? starts[max_graphemes - 1]
                    : starts.size() > 1            ? starts.back()
                                                   : window;
  std::string shortened(text.substr(0, cut));
  shortened += "\u2026";
  return shortened;
}

}  // namespace base
