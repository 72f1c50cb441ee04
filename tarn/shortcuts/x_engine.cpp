#include "tarn/shortcuts/x_engine.h"

#include <string>

#include "platform/wsys/x_hot_keys.h"

namespace tarn {

namespace {

ShortcutError shortcut_error(const wsys::HotKeyError& error, Shortcut shortcut) {
  using Kind = wsys::HotKeyError::Kind;
  switch (error.kind) {
    case Kind::HeldElsewhere:
      return {ShortcutError::Kind::AlreadyRegistered, {}};
    case Kind::NoKeycode:
      return {ShortcutError::Kind::InvalidAccelerator, shortcut_text(shortcut)};
    case Kind::UnknownId:
      return {ShortcutError::Kind::UnknownRegistration, {}};
    case Kind::Native:
      break;
  }
  return {ShortcutError::Kind::Backend, "native status " + std::to_string(error.code)};
}

class XShortcutEngine final : public ShortcutEngine {
 public:
  explicit XShortcutEngine(std::unique_ptr<wsys::XHotKeys> keys) : keys_(std::move(keys)) {}

  std::expected<void, ShortcutError> register_shortcut(ShortcutId id, Shortcut shortcut) override {
    const auto grabbed =
        keys_->grab(id, {static_cast<std::uint8_t>(shortcut.key), shortcut.modifiers});
    if (!grabbed) return std::unexpected(shortcut_error(grabbed.error(), shortcut));
    return {};
  }
  std::expected<void, ShortcutError> unregister_shortcut(ShortcutId id) override {
    const auto ungrabbed = keys_->ungrab(id);
    if (!ungrabbed) return std::unexpected(shortcut_error(ungrabbed.error(), {}));
    return {};
  }

 private:
  std::unique_ptr<wsys::XHotKeys> keys_;
};

static_assert(kShortcutCtrl == wsys::kChordCtrl && kShortcutAlt == wsys::kChordAlt &&
              kShortcutShift == wsys::kChordShift && kShortcutSuper == wsys::kChordSuper);

}  // namespace

std::expected<std::unique_ptr<ShortcutEngine>, ShortcutError> make_x_shortcut_engine(
    ShortcutActivation activation) {
  // Presses come on the engine's thread; the activation queues them for
  // the main thread.
  auto keys = wsys::XHotKeys::create(
      [activation](std::uint32_t id) { (*activation)(static_cast<ShortcutId>(id), std::nullopt); });
  if (!keys) return std::unexpected(ShortcutError{ShortcutError::Kind::Backend, keys.error()});
  return std::make_unique<XShortcutEngine>(std::move(*keys));
}

}  // namespace tarn
