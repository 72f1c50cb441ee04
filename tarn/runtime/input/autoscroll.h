#pragma once

// The middle-button autoscroll, anchored at the press point: while the
// pointer stays more than 15 points from the anchor along an axis, the
// nearest container along that axis scrolls every frame, faster the
// further the pointer is. A pure machine: the input entries and the frame
// step feed it events and carry out what it answers.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "tarn-core/shape.h"
#include "tarn/states/pointer_button.h"

namespace tarn {

// A pointer button as the autoscroll tells them apart: other buttons by
// their id as well.
struct AutoscrollButton {
  PointerButton kind = PointerButton::Primary;
  std::uint16_t id = 0;  // only for Other

  friend bool operator==(const AutoscrollButton& a, const AutoscrollButton& b) {
    return a.kind == b.kind && (a.kind != PointerButton::Other || a.id == b.id);
  }
};

namespace anchor_autoscroll {
struct Idle {};
struct Active {
  std::optional<std::uint64_t> horizontal;  // container node ids
  std::optional<std::uint64_t> vertical;
  // Present while the pointer is outside the dead zone and ticks are due.
  std::optional<std::uint32_t> moving;
  Point anchor;
  Point pointer;
  double last_time = 0.0;
  // The middle button that started it is still down.
  bool held = true;
  // The pointer left the dead zone since the press or the last click.
  bool dragged = false;
};
// A press of `button` ended it; its release is swallowed too.
struct AwaitRelease {
  AutoscrollButton button;
};
}  // namespace anchor_autoscroll

using AnchorAutoscroll = std::variant<anchor_autoscroll::Idle, anchor_autoscroll::Active,
                                      anchor_autoscroll::AwaitRelease>;

namespace autoscroll_event {
struct Press {
  std::optional<std::uint64_t> horizontal;
  std::optional<std::uint64_t> vertical;
  Point position;
  double time = 0.0;
};
struct Move {
  Point position;
  double time = 0.0;
};
struct Tick {
  double time = 0.0;
  std::uint32_t serial = 0;
};
// The last scroll changed no offset.
struct Stalled {};
struct OtherPress {
  AutoscrollButton button;
};
struct Release {
  AutoscrollButton button;
};
struct KeyDown {};
struct Cancel {};
}  // namespace autoscroll_event

using AutoscrollEvent =
    std::variant<autoscroll_event::Press, autoscroll_event::Move, autoscroll_event::Tick,
                 autoscroll_event::Stalled, autoscroll_event::OtherPress, autoscroll_event::Release,
                 autoscroll_event::KeyDown, autoscroll_event::Cancel>;

namespace autoscroll_effect {
struct ScrollBy {
  std::optional<std::uint64_t> horizontal;
  std::optional<std::uint64_t> vertical;
  double dx = 0.0;  // positive with the pointer right of the anchor
  double dy = 0.0;  // positive with the pointer below it

  friend bool operator==(const ScrollBy&, const ScrollBy&) = default;
};
struct WakeAt {
  double time = 0.0;

  friend bool operator==(const WakeAt&, const WakeAt&) = default;
};
}  // namespace autoscroll_effect

using AutoscrollEffect = std::variant<autoscroll_effect::ScrollBy, autoscroll_effect::WakeAt>;

// At most two effects, held in place: a tick allocates nothing.
struct AutoscrollEffects {
  std::array<AutoscrollEffect, 2> items{};
  std::uint8_t count = 0;

  void push(AutoscrollEffect e) { items[count++] = e; }
  [[nodiscard]] const AutoscrollEffect* begin() const { return items.data(); }
  [[nodiscard]] const AutoscrollEffect* end() const { return items.data() + count; }
  [[nodiscard]] bool empty() const { return count == 0; }
};

// The runtime's autoscroll and the serial its ticks carry, which wraps.
struct AutoscrollRecord {
  AnchorAutoscroll state;
  std::uint32_t serial = 0;
};

struct AutoscrollOutcome {
  // The input event that became this event goes no further.
  bool consumed = false;
  AutoscrollEffects effects;
};

// Offset units a second along one axis for a pointer `d` from the anchor;
// 0 inside the dead zone, whose edge (15) is inside.
[[nodiscard]] float autoscroll_axis_speed(float d);

[[nodiscard]] AutoscrollOutcome anchor_autoscroll_event(AnchorAutoscroll& state,
                                                        std::uint32_t& serial,
                                                        const AutoscrollEvent& event);

// What a frame asks of the running autoscroll at the frame clock `now`;
// `containers_live` says whether a container it scrolls still has a
// scroll state, and cancels it when none has.
[[nodiscard]] AutoscrollEffects anchor_autoscroll_frame_tick(AnchorAutoscroll& state,
                                                             std::uint32_t& serial, double now,
                                                             bool containers_live);

// The direction the cursor shows: the signs of the two axis speeds.
struct AutoscrollDirection {
  int x = 0;
  int y = 0;

  friend bool operator==(const AutoscrollDirection&, const AutoscrollDirection&) = default;
};
[[nodiscard]] AutoscrollDirection autoscroll_direction(const anchor_autoscroll::Active& active);

// Whether the running autoscroll swallows a pressed key.
bool autoscroll_takes_key(AutoscrollRecord& record);

}  // namespace tarn
