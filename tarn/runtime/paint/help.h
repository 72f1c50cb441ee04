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

#include "tarn/runtime/paint/hit.h"

namespace tarn {

struct PaintCx;
struct PointerInput;

// Diagnostics printed once per (path, kind) pair for the runtime's life.
using WarnedOnce = std::set<std::pair<std::string, std::string>>;

namespace input {

// How tooltips come and go: an optional runtime setting. Without one the
// runtime's hover hint delay applies, nothing fades and the tooltip is drawn at full
// size at once. (The painter's `tarn::TooltipStyle` is how they look.)
struct TooltipStyle {
  std::optional<double> show_delay;  // seconds; none: the runtime's default
  double second_duration = 0.0;      // handed to the timer
  double fade_in = 0.0;
  double fade_out = 0.0;
  float start_scale = 1.0f;
  bool focus = false;  // tooltips for the keyboard-focused element
};

}  // namespace input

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

// The tooltip as the timer leaves it: nothing shown, waiting since a time
// for `wait` to pass, or showing a target since a time. The waiting itself
// is the pointer's hover hint machine's.
struct TooltipState {
  enum class Phase : std::uint8_t { Hidden, Waiting, Shown };
  Phase phase = Phase::Hidden;
  double since = 0.0;
  double wait = 0.0;
  TooltipKind source = TooltipKind::Element;
  std::uint64_t link = 0;
  std::string key_path;
};

// A tooltip as drawn this frame: anchor in logical pixels (min and max
// corners) and the bubble the painter returned (x, y, width, height).
struct TooltipRecord {
  std::string text;
  std::array<float, 4> anchor{};
  float opacity = 1.0f;
  float scale = 1.0f;
  std::uint8_t placement = 4;
  std::string accessible_text;  // separators shown as spaces and line feeds
  std::array<float, 4> bubble{};
  double fade_start = 0.0;  // the fading-out record's
};

// One visible tooltip text and an uncovered piece of its element, window
// coordinates.
struct HelpRecord {
  std::string text;
  std::array<float, 4> rect{};
};

// The runtime's tooltip and help-list state, kept between passes.
struct TooltipHelp {
  std::optional<input::TooltipStyle> style;
  TooltipState state;
  std::optional<TooltipRecord> current;
  std::optional<TooltipRecord> fading;
  bool help_list_on = false;
  std::vector<HelpRecord> help;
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
