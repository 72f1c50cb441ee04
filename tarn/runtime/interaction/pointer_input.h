#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/interaction/delay_controller.h"
#include "tarn/runtime/interaction/drag_ends.h"
#include "tarn/runtime/interaction/external_drag.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/interaction/touch_arbiter.h"
#include "tarn/runtime/interaction/touch_track.h"
#include "tarn/runtime/interaction/wheel_latch.h"
#include "tarn/states/handlers.h"
#include "tarn/states/pointer_button.h"

namespace tarn {

// Whether a pointer's motion has come to rest; one that has not keeps the
// frame loop live.
enum class PointerMotionState : std::uint8_t { Unsettled, Settled };

// One pointer's motion state.
struct PointerRecord {
  PointerMotionState state = PointerMotionState::Settled;
};

// A drag-out waiting for the window host's system drag, in logical units:
// the element, what it drags, and where its drag image comes from.
struct DragOutRecord {
  std::string path;
  DragOutPayload payload;
  Rect visible;
  Rect drawn;
  Point press_point;
};

// An on_drag handler's wish to be called again after the delay.
struct DragRepeat {
  std::string path;
  std::chrono::nanoseconds delay{0};
};

// The repeat of a drag handler's call that comes due next, on the runtime
// clock, for the element whose press is held.
struct DueDragRepeat {
  std::string path;
  double due = 0.0;
};

// A secondary or middle press held until its release, on the element that
// takes it.
struct ButtonPress {
  PointerButton button = PointerButton::Primary;
  std::uint16_t button_id = 0;
  std::string path;
  // A secondary press on a link of the text at `path`: the link's index.
  std::optional<std::uint64_t> link;
  // The pointer's interaction was cancelled while this secondary press
  // waited for its release: the press stays, and its release cancels
  // again once it has run.
  bool hand_off = false;
};

// The pointers over the window, their drags and drops, and the wheel.
struct PointerInput {
  PointerState state;
  std::vector<PointerRecord> records;
  std::uint8_t left = 0;
  std::optional<double> deadline;
  std::optional<std::string> pending_drag_end;
  // Drags out of the window that the window system ended, with how.
  std::vector<ExternalDragEnd> drag_end_list;
  std::uint32_t open_drags = 0;
  std::uint8_t file_drop = 0;
  std::optional<ExternalDrag> external_drag;
  std::optional<DropHover> drop_hover;
  // On while the window host can run a system drag for a drag-out.
  bool drag_out_mode = false;
  std::optional<DragOutRecord> pending_drag_out;
  float drag_carry = 0.0f;
  std::vector<DragRepeat> drag_repeats;
  std::optional<DueDragRepeat> drag_repeat_due;
  WheelLatch wheel_latch;
  ScrollLatch scroll_latch;
  std::optional<ButtonPress> button_press;
  TouchArbiter touch_arbiter;
  TouchTrack touch_track;
  // The hover hint machine: the tooltip's timer. The delay is the
  // runtime's setting; the wait is what the current wait runs for (the
  // setting, a tooltip style's own delay, or the shorter wait of a tooltip
  // that follows a shown one).
  DelayController delay_controller;
  double hover_hint_delay = 0.5;
  double hover_hint_wait = 0.5;
};

}  // namespace tarn
