#pragma once

// The decisions of global-shortcut registration, made without touching
// the operating system: an input changes the machine and answers a plan
// of effects, which the core carries out.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "tarn/runtime/input/shortcut.h"

namespace tarn {

// A platform's system-wide key chords. Releasing it ends all its
// registrations with the system.
class ShortcutEngine {
 public:
  virtual ~ShortcutEngine() = default;
  virtual std::expected<void, ShortcutError> register_shortcut(ShortcutId id,
                                                               Shortcut shortcut) = 0;
  virtual std::expected<void, ShortcutError> unregister_shortcut(ShortcutId id) = 0;
};

// What an engine calls for each press: the id and an optional text.
using ShortcutActivation =
    std::shared_ptr<const std::function<void(ShortcutId, std::optional<std::string>)>>;
using ShortcutEngineFactory =
    std::function<std::expected<std::unique_ptr<ShortcutEngine>, ShortcutError>(
        ShortcutActivation)>;

using ShortcutRegistrations = std::unordered_map<ShortcutId, Shortcut>;
using ShortcutResult = std::expected<void, ShortcutError>;

namespace shortcut_input {
struct Register {
  ShortcutId id = 0;
  Shortcut shortcut;
  // Another registration of the process holds the same shortcut.
  bool taken = false;
};
struct Connected {
  std::unique_ptr<ShortcutEngine> engine;
  ShortcutId id = 0;
  Shortcut shortcut;
};
struct Registered {
  ShortcutId id = 0;
  Shortcut shortcut;
};
struct Failed {
  ShortcutError error;
};
struct Shutdown {};
}  // namespace shortcut_input

using ShortcutInput =
    std::variant<shortcut_input::Register, shortcut_input::Connected, shortcut_input::Registered,
                 shortcut_input::Failed, shortcut_input::Shutdown>;

namespace shortcut_effect {
// No error: success.
struct Reply {
  std::optional<ShortcutError> error;
};
struct Connect {
  ShortcutId id = 0;
  Shortcut shortcut;
};
struct EngineRegister {
  ShortcutId id = 0;
  Shortcut shortcut;
};
struct Publish {
  ShortcutId id = 0;
  Shortcut shortcut;
};
struct WithdrawAll {
  ShortcutRegistrations registrations;
};
struct ReleaseEngine {
  std::unique_ptr<ShortcutEngine> engine;
};
}  // namespace shortcut_effect

using ShortcutEffect = std::variant<shortcut_effect::Reply, shortcut_effect::Connect,
                                    shortcut_effect::EngineRegister, shortcut_effect::Publish,
                                    shortcut_effect::WithdrawAll, shortcut_effect::ReleaseEngine>;

// At most two effects, in order, kept inline.
class ShortcutPlan {
 public:
  ShortcutPlan() = default;
  explicit ShortcutPlan(ShortcutEffect first)
      : effects_{std::move(first), ShortcutEffect{}}, size_(1) {}
  ShortcutPlan(ShortcutEffect first, ShortcutEffect second)
      : effects_{std::move(first), std::move(second)}, size_(2) {}
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] ShortcutEffect& operator[](std::size_t i) { return effects_[i]; }
  [[nodiscard]] const ShortcutEffect& operator[](std::size_t i) const { return effects_[i]; }

 private:
  std::array<ShortcutEffect, 2> effects_;
  std::size_t size_ = 0;
};

class ShortcutMachine {
 public:
  struct Disconnected {};
  struct Connected {
    std::unique_ptr<ShortcutEngine> engine;
    ShortcutRegistrations registrations;
  };

  [[nodiscard]] ShortcutPlan step(ShortcutInput input);
  [[nodiscard]] bool connected() const { return std::holds_alternative<Connected>(state_); }
  // The engine of a connected machine; none when disconnected.
  [[nodiscard]] ShortcutEngine* engine();
  [[nodiscard]] const ShortcutRegistrations* registrations() const;

 private:
  ShortcutPlan connect(shortcut_input::Connected input);

  std::variant<Disconnected, Connected> state_;
};

}  // namespace tarn
