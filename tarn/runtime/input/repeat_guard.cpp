/*
 * Decides for every key press whether it is an auto-repeat to swallow. A fresh press updates the
 * guard, while a repeat only reads it and is compared with the press and focus stored there. The
 * caller owns the guard, so fresh presses and repeats have to go through the same one in the order
 * they happen.
 */
#include "tarn/runtime/input/repeat_guard.h"

#include <algorithm>
#include <array>

#include "tarn/runtime/interaction/physical_key.h"

namespace tarn {
namespace {

constexpr auto code(PhysicalKey key) {
  return static_cast<std::uint8_t>(key);
}

// Holding a modifier between a press and its repeats must not reset the
// guard.
bool is_modifier(std::uint8_t physical, const std::optional<Key>& key) {
  static constexpr std::array kModifiers = {
      code(PhysicalKey::AltLeft),      code(PhysicalKey::AltRight),
      code(PhysicalKey::CapsLock),     code(PhysicalKey::ControlLeft),
      code(PhysicalKey::ControlRight), code(PhysicalKey::SuperLeft),
      code(PhysicalKey::SuperRight),   code(PhysicalKey::ShiftLeft),
      code(PhysicalKey::ShiftRight),   code(PhysicalKey::Fn)};
  return std::ranges::find(kModifiers, physical) != kModifiers.end() ||
         (key && key->kind == Key::Kind::Modifier);
}

bool activates(std::uint8_t physical, const std::optional<Key>& key) {
  static constexpr std::array kActivation = {code(PhysicalKey::Enter), code(PhysicalKey::Space),
                                             code(PhysicalKey::NumpadEnter),
                                             code(PhysicalKey::Escape)};
  if (std::ranges::find(kActivation, physical) != kActivation.end()) return true;
  if (!key) return false;
  return key->kind == Key::Kind::Enter || key->kind == Key::Kind::Escape ||
         (key->kind == Key::Kind::Text && key->text == " ");
}

}  // namespace

bool repeat_guard_check(std::optional<RememberedPress>& guard,
                        const std::optional<std::string>& focused, std::uint8_t physical,
                        const std::optional<Key>& key, bool repeat) {
  if (!repeat) {
    if (is_modifier(physical, key)) return false;
    if (activates(physical, key)) {
      guard = RememberedPress{focused, key, physical};
    } else {
      // Another key ends the earlier activation, so a later repeat finds no guard and passes.
      guard.reset();
    }
    return false;
  }
  if (!guard) return false;
  // Different unidentified keys share one physical code, so only their logical keys can tell them
  // apart.
  const bool matches =
      physical == code(PhysicalKey::Unidentified) ? key == guard->key : physical == guard->physical;
  if (!matches) return false;
  // A press made with nothing focused loses its repeats once anything has focus. One made on "a"
  // repeats freely on "a" and is swallowed on "b" or with no focus.
  if (!guard->focused_path) return focused.has_value();
  return focused != guard->focused_path;
}

}  // namespace tarn
