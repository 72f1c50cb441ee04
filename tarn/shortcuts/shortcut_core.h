#pragma once

#include <cstdint>
#include <vector>

#include "tarn/runtime/window_link/app_requests.h"
#include "tarn/shortcuts/shortcut_machine.h"

namespace tarn {

// What every service core of the process has registered, so that two
// cores cannot hold one shortcut.
class GlobalShortcutTable {
 public:
  struct Entry {
    ShortcutId id = 0;
    std::uint8_t key = 0;
    std::uint8_t modifiers = 0;
  };

  [[nodiscard]] bool taken(Shortcut shortcut);
  void publish(ShortcutId id, Shortcut shortcut);
  // Removes the entries of these ids; the others keep their order.
  void withdraw(const ShortcutRegistrations& registrations);
  [[nodiscard]] std::vector<Entry> entries();

 private:
  FaultLock<std::vector<Entry>> entries_{"global shortcut table"};
};

[[nodiscard]] GlobalShortcutTable& global_shortcut_table();

// The main-thread part of a shortcut service: the machine and what it
// needs to make an engine.
struct ShortcutCore {
  ShortcutMachine machine;
  ShortcutActivation activation;
  ShortcutEngineFactory factory;

  ShortcutCore(ShortcutActivation on_press, ShortcutEngineFactory make)
      : activation(std::move(on_press)), factory(std::move(make)) {}
  // Shuts the machine down: the engine goes, its shortcuts leave the
  // process table.
  ~ShortcutCore();
  ShortcutCore(const ShortcutCore&) = delete;
  ShortcutCore& operator=(const ShortcutCore&) = delete;

  // Steps the machine and carries out its plan, feeding the engine's
  // answers back; nests at most three deep.
  ShortcutResult drive(ShortcutInput input);
};

}  // namespace tarn
