#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/wsys/events.h"
#include "platform/wsys/geometry.h"
#include "tarn/states/size_request_kind.h"

namespace tarn {

// The user events of the window-system loop, posted from any thread.
enum class HostEventKind : std::uint32_t {
  Wake = 2,
  Sync = 3,
  RuntimeWake = 4,
  Visibility = 5,
  BringToFront = 6,
  Move = 7,
  WindowLevel = 8,
  Placement = 9,
  SizeRequest = 10,
  WaitSignalled = 11,
  Activate = 12,
  Quit = 13,
  AccessibilityAction = 14,
  LoopWake = 15,
  GpuStarted = 16,
};

// What a window is asked to do with its visibility.
enum class WindowRequest : std::uint8_t { Show, Hide, ShowInactive, Close };

struct VisibilityPayload {
  WindowRequest request = WindowRequest::Show;
  // Handed on to the window's creation with a show-and-activate request.
  std::optional<std::string> text;
};

struct SizeRequestPayload {
  SizeRequestKind kind = SizeRequestKind::Place;
  float width = 0.0f;
  float height = 0.0f;
  std::uint8_t animate = 0;
  bool center = false;
};

// Why a quit event came: the session asks the quit hooks to run, or it
// ends; the application asks to quit, or to quit and start again.
enum class QuitCause : std::uint8_t { SessionQuery = 0, SessionEnds = 1, App = 2, AppRelaunch = 3 };

struct HostEvent {
  HostEventKind kind = HostEventKind::Wake;
  // The slot of the host the event is for.
  std::uint64_t slot = 0;
  std::variant<std::monostate, VisibilityPayload, wsys::PhysicalPosition, wsys::WindowLevel,
               QuitCause, SizeRequestPayload>
      payload;
};

// A host event as the loop's proxy carries it.
struct PostedHostEvent final : wsys::UserEvent {
  explicit PostedHostEvent(HostEvent e) : event(std::move(e)) {}
  HostEvent event;
};

}  // namespace tarn
