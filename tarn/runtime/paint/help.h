#pragma once

// Tooltips and the help list: after the walk, the paint pass picks the
// element or link the tooltip belongs to, hands it to the tooltip timer,
// and draws the tooltip that is shown and the one fading out.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tarn/runtime/paint/records/tooltip_help.h"

namespace tarn {

struct PaintCx;
struct PointerInput;

// Diagnostics printed once per (path, kind) pair for the runtime's life.
using WarnedOnce = std::set<std::pair<std::string, std::string>>;

enum class TooltipTargetKind : std::uint8_t {
  Outside = 0,    // the pointer is outside the window or has no position
  Nothing = 1,    // nothing under the pointer has a tooltip
  Show = 2,       // under the pointer and uncovered
  IfCurrent = 3,  // counts only if it is the current one (covered, or a menu is open)
  Focused = 4,    // the keyboard-focused element
  Pinned = 5,
};

struct TooltipTarget {
  TooltipTargetKind kind = TooltipTargetKind::Outside;
  std::string key_path;
  TooltipKind source = TooltipKind::Element;
  std::uint64_t link = 0;
};

// After the walk, once the region lists are final: the help list, the
// tooltip's target handed to the timer, the fading-out and the shown
// tooltip drawn on top, and wakes while either fades. A tooltip whose
// element is gone is reported once in `warned_once`.
void update_tooltip(const PaintCx& px, PointerInput& pointer, WarnedOnce& warned_once);

// The tooltip timer: this frame's target goes to the pointer's hover hint
// machine, which waits out `delay` (or `second` after a shown tooltip, or
// nothing for a pinned one) and shows it; `help.state` follows. A hidden
// tooltip that was shown moves to the fading-out record when `fade_out`.
// The wake at the end of a wait is the hint machine's (`schedule_wake`).
void tooltip_timer_step(TooltipHelp& help, PointerInput& pointer, const TooltipTarget& target,
                        double delay, double second, double clock, bool fade_out);

}  // namespace tarn
