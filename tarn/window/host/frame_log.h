#pragma once

// The host's frame log: one line for every frame the window host lays out,
// naming what asked for it, so that a window that keeps drawing with
// nothing to show can be told from one that sleeps.

#include <string_view>

#include "tarn/states/handler_cx.h"

namespace tarn {

struct Runtime;

// What the host knows of a frame before it runs.
struct FrameAsk {
  bool exposed = false;
  // The window needs a complete frame (new, shown, resized).
  bool whole = false;
  // The timer turn asked for the redraw.
  bool timer_asked = false;
  // Something of the host asked for it through the redraw gate.
  bool asked = false;
  // The first-frame timer still steps.
  bool first_frame = false;
  Instant now{};
};

// The first reason that holds, in the order a frame serves them; "none"
// when nothing asked.
[[nodiscard]] std::string_view frame_reason(const Runtime& runtime, const FrameAsk& ask);

// Adds "frame <n> <reason>" to the log when TARN_FRAME_LOG names one; a
// log that cannot be written is left alone.
void log_host_frame(const Runtime& runtime, const FrameAsk& ask);

}  // namespace tarn
