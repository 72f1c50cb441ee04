#pragma once

// A drag out of one of the loop's windows into another program, by XDND:
// the pointer and the keyboard are grabbed on the window, each motion
// looks for the XDND-aware window under the pointer (through window
// manager frames), and the data is served as XdndSelection from a window
// of the drag's own that SDL does not know. A target that does not answer
// a position within its limit has refused; one that does not finish a
// drop within its limit has cancelled it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/wsys/drag_out.h"
#include "platform/wsys/events.h"
#include "platform/wsys/x_dispatch.h"

struct _XDisplay;

namespace wsys {

inline constexpr std::chrono::milliseconds kDragStatusLimit{2000};
inline constexpr std::chrono::milliseconds kDragFinishLimit{5000};

class XDragSource final : public XEventReader {
 public:
  // `own` tells whether an X window is one of the program's own.
  XDragSource(_XDisplay* display, std::function<bool(std::uint64_t)> own);
  ~XDragSource();
  XDragSource(const XDragSource&) = delete;
  XDragSource& operator=(const XDragSource&) = delete;

  [[nodiscard]] bool running() const;
  // Grabs the pointer on the window and takes the selection; a grab the
  // server refuses ends the drag `Cancelled`.
  void start(std::uint64_t x_window, DragOut drag, DragOutDone done, Instant now);
  // The window the drag came from went away.
  void cancel();

  void read_x_event(const _XEvent& event, LoopHandler& handler) override;
  void expire(Instant now);
  [[nodiscard]] std::optional<Instant> deadline() const;
  // This drag's own window, which the program's drop targets ignore.
  [[nodiscard]] std::optional<std::uint64_t> source_window() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace wsys
