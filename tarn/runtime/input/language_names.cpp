/*
 * Finds display names for language tags and sorts them. Each tag tries the registered hook, then
 * ICU if a display language is given, then the regional table, stopping at the first name. The
 * hook is process-wide state behind a lock; sorting is a separate call on the finished list.
 */
#include "tarn/runtime/input/language_names.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "tarn-spell/language_names.h"
#include "tarn/runtime/input/collation.h"

namespace tarn {
namespace {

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
    // Copied under the shared lock, because set_display_name_hook may replace the slot's function
    // while this copy runs.
    hook = slot.hook;
  }
  if (!hook) return std::nullopt;
  return hook(tag);
}

}  // namespace

void set_display_name_hook(DisplayNameHook hook) {
  HookSlot& slot = hook_slot();
  std::unique_lock guard(slot.lock);
  slot.hook = std::move(hook);
}

std::vector<LanguageName> language_display_names(std::span<const std::string> tags,
                                                 std::optional<std::string_view> display_language) {
  std::vector<LanguageName> names;
  names.reserve(tags.size());
  for (const std::string& tag : tags) {
    std::optional<std::string> name = hook_name(tag);
    if (!name && display_language) name = icu_language_name(tag, *display_language);
    if (!name) name = regional_language_name(tag);
    names.push_back(LanguageName{std::move(name), tag});
  }
  return names;
}

bool collate_with_icu(std::vector<LanguageName>& items, std::string_view locale_id) {
  const std::optional<Collator> collator = Collator::open(locale_id);
  if (!collator) return false;
  // Stable, so entries whose names compare equal, including several without a name, keep the order
  // they came in.
  std::ranges::stable_sort(items, [&](const LanguageName& a, const LanguageName& b) {
    return collation_less(a.name.value_or(std::string()), b.name.value_or(std::string()),
                          *collator);
  });
  return true;
}

}  // namespace tarn
