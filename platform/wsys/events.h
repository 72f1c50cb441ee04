#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/wsys/geometry.h"

namespace wsys {

using Instant = std::chrono::steady_clock::time_point;

// A window's identity for as long as the loop runs; never reused.
struct WindowId {
  std::uint64_t value = 0;
  friend bool operator==(const WindowId&, const WindowId&) = default;
};

// Why a loop turn started.
struct ResumeTimeReached {
  Instant start;
  Instant requested;
};
struct WaitCancelled {
  Instant start;
  std::optional<Instant> requested;
};
struct Poll {};
struct Init {};
using StartCause = std::variant<ResumeTimeReached, WaitCancelled, Poll, Init>;

// Modifier keys held, as a set of bits.
enum ModifierBits : std::uint32_t {
  kShift = 1u << 0,
  kControl = 1u << 1,
  kAlt = 1u << 2,
  kLogo = 1u << 3,
};

// The physical key number of a key the table does not know.
inline constexpr std::uint8_t kUnidentifiedKey = 194;

enum class KeyLocation : std::uint8_t { Standard, Left, Right, Numpad };

// The key's meaning under the current layout: a named key ("Enter",
// "ArrowLeft"), the characters it produces, or nothing known.
struct LogicalKey {
  enum class Kind : std::uint8_t { Named, Character, Unidentified };
  Kind kind = Kind::Unidentified;
  std::string value;
  friend bool operator==(const LogicalKey&, const LogicalKey&) = default;
};

struct KeyEvent {
  LogicalKey logical;
  // The UI Events `code` number, kUnidentifiedKey when unknown.
  std::uint8_t physical = kUnidentifiedKey;
  KeyLocation location = KeyLocation::Standard;
  bool pressed = true;
  bool repeat = false;
  // The text the press types, with the modifiers applied.
  std::optional<std::string> text;
};

enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct ImeEnabled {};
struct ImePreedit {
  std::string text;
  // Byte offsets into the text.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor;
};
struct ImeCommit {
  std::string text;
};
struct ImeDisabled {};
using ImeEvent = std::variant<ImeEnabled, ImePreedit, ImeCommit, ImeDisabled>;

struct LineDelta {
  float x = 0.0f;
  float y = 0.0f;
};
struct PixelDelta {
  double x = 0.0;
  double y = 0.0;
};

// The window events, in the order the host knows them.
namespace window_event {
struct ActivationTokenDone {};
struct Resized {
  PhysicalSize size;
};
struct Moved {
  PhysicalPosition position;
};
struct CloseRequested {};
struct Destroyed {};
// A drag of files from another program over the window: it entered with
// its paths, moved, dropped them, or left. Positions are the client area's
// pixels; a drag that carries no file never reaches the window.
enum class FileDragKind : std::uint8_t { Entered = 0, Moved = 1, Dropped = 2, Left = 3 };
struct FileDrag {
  FileDragKind kind = FileDragKind::Entered;
  std::optional<PhysicalPosition> position;
  std::vector<std::filesystem::path> paths;  // kinds Entered and Dropped
};
struct Focused {
  bool gained = false;
};
struct KeyboardInput {
  KeyEvent event;
  // Reported for a key already held when the focus arrived.
  bool synthetic = false;
};
struct ModifiersChanged {
  std::uint32_t state = 0;
};
struct Ime {
  ImeEvent event;
};
struct CursorMoved {
  // Relative to the client area.
  double x = 0.0;
  double y = 0.0;
};
struct CursorEntered {};
struct CursorLeft {};
struct MouseWheel {
  std::variant<LineDelta, PixelDelta> delta;
  TouchPhase phase = TouchPhase::Moved;
};
struct MouseInput {
  MouseButton button = MouseButton::Left;
  // The button number of an `Other` button.
  std::uint16_t other = 0;
  bool pressed = true;
};
struct PinchGesture {
  double delta = 0.0;
  TouchPhase phase = TouchPhase::Moved;
};
struct PanGesture {};
struct DoubleTapGesture {};
struct RotationGesture {
  float delta = 0.0f;
  TouchPhase phase = TouchPhase::Moved;
};
// Touchpad pressure and axis motion: delivered, carrying nothing used.
struct TouchpadOrAxis {};
struct Touch {
  TouchPhase phase = TouchPhase::Started;
  double x = 0.0;
  double y = 0.0;
  std::optional<double> force;
  std::uint64_t finger = 0;
};
struct ScaleFactorChanged {
  double scale = 1.0;
};
struct ThemeChanged {
  bool dark = false;
  // The desktop's theme name, and whether it asks for reduced motion.
  std::string name;
  bool animations_off = false;
};
struct Occluded {
  bool occluded = false;
};
struct RedrawRequested {};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::ActivationTokenDone, window_event::Resized, window_event::Moved,
                 window_event::CloseRequested, window_event::Destroyed, window_event::FileDrag,
                 window_event::Focused, window_event::KeyboardInput, window_event::ModifiersChanged,
                 window_event::Ime, window_event::CursorMoved, window_event::CursorEntered,
                 window_event::CursorLeft, window_event::MouseWheel, window_event::MouseInput,
                 window_event::PinchGesture, window_event::PanGesture,
                 window_event::DoubleTapGesture, window_event::RotationGesture,
                 window_event::TouchpadOrAxis, window_event::Touch,
                 window_event::ScaleFactorChanged, window_event::ThemeChanged,
                 window_event::Occluded, window_event::RedrawRequested>;

// Whether the event is input the user made (keys, modifiers, IME, pointer,
// wheel, buttons, gestures).
[[nodiscard]] bool carries_input(const WindowEvent& event);

// What another thread posts into the loop through a `Proxy`; the loop's
// user decides what it holds.
struct UserEvent {
  virtual ~UserEvent() = default;
};

// The events of one loop, delivered to its handler in the loop's order.
namespace loop_event {
struct NewEvents {
  StartCause cause;
};
struct Window {
  WindowId id;
  WindowEvent event;
};
struct User {
  std::unique_ptr<UserEvent> event;
};
struct Resumed {};
struct AboutToWait {};
struct Exiting {
  // Set when the window system went away under the loop: what happened.
  std::optional<std::string> window_system_lost;
};
}  // namespace loop_event

using LoopEvent = std::variant<loop_event::NewEvents, loop_event::Window, loop_event::User,
                               loop_event::Resumed, loop_event::AboutToWait, loop_event::Exiting>;

}  // namespace wsys
