#pragma once

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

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
  ~BreakIterator();
  BreakIterator(const BreakIterator&) = delete;
  BreakIterator& operator=(const BreakIterator&) = delete;

  // Calls visit(position, rule status) for every boundary after the start of
  // the text, in UTF-16 units; the last is the text's length. The iterator
  // keeps no pointer to the text afterwards.
  template <typename Visit>
  bool for_each_boundary(std::u16string_view text, Visit&& visit) {
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(it_.get(), reinterpret_cast<const UChar*>(text.data()),
                 static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return false;
    visit_boundaries(visit);
    ubrk_setText(it_.get(), nullptr, 0, &status);
    return true;
  }

  // The same over UTF-8 read in place, positions in bytes. The iterator
  // points at the text until the next call and reads it no more.
  template <typename Visit>
  bool for_each_boundary_utf8(std::string_view text, Visit&& visit) {
    if (!point_at_utf8(text)) return false;
    visit_boundaries(visit);
    return true;
  }

 private:
  explicit BreakIterator(UBreakIterator* it) : it_(it) {}
  bool point_at_utf8(std::string_view text);

  template <typename Visit>
  void visit_boundaries(Visit& visit) {
    ubrk_first(it_.get());
    for (int32_t at = ubrk_next(it_.get()); at != UBRK_DONE; at = ubrk_next(it_.get()))
      visit(at, ubrk_getRuleStatus(it_.get()));
  }

  std::unique_ptr<UBreakIterator, BreakIteratorClose> it_;
  // Kept between texts so that ICU sets up its UTF-8 reader once.
  UText utf8_ = UTEXT_INITIALIZER;
};

}  // namespace textlayout
