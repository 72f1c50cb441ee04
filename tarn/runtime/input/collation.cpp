/*
 * Opens ICU collators by locale id and compares UTF-8 texts with them; the handle closes its
 * collator when it is destroyed.
 */
#include "tarn/runtime/input/collation.h"

#include <algorithm>
#include <string>

#include <unicode/ucol.h>

#include "base/utf8.h"
#include "tarn-spell/language_names.h"

namespace tarn {

void Collator::Close::operator()(UCollator* collator) const {
  ucol_close(collator);
}

std::optional<Collator> Collator::open(std::string_view locale_id) {
  if (!is_plain_locale_id(locale_id)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(icu_locale_id(locale_id).c_str(), &status);
  // Warnings are not failures here, so a locale ICU serves from fallback rules still opens.
  if (U_FAILURE(status)) {
    if (collator != nullptr) ucol_close(collator);
    return std::nullopt;
  }
  return Collator(collator);
}

bool collation_less(std::string_view a, std::string_view b, const Collator& collator) {
  const std::u16string a16 = base::utf8_to_utf16(a);
  const std::u16string b16 = base::utf8_to_utf16(b);
  // Equal texts give false, as a sort predicate needs.
  return ucol_strcoll(collator.collator_.get(), a16.data(), static_cast<std::int32_t>(a16.size()),
                      b16.data(), static_cast<std::int32_t>(b16.size())) == UCOL_LESS;
}

}  // namespace tarn
