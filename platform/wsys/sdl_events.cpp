#include "platform/wsys/sdl_events.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/utf8.h"
#include "platform/wsys/sdl_keys.h"

namespace wsys {

namespace {

std::uint32_t modifier_bits(SDL_Keymod mod) {
  std::uint32_t bits = 0;
  if (mod & KMOD_SHIFT) bits |= kShift;
  if (mod & KMOD_CTRL) bits |= kControl;
  if (mod & KMOD_ALT) bits |= kAlt;
  if (mod & KMOD_GUI) bits |= kLogo;
  return bits;
}

// SDL's fixed text fields end at their first zero byte or at their size.
template <std::size_t N>
std::string field_text(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// SDL counts the IME cursor in characters; the host counts bytes.
std::uint64_t byte_offset(std::string_view text, std::int64_t characters) {
  std::size_t at = 0;
  for (std::int64_t i = 0; i < characters && at < text.size(); ++i) {
    at += std::max<std::size_t>(1, base::decode_utf8(text, at).length);
  }
  return std::min(at, text.size());
}

MouseButton mouse_button(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    case SDL_BUTTON_X1:
      return MouseButton::Back;
    case SDL_BUTTON_X2:
      return MouseButton::Forward;
    default:
      return MouseButton::Other;
  }
}

bool finite(float a, float b) {
  return std::isfinite(a) && std::isfinite(b);
}

}  // namespace

void SdlEventReader::read(const SDL_Event& e, SdlEventSink& sink) {
  using namespace window_event;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      read_window(e.window, sink);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      read_key(e.key, sink);
      break;
    // Text that came with no key press is the input method's.
    case SDL_TEXTINPUT:
      if (ime_allowed_) sink.send(e.text.windowID, Ime{ImeCommit{field_text(e.text.text)}});
      break;
    case SDL_TEXTEDITING:
      if (ime_allowed_) read_preedit(e.edit, sink);
      break;
    // SDL makes mouse events from touches as well: the touches come on
    // their own.
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      sink.send(e.motion.windowID, CursorMoved{double(e.motion.x), double(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      sink.send(e.button.windowID, MouseInput{mouse_button(e.button.button), e.button.button,
                                              e.button.state == SDL_PRESSED});
      break;
    // A device's smooth scrolling reaches SDL as the valuators it sent; a
    // step that is no number would stay in every scroll offset after it.
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || !finite(e.wheel.preciseX, e.wheel.preciseY)) break;
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      sink.send(e.wheel.windowID,
                MouseWheel{LineDelta{e.wheel.preciseX * flip, e.wheel.preciseY * flip},
                           TouchPhase::Moved});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      read_touch(e.type, e.tfinger, sink);
      break;
    default:
      break;
  }
}

void SdlEventReader::read_window(const SDL_WindowEvent& w, SdlEventSink& sink) {
  using namespace window_event;
  switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      sink.send(w.windowID,
                Resized{PhysicalSize{static_cast<std::uint32_t>(std::max(w.data1, 0)),
                                     static_cast<std::uint32_t>(std::max(w.data2, 0))}});
      break;
    case SDL_WINDOWEVENT_MOVED:
      sink.send(w.windowID, Moved{PhysicalPosition{w.data1, w.data2}});
      break;
    // SDL reports the window manager's WM_DELETE_WINDOW as a close.
    case SDL_WINDOWEVENT_CLOSE:
      sink.send(w.windowID, CloseRequested{});
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      sink.send(w.windowID, Focused{true});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      sink.send(w.windowID, Focused{false});
      break;
    case SDL_WINDOWEVENT_ENTER:
      sink.send(w.windowID, CursorEntered{});
      break;
    case SDL_WINDOWEVENT_LEAVE:
      sink.send(w.windowID, CursorLeft{});
      break;
    // The host knows a minimised window by its empty size.
    case SDL_WINDOWEVENT_MINIMIZED:
      minimized_.insert(w.windowID);
      sink.send(w.windowID, Resized{PhysicalSize{0, 0}});
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (minimized_.erase(w.windowID) != 0) {
        if (auto size = sink.inner_size(w.windowID)) sink.send(w.windowID, Resized{*size});
      }
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      sink.exposed(w.windowID);
      break;
    default:
      break;
  }
}

// The state the key event carries: SDL's current state has already taken
// in every event it pumped, and keys queued faster than the loop turns
// would all read the last one.
void SdlEventReader::note_modifiers(std::uint32_t window, std::uint16_t mod, SdlEventSink& sink) {
  const std::uint32_t now = modifier_bits(static_cast<SDL_Keymod>(mod));
  if (now == modifiers_) return;
  modifiers_ = now;
  sink.send(window, window_event::ModifiersChanged{now});
}

void SdlEventReader::read_key(const SDL_KeyboardEvent& key, SdlEventSink& sink) {
  note_modifiers(key.windowID, key.keysym.mod, sink);
  KeyEvent event;
  event.logical = logical_key_for_keycode(key.keysym.sym);
  event.physical = physical_key_for_scancode(key.keysym.scancode);
  event.location = key_location_for_scancode(key.keysym.scancode);
  event.pressed = key.state == SDL_PRESSED;
  event.repeat = key.repeat != 0;
  if (event.pressed) event.text = sink.take_typed_text(key.windowID);
  sink.send(key.windowID, window_event::KeyboardInput{std::move(event), false});
}

void SdlEventReader::read_preedit(const SDL_TextEditingEvent& edit, SdlEventSink& sink) const {
  ImePreedit preedit;
  preedit.text = field_text(edit.text);
  if (!preedit.text.empty()) {
    // An input method's start and length are its own: wide, negative or
    // past the text, they still name a range inside it.
    const std::int64_t start = std::max(edit.start, 0);
    const std::int64_t end = start + std::max(edit.length, 0);
    preedit.cursor =
        std::make_pair(byte_offset(preedit.text, start), byte_offset(preedit.text, end));
  }
  sink.send(edit.windowID, window_event::Ime{std::move(preedit)});
}

void SdlEventReader::read_touch(std::uint32_t type, const SDL_TouchFingerEvent& finger,
                                SdlEventSink& sink) {
  if (!finite(finger.x, finger.y)) return;
  const PhysicalSize size = sink.inner_size(finger.windowID).value_or(PhysicalSize{});
  const TouchPhase phase = type == SDL_FINGERDOWN ? TouchPhase::Started
                           : type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
  std::optional<double> force;
  if (std::isfinite(finger.pressure)) force = double(finger.pressure);
  sink.send(finger.windowID, window_event::Touch{phase, double(finger.x) * size.width,
                                                 double(finger.y) * size.height, force,
                                                 static_cast<std::uint64_t>(finger.fingerId)});
}

}  // namespace wsys
