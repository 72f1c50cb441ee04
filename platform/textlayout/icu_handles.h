#pragma once

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <memory>
#include <string_view>

namespace textlayout {

struct BreakIteratorClose {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
struct BidiClose {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

using Bidi = std::unique_ptr<UBiDi, BidiClose>;

// An ICU break iterator, pointed at one text at a time: opening one costs
// far more than segmenting a short paragraph, so callers keep it.
class BreakIterator {
 public:
  // Null when ICU cannot open an iterator of the type for the locale.
  static std::unique_ptr<BreakIterator> open(UBreakIteratorType type, const char* locale);

  // Calls visit(position, rule status) for every boundary after the start of
  // the text, in UTF-16 units; the last is the text's length. The iterator
  // keeps no pointer to the text afterwards.
  template <typename Visit>
  bool for_each_boundary(std::u16string_view text, Visit&& visit) {
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(it_.get(), reinterpret_cast<const UChar*>(text.data()),
                 static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return false;
    ubrk_first(it_.get());
    for (int32_t at = ubrk_next(it_.get()); at != UBRK_DONE; at = ubrk_next(it_.get()))
      visit(at, ubrk_getRuleStatus(it_.get()));
    ubrk_setText(it_.get(), nullptr, 0, &status);
    return true;
  }

 private:
  explicit BreakIterator(UBreakIterator* it) : it_(it) {}
  std::unique_ptr<UBreakIterator, BreakIteratorClose> it_;
};

}  // namespace textlayout
