#pragma once

// System-wide key chords on X11: passive grabs of the root window on a
// connection of their own, whose presses a thread of its own hands on.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"

namespace wsys {

// Modifier bits of a chord, as the framework's shortcuts number them.
inline constexpr std::uint8_t kChordCtrl = 1;
inline constexpr std::uint8_t kChordAlt = 2;
inline constexpr std::uint8_t kChordShift = 4;
inline constexpr std::uint8_t kChordSuper = 8;

// A key by its UI Events code number with its modifiers.
struct HotKeyChord {
  std::uint8_t key = 0;
  std::uint8_t modifiers = 0;
};

// The X keycode of a UI Events code: its Linux input code + 8, as the
// evdev keymaps of current servers number keys; none for a key without one.
[[nodiscard]] std::optional<std::uint8_t> x_keycode(std::uint8_t key);

struct HotKeyError {
  enum class Kind : std::uint8_t { HeldElsewhere, NoKeycode, Native, UnknownId };
  Kind kind = Kind::Native;
  // The X error code of Native.
  int code = 0;
};

// One key event of a grabbed key as the server sent it.
struct GrabbedKeyEvent {
  bool press = false;
  std::uint8_t keycode = 0;
  std::uint32_t time = 0;
  // The modifiers and buttons held, as the event's state word.
  std::uint16_t state = 0;
};

// Which events of a batch read together are presses that start a hold. X
// repeats a held key as a release and a press of the same server time and
// state; such a pair is dropped, so a hold counts once. A press of the same
// time under other modifiers is a new press: a program typing for the
// player can lift a chord and press it again, NumLock toggled between,
// within one millisecond.
class RepeatFilter {
 public:
  [[nodiscard]] std::vector<std::size_t> presses(std::span<const GrabbedKeyEvent> batch);

 private:
  std::vector<std::uint8_t> held_;
};

class XHotKeys {
 public:
  // Called on the engine's thread with the id of a chord that was pressed.
  using Activation = std::function<void(std::uint32_t id)>;

  // Opens its connection to the loop's display and starts its thread.
  [[nodiscard]] static base::Result<std::unique_ptr<XHotKeys>> create(Activation on_press);
  // Ungrabs every chord, ends the thread and disconnects.
  ~XHotKeys();
  XHotKeys(const XHotKeys&) = delete;
  XHotKeys& operator=(const XHotKeys&) = delete;

  // Grabs the chord four times, so that CapsLock and NumLock do not
  // defeat it; another client's grab gives HeldElsewhere and leaves none.
  [[nodiscard]] std::expected<void, HotKeyError> grab(std::uint32_t id, HotKeyChord chord);
  [[nodiscard]] std::expected<void, HotKeyError> ungrab(std::uint32_t id);

 private:
  struct Engine;
  explicit XHotKeys(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace wsys
