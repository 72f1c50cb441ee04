#include "tarn/runtime/input/collation.h"

#include <algorithm>
#include <string>

#include <unicode/ucol.h>

#include "base/utf8.h"

namespace tarn {

bool is_plain_locale_id(std::string_view id) {
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::string icu_locale_id(std::string_view tag) {
  std::string id(tag);
  std::ranges::replace(id, '-', '_');
  return id;
}

void Collator::Close::operator()(UCollator* collator) const {
  ucol_close(collator);
}

std::optional<Collator> Collator::open(std::string_view locale_id) {
  if (!is_plain_locale_id(locale_id)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(icu_locale_id(locale_id).c_str(), &status);
  if (U_FAILURE(status)) {
    if (collator != nullptr) ucol_close(collator);
    return std::nullopt;
  }
  return Collator(collator);
}

bool collation_less(std::string_view a, std::string_view b, const Collator& collator) {
  const std::u16string a16 = base::utf8_to_utf16(a);
  const std::u16string b16 = base::utf8_to_utf16(b);
  return ucol_strcoll(collator.collator_.get(), a16.data(), static_cast<std::int32_t>(a16.size()),
                      b16.data(), static_cast<std::int32_t>(b16.size())) == UCOL_LESS;
}

}  // namespace tarn
