/*
 * Carries out what the shortcut machine decides and keeps the process-wide table of registered
 * shortcuts. drive steps the machine, performs the effects of its plan in order and feeds the
 * engine's answers back in as new inputs. A first registration runs through Register, Connected
 * and Registered, one nested call inside the other, and ends by publishing the shortcut. The table
 * is reached only under its lock, so cores on different threads can share it.
 */
#include "tarn/shortcuts/shortcut_core.h"

#include <algorithm>

#include "base/fatal.h"

namespace tarn {

bool GlobalShortcutTable::taken(Shortcut shortcut) {
  return entries_.with([&](const std::vector<Entry>& entries) {
    return std::ranges::any_of(entries, [&](const Entry& e) {
      return e.key == static_cast<std::uint8_t>(shortcut.key) && e.modifiers == shortcut.modifiers;
    });
  });
}

void GlobalShortcutTable::publish(ShortcutId id, Shortcut shortcut) {
  entries_.with([&](std::vector<Entry>& entries) {
    entries.push_back({id, static_cast<std::uint8_t>(shortcut.key), shortcut.modifiers});
  });
}

void GlobalShortcutTable::withdraw(const ShortcutRegistrations& registrations) {
  entries_.with([&](std::vector<Entry>& entries) {
    std::erase_if(entries, [&](const Entry& e) { return registrations.contains(e.id); });
  });
}

// Hands out a copy, so the caller reads it without holding the lock.
std::vector<GlobalShortcutTable::Entry> GlobalShortcutTable::entries() {
  return entries_.with([](const std::vector<Entry>& entries) { return entries; });
}

GlobalShortcutTable& global_shortcut_table() {
  static GlobalShortcutTable table;
  return table;
}

ShortcutCore::~ShortcutCore() {
  (void)drive(shortcut_input::Shutdown{});
}

ShortcutResult ShortcutCore::drive(ShortcutInput input) {
  namespace fx = shortcut_effect;
  namespace in = shortcut_input;
  ShortcutResult result;
  // The machine has already changed state when its effects run, so a nested drive steps from the
  // new state.
  ShortcutPlan plan = machine.step(std::move(input));
  for (std::size_t i = 0; i < plan.size(); ++i) {
    ShortcutEffect& effect = plan[i];
    if (auto* reply = std::get_if<fx::Reply>(&effect)) {
      result = reply->error ? ShortcutResult(std::unexpected(std::move(*reply->error)))
                            : ShortcutResult();
    } else if (auto* connect = std::get_if<fx::Connect>(&effect)) {
      // A factory that fails leaves the machine disconnected, so the next registration asks it
      // again.
      auto engine = factory(activation);
      result = engine ? drive(in::Connected{std::move(*engine), connect->id, connect->shortcut})
                      : ShortcutResult(std::unexpected(std::move(engine.error())));
    } else if (auto* want = std::get_if<fx::EngineRegister>(&effect)) {
      ShortcutEngine* engine = machine.engine();
      if (engine == nullptr) {
        base::fatal(
            "internal error: entered unreachable code: the machine only asks a connected engine");
      }
      ShortcutResult registered = engine->register_shortcut(want->id, want->shortcut);
      result = registered ? drive(in::Registered{want->id, want->shortcut})
                          : drive(in::Failed{std::move(registered.error())});
    } else if (auto* publish = std::get_if<fx::Publish>(&effect)) {
      global_shortcut_table().publish(publish->id, publish->shortcut);
    } else if (auto* withdraw = std::get_if<fx::WithdrawAll>(&effect)) {
      global_shortcut_table().withdraw(withdraw->registrations);
    } else {
      // Released here rather than when the plan goes out of scope, so the system registrations end
      // before a following WithdrawAll frees the shortcuts in the table.
      std::get<fx::ReleaseEngine>(effect).engine.reset();
    }
  }
  return result;
}

}  // namespace tarn
