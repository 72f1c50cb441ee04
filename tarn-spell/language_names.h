#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Names of language tags ("en-US", "pt-BR") and the user's preferred
// interface languages, the fallback languages of spelling.
namespace tarn {

// The English name of one of 20 common regional tags ("en-GB" is "British
// English"); tags compare trimmed, ignoring ASCII case, "_" equal to "-".
[[nodiscard]] std::optional<std::string> regional_language_name(std::string_view tag);

// Whether a language tag or locale id may go to ICU: ASCII letters, digits,
// "-" and "_" only.
[[nodiscard]] bool is_plain_locale_id(std::string_view id);
// ICU's form of a tag: every "-" becomes "_".
[[nodiscard]] std::string icu_locale_id(std::string_view tag);

// ICU's name of the tag in the display language, with dialect names and
// without substitutes: none for a tag ICU cannot name, and none without a
// call to ICU when either id is not plain.
[[nodiscard]] std::optional<std::string> icu_language_name(std::string_view tag,
                                                           std::string_view display_language);

// Reads one environment variable; null when it is not set.
using EnvReader = const char* (*)(const char* name);

// The preferred interface languages: LANGUAGE's colon-separated list, else
// the first of LC_ALL, LC_MESSAGES and LANG that is set, each without its
// codeset and modifier; "C" and "POSIX" name none.
[[nodiscard]] std::vector<std::string> preferred_ui_languages(EnvReader env);
[[nodiscard]] std::vector<std::string> preferred_ui_languages();

}  // namespace tarn
