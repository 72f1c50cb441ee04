#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace tarn {

// Touch input's targets for one touch: the element under it and the scroll
// container under it with its vertical offset.
struct TouchTargets {
  bool primary = false;
  std::uint64_t first_id = 0;
  double first_value = 0.0;
  bool has_second = false;
  std::uint64_t second_id = 0;
  double second_value = 0.0;
  bool claim = false;
};
struct TouchStart {
  bool press = false;
  std::uint64_t press_id = 0;
  double press_value = 0.0;
  bool scroll = false;
  std::uint64_t scroll_id = 0;
  double scroll_value = 0.0;
};
// A touch ended (amount: the release speed), or the touch deadline passed.
struct TouchEnd {
  std::uint32_t end = 0;
  std::uint64_t id = 0;
  float amount = 0.0f;
};
struct TouchDragMove {
  std::uint64_t id = 0;
  float amount = 0.0f;  // the touch position
};
struct TouchScrolled {
  std::uint64_t id = 0;
  double offset = 0.0;
  float amount = 0.0f;
  bool claimed = false;
};
struct TouchCapture {
  bool keep = false;
};
using TouchEvent =
    std::variant<TouchTargets, TouchStart, TouchEnd, TouchDragMove, TouchScrolled, TouchCapture>;

// What the capture step does for the arbiter, by `TouchAction::kind`.
enum class CaptureEffect : std::uint8_t {
  StopVertical = 0,
  StopHorizontal = 1,
  Fling = 2,       // amount: the lift velocity
  DragTo = 3,      // amount: the finger's travel since the capture began; value: the start offset
  HoldBounds = 4,  // value: the axis's maximum offset
  Coast = 5,       // amount: the time step; value: the axis's maximum offset
};

// One capture effect; flag bit 0 set: it acts on the horizontal axis.
struct TouchAction {
  CaptureEffect kind = CaptureEffect::StopVertical;
  std::uint8_t flag = 0;
  float amount = 0.0f;
  std::uint64_t node_id = 0;
  double value = 0.0;

  friend bool operator==(const TouchAction&, const TouchAction&) = default;
};

// Where the touch the arbiter tracks stands: pressed, tracking a target,
// released or timed out, dropped by the capture step.
enum class TouchArbiterPhase : std::uint8_t { Pressed, Tracking, Released, Dropped };

// Tracks the one node that takes the current touch.
struct TouchArbiter {
  TouchArbiterPhase phase = TouchArbiterPhase::Pressed;
  bool claimed = false;
  std::uint64_t target = 0;
  double value = 0.0;

  std::vector<TouchAction> step(const TouchEvent& event);

 private:
  void on_targets(const TouchTargets& e);
  std::vector<TouchAction> on_start(const TouchStart& e);
  std::vector<TouchAction> on_end(const TouchEnd& e);
  std::vector<TouchAction> on_scrolled(const TouchScrolled& e) const;
};

}  // namespace tarn
