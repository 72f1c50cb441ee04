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

}  // namespace textlayout
