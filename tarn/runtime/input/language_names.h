#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Names of language tags ("en-US", "pt-BR") for menus such as the
// spell-check languages, and their ordering.
namespace tarn {

// An application's own names for language tags: answers a tag with its
// display name, or none to leave the tag to the framework.
using DisplayNameHook = std::function<std::optional<std::string>(std::string_view tag)>;

// Registers the process-wide hook; an empty function removes it.
void set_display_name_hook(DisplayNameHook hook);

struct LanguageName {
  std::optional<std::string> name;
  std::string tag;

  friend bool operator==(const LanguageName&, const LanguageName&) = default;
};

// Each tag's name: the application's hook first, then ICU's name in the
// display language when one is known, then the built-in table.
[[nodiscard]] std::vector<LanguageName> language_display_names(
    std::span<const std::string> tags, std::optional<std::string_view> display_language);

// Sorts the names with ICU's collator for the locale; false, with the list
// untouched, when no collator opens for it, so that the caller sorts its
// own way. A missing name sorts as an empty one.
bool collate_with_icu(std::vector<LanguageName>& items, std::string_view locale_id);

}  // namespace tarn
