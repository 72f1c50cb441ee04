/*
 * Keeps the process-wide icon hooks and hands out copies of them. Each hook has its own lock, and
 * an atomic flag lets readers skip the substitute's lock while none is installed.
 */
#include "tarn-text/icon/hooks.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace tarn::icon {
namespace {

struct HookSlots {
  std::atomic<bool> substitute_installed{false};
  std::shared_mutex substitute_lock;
  IconSubstitute substitute;
  std::shared_mutex size_lock;
  IconSizeMap size;
};

HookSlots& hook_slots() {
  static HookSlots slots;
  return slots;
}

IconSubstitute read_substitute(HookSlots& slots) {
  if (!slots.substitute_installed.load(std::memory_order_acquire)) return {};
  // The hook may have been cleared since the flag was read, so the copy can be empty and callers
  // must test it.
  std::shared_lock lock(slots.substitute_lock);
  return slots.substitute;
}

}  // namespace

void install_icon_hooks(IconSubstitute substitute, IconSizeMap size) {
  HookSlots& slots = hook_slots();
  {
    std::unique_lock lock(slots.substitute_lock);
    slots.substitute = std::move(substitute);
    slots.substitute_installed.store(static_cast<bool>(slots.substitute),
                                     std::memory_order_release);
  }
  // The hooks are replaced one after the other, so a reader in between can get the new substitute
  // with the old size map.
  std::unique_lock lock(slots.size_lock);
  slots.size = std::move(size);
}

IconHooks read_icon_hooks() {
  HookSlots& slots = hook_slots();
  IconHooks hooks;
  hooks.substitute = read_substitute(slots);
  std::shared_lock lock(slots.size_lock);
  hooks.size = slots.size;
  return hooks;
}

const IconSource& substituted_icon(const IconSource& icon) {
  IconSubstitute substitute = read_substitute(hook_slots());
  if (!substitute) return icon;
  // Called on a copy with no lock held, so the hook may itself install hooks without deadlock.
  const IconSource* replacement = substitute(icon);
  return replacement != nullptr ? *replacement : icon;
}

}  // namespace tarn::icon
