#pragma once

// SDL's window and input events as the loop's window events. The reader
// keeps what the translation remembers between events (the modifiers last
// told, which windows are minimised, whether an input method's text is
// taken) and asks its sink for what only the live loop knows, so that it
// reads a replay of events as it reads SDL's queue.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/wsys/events.h"
#include "platform/wsys/geometry.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_TextEditingEvent;
struct SDL_TouchFingerEvent;
struct SDL_WindowEvent;

namespace wsys {

class SdlEventSink {
 public:
  virtual ~SdlEventSink() = default;
  // To the window's host, unless the window is gone.
  virtual void send(std::uint32_t window, WindowEvent event) = 0;
  [[nodiscard]] virtual std::optional<PhysicalSize> inner_size(std::uint32_t window) = 0;
  // The text a press typed: on X11 SDL queues it right behind the press.
  // Taken off the queue when it is there.
  [[nodiscard]] virtual std::optional<std::string> take_typed_text(std::uint32_t window) = 0;
  // The window manager uncovered part of the window.
  virtual void exposed(std::uint32_t window) = 0;
};

class SdlEventReader {
 public:
  void read(const SDL_Event& event, SdlEventSink& sink);
  void set_ime_allowed(bool allowed) { ime_allowed_ = allowed; }
  void forget_window(std::uint32_t window) { minimized_.erase(window); }

 private:
  void read_window(const SDL_WindowEvent& event, SdlEventSink& sink);
  void read_key(const SDL_KeyboardEvent& key, SdlEventSink& sink);
  void read_preedit(const SDL_TextEditingEvent& edit, SdlEventSink& sink) const;
  static void read_touch(std::uint32_t type, const SDL_TouchFingerEvent& finger,
                         SdlEventSink& sink);
  void note_modifiers(std::uint32_t window, std::uint16_t mod, SdlEventSink& sink);

  std::uint32_t modifiers_ = 0;
  std::unordered_set<std::uint32_t> minimized_;
  // Whether the focused element takes an input method's text; typed text
  // comes with every key press either way.
  bool ime_allowed_ = false;
};

}  // namespace wsys
