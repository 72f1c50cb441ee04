/*
 * Opens ICU break iterators, giving null on failure, and points them at UTF-8 text through one
 * reused UText that the destructor closes.
 */
#include "platform/textlayout/icu_handles.h"

namespace textlayout {

std::unique_ptr<BreakIterator> BreakIterator::open(UBreakIteratorType type, const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(type, locale, nullptr, 0, &status);
  if (it != nullptr && U_FAILURE(status)) {
    ubrk_close(it);
    return nullptr;
  }
  if (it == nullptr) return nullptr;
  return std::unique_ptr<BreakIterator>(new BreakIterator(it));
}

BreakIterator::~BreakIterator() {
  utext_close(&utf8_);
}

bool BreakIterator::point_at_utf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  utext_openUTF8(&utf8_, text.data(), static_cast<int64_t>(text.size()), &status);
  // ICU calls return at once when status already holds a failure, so one check covers both.
  ubrk_setUText(it_.get(), &utf8_, &status);
  return U_SUCCESS(status);
}

}  // namespace textlayout
