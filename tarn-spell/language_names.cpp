/*
 * Turns language tags into readable names and reads the user's interface languages from the
 * environment. A regional name comes from a linear search of a fixed table. An ICU name is asked
 * for only after both ids pass the plain character check, and each call opens and closes its own
 * display names object, so nothing is shared between calls. The environment is read through a
 * function pointer, and each locale in it is cut to its language before it joins the list.
 */
#include "tarn-spell/language_names.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

#include <unicode/uldnames.h>

#include "base/utf8.h"
#include "tarn-edit/html_text.h"
#include "tarn-spell/spelling_languages.h"

namespace tarn {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kRegionalNames = {{
    {"ar-001", "Modern Standard Arabic"},
    {"de-AT", "Austrian German"},
    {"de-CH", "Swiss High German"},
    {"en-AU", "Australian English"},
    {"en-CA", "Canadian English"},
    {"en-GB", "British English"},
    {"en-US", "American English"},
    {"es-419", "Latin American Spanish"},
    {"es-ES", "European Spanish"},
    {"es-MX", "Mexican Spanish"},
    {"fa-AF", "Dari"},
    {"fr-CA", "Canadian French"},
    {"fr-CH", "Swiss French"},
    {"nl-BE", "Flemish"},
    {"pt-BR", "Brazilian Portuguese"},
    {"pt-PT", "European Portuguese"},
    {"ro-MD", "Moldavian"},
    {"sw-CD", "Congo Swahili"},
    {"zh-Hans", "Simplified Chinese"},
    {"zh-Hant", "Traditional Chinese"},
}};

// ICU's name buffers hold 256 UTF-16 units.
constexpr std::int32_t kNameCapacity = 256;

// unique_ptr skips its deleter for null, so a failed open is never passed to uldn_close.
struct CloseDisplayNames {
  void operator()(ULocaleDisplayNames* names) const { uldn_close(names); }
};

// A locale name with its codeset (".UTF-8") and modifier ("@euro") cut.
std::string_view locale_language(std::string_view locale) {
  // With neither mark present the search gives npos and substr keeps the whole name.
  // "de_DE.UTF-8@euro" becomes "de_DE".
  return locale.substr(0, locale.find_first_of(".@"));
}

void append_language(std::vector<std::string>& out, std::string_view locale) {
  const std::string_view language = locale_language(locale);
  // Tested after the cut, so "C.UTF-8" is dropped like "C".
  if (language.empty() || language == "C" || language == "POSIX") return;
  out.emplace_back(language);
}

}  // namespace

std::optional<std::string> regional_language_name(std::string_view tag) {
  const std::string_view trimmed = trim_white_space(tag);
  for (const auto& [known, name] : kRegionalNames) {
    // The length test skips most entries before the character comparison: "en-GB" has five bytes,
    // so "ar-001" with six is passed over.
    if (trimmed.size() == known.size() && same_language_tag(trimmed, known))
      return std::string(name);
  }
  return std::nullopt;
}

bool is_plain_locale_id(std::string_view id) {
  // Explicit ranges keep the answer independent of the C locale. An empty id passes, since no
  // character fails.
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

std::optional<std::string> icu_language_name(std::string_view tag,
                                             std::string_view display_language) {
  if (!is_plain_locale_id(display_language) || !is_plain_locale_id(tag)) return std::nullopt;
  std::array<UDisplayContext, 3> contexts = {UDISPCTX_LENGTH_FULL, UDISPCTX_DIALECT_NAMES,
                                             UDISPCTX_NO_SUBSTITUTE};
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<ULocaleDisplayNames, CloseDisplayNames> names(
      uldn_openForContext(icu_locale_id(display_language).c_str(), contexts.data(),
                          static_cast<std::int32_t>(contexts.size()), &status));
  if (!names || U_FAILURE(status)) return std::nullopt;
  std::array<UChar, kNameCapacity> buffer{};
  // The open may have left a warning here; clearing it makes the status speak for the name call
  // alone.
  status = U_ZERO_ERROR;
  const std::int32_t length = uldn_localeDisplayName(names.get(), icu_locale_id(tag).c_str(),
                                                     buffer.data(), kNameCapacity, &status);
  // On overflow ICU returns the length it needed, which exceeds the buffer. A name of exactly 256
  // units is accepted: it has no terminator, but the view below is built from the length.
  if (length <= 0 || length > kNameCapacity || U_FAILURE(status)) return std::nullopt;
  return base::utf16_to_utf8(std::u16string_view(buffer.data(), static_cast<std::size_t>(length)));
}

std::vector<std::string> preferred_ui_languages(EnvReader env) {
  std::vector<std::string> out;
  // A LANGUAGE that is not empty settles the answer, even when all its entries are dropped: "C"
  // gives an empty list and LANG is not read.
  if (const char* list = env("LANGUAGE"); list != nullptr && *list != '\0') {
    std::string_view rest(list);
    while (!rest.empty()) {
      // "de_AT::C:en_US.UTF-8" yields "de_AT" and "en_US"; the empty entry and "C" add nothing.
      // Without a colon, npos makes substr take the rest as the last entry.
      const std::size_t colon = rest.find(':');
      append_language(out, rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return out;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = env(name);
    // An empty variable counts as unset, but "C" does not: LC_ALL=C with LANG=de_DE stops at
    // LC_ALL and returns an empty list.
    if (value == nullptr || *value == '\0') continue;
    append_language(out, value);
    break;
  }
  return out;
}

std::vector<std::string> preferred_ui_languages() {
  return preferred_ui_languages([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace tarn
