#pragma once

// The loop's windows as XDND drop targets: each says it speaks XDND, and
// a drag from another program that offers `text/uri-list` has its list
// read at once, when it enters, so that the window hears the files while
// they hover. The list arrives as a selection on a window of its own that
// SDL does not know, so SDL's own drop handling never reads it. What a peer
// sends is checked before use; a list that does not come within its limit
// counts as none.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/wsys/event_loop.h"
#include "platform/wsys/x_dispatch.h"

struct _XDisplay;

namespace wsys {

inline constexpr std::chrono::milliseconds kDropListLimit{2000};

class XDropTarget final : public XEventReader {
 public:
  XDropTarget(_XDisplay* display, EventLoop& loop);
  ~XDropTarget();
  XDropTarget(const XDropTarget&) = delete;
  XDropTarget& operator=(const XDropTarget&) = delete;

  // The window takes drops from now on, until it is forgotten.
  void add_window(WindowId id, std::uint64_t x_window);
  void forget_window(WindowId id);
  // X windows of this program's own drag, whose drags the windows ignore.
  void set_own_source(std::optional<std::uint64_t> source);

  void read_x_event(const _XEvent& event, LoopHandler& handler) override;
  // Gives up a list that did not come in time: a drop waiting for it is
  // refused.
  void expire(Instant now, LoopHandler& handler);
  [[nodiscard]] std::optional<Instant> deadline() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace wsys
