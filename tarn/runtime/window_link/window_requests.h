#pragma once

// The window requests handlers and other threads make, as the runtime and
// the window host keep them between two syncs of the window.

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

#include "tarn/states/handler_cx.h"
#include "tarn/states/size_request_kind.h"

namespace tarn {

// The next number of the process-wide window request order; the first is
// 1. Handed out from any thread.
[[nodiscard]] std::uint64_t next_window_request_order();
// The same step on a given counter: a counter that would hand out 0 has
// handed out every number and stops the program.
[[nodiscard]] std::uint64_t take_window_request_order(std::atomic<std::uint64_t>& counter);

// A place-only or resize request with what the host merges into it.
struct SizeRequest {
  SizeRequestKind kind = SizeRequestKind::Place;
  float width = 0.0f;
  float height = 0.0f;
  bool transition = false;
  double transition_seconds = 0.0;
  std::uint8_t animate = 0;
  bool center = false;
  friend bool operator==(const SizeRequest&, const SizeRequest&) = default;
};

// A handler asks for its window's size through the window frame request,
// a resize or a place-only request; value A holds the
// logical size, the width in its low half; the flag byte centres the
// window on its monitor.
[[nodiscard]] WindowFrameRequest window_frame_for_size(float width, float height, bool resize,
                                                       bool center);
[[nodiscard]] std::pair<float, float> window_frame_size(const WindowFrameRequest& request);

// What the window's link record holds for the host between two syncs.
struct WindowRequestBlock {
  // The order number of the newest request in the block; 0 for none.
  std::uint64_t order = 0;
  // The application's wake function ran: a frame is due.
  bool pending = false;
  friend bool operator==(const WindowRequestBlock&, const WindowRequestBlock&) = default;
};

// What running a list of application requests did.
struct RequestsRun {
  bool ran = false;
  bool needs_frame = false;
};

// What the window's sync step took and ran: the link record's block,
// whether a queued application request ran and whether one asked for a
// frame.
struct AppSync {
  WindowRequestBlock block;
  bool ran = false;
  bool needs_frame = false;
};

}  // namespace tarn
