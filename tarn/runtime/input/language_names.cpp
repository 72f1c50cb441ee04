#include "tarn/runtime/input/language_names.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include <unicode/uldnames.h>

#include "base/utf8.h"
#include "tarn-text/icon/attrs.h"
#include "tarn/runtime/input/collation.h"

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

struct HookSlot {
  std::shared_mutex lock;
  DisplayNameHook hook;
};

HookSlot& hook_slot() {
  static HookSlot slot;
  return slot;
}

// The hook runs outside the lock, so that it may register another.
std::optional<std::string> hook_name(std::string_view tag) {
  DisplayNameHook hook;
  {
    HookSlot& slot = hook_slot();
    std::shared_lock guard(slot.lock);
    hook = slot.hook;
  }
  if (!hook) return std::nullopt;
  return hook(tag);
}

char fold_tag_byte(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c == '_' ? '-' : c;
}

bool same_tag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           return fold_tag_byte(x) == fold_tag_byte(y);
         });
}

struct CloseDisplayNames {
  void operator()(ULocaleDisplayNames* names) const { uldn_close(names); }
};

}  // namespace

void set_display_name_hook(DisplayNameHook hook) {
  HookSlot& slot = hook_slot();
  std::unique_lock guard(slot.lock);
  slot.hook = std::move(hook);
}

std::optional<std::string> builtin_language_name(std::string_view tag) {
  const std::string_view trimmed = icon::trim_unicode(tag);
  for (const auto& [known, name] : kRegionalNames) {
    if (same_tag(trimmed, known)) return std::string(name);
  }
  return std::nullopt;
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
  status = U_ZERO_ERROR;
  const std::int32_t length = uldn_localeDisplayName(names.get(), icu_locale_id(tag).c_str(),
                                                     buffer.data(), kNameCapacity, &status);
  if (length <= 0 || length > kNameCapacity || U_FAILURE(status)) return std::nullopt;
  return base::utf16_to_utf8(std::u16string_view(buffer.data(), static_cast<std::size_t>(length)));
}

std::vector<LanguageName> language_display_names(std::span<const std::string> tags,
                                                 std::optional<std::string_view> display_language) {
  std::vector<LanguageName> names;
  names.reserve(tags.size());
  for (const std::string& tag : tags) {
    std::optional<std::string> name = hook_name(tag);
    if (!name && display_language) name = icu_language_name(tag, *display_language);
    if (!name) name = builtin_language_name(tag);
    names.push_back(LanguageName{std::move(name), tag});
  }
  return names;
}

bool collate_with_icu(std::vector<LanguageName>& items, std::string_view locale_id) {
  const std::optional<Collator> collator = Collator::open(locale_id);
  if (!collator) return false;
  std::ranges::stable_sort(items, [&](const LanguageName& a, const LanguageName& b) {
    return collation_less(a.name.value_or(std::string()), b.name.value_or(std::string()),
                          *collator);
  });
  return true;
}

}  // namespace tarn
