#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn-text/paint/tooltip_side.h"
#include "tarn/runtime/paint/records/input_regions.h"

namespace tarn {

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
  std::optional<TooltipSide> placement{};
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

}  // namespace tarn
