#pragma once

// When the kit's scroll bar shows: a machine over the area's fade state,
// fed by layout metrics and the pointer, answering with the state to keep
// and what to write to the bar's opacity.

#include <chrono>
#include <optional>
#include <variant>

namespace tarn::kit {

namespace fade {
// Faded out since `since`.
struct Hidden {
  double since = 0.0;
  friend bool operator==(const Hidden&, const Hidden&) = default;
};
// A show-hold-fade program runs and ends at `done`.
struct Fading {
  double done = 0.0;
  friend bool operator==(const Fading&, const Fading&) = default;
};
// Visible with no end.
struct Held {
  friend bool operator==(const Held&, const Held&) = default;
};
// Visible until `until`.
struct Lingering {
  double until = 0.0;
  friend bool operator==(const Lingering&, const Lingering&) = default;
};
}  // namespace fade

using FadePhase = std::variant<fade::Hidden, fade::Fading, fade::Held, fade::Lingering>;

// Until the frame time held, thumb changes that content changes cause are
// animated.
using Glide = std::optional<double>;

namespace fade {
// No metrics seen yet.
struct Unset {
  friend bool operator==(const Unset&, const Unset&) = default;
};
// The content fits, or the track is too short for a thumb.
struct Unscrollable {
  friend bool operator==(const Unscrollable&, const Unscrollable&) = default;
};
// The window always shows its scroll bars.
struct Pinned {
  Glide glide;
  friend bool operator==(const Pinned&, const Pinned&) = default;
};
// Shown while scrolling, faded afterwards.
struct Auto {
  Glide glide;
  FadePhase phase;
  friend bool operator==(const Auto&, const Auto&) = default;
};
}  // namespace fade

using FadeState = std::variant<fade::Unset, fade::Unscrollable, fade::Pinned, fade::Auto>;

// A write to the bar's opacity cell.
struct OpacityCommand {
  enum class Kind : std::uint8_t {
    Animate,       // to `value` with the binding's spring
    Set,           // to `value` at once
    ShowHoldFade,  // up to 1, held for `hold`, then down to 0
  };

  Kind kind = Kind::Set;
  float value = 0.0f;
  std::chrono::nanoseconds hold{0};

  friend bool operator==(const OpacityCommand&, const OpacityCommand&) = default;
};

// One layout report of the viewport, as the fade reads it.
struct MetricsMessage {
  std::chrono::nanoseconds hold{0};
  double now = 0.0;
  bool visible = false;
  bool autohide = false;
  bool scrolling = false;
  bool tree_changed = false;
  bool resized = false;
  bool content_changed = false;
  bool geometry_changed = false;
  bool dragging = false;
  bool active = false;  // the pointer is near the bar
};

struct FadeStep {
  FadeState next;
  std::optional<OpacityCommand> command;
  // Move the thumb with its spring rather than at once.
  bool animate = false;
  // Write the thumb even when its length did not change.
  bool force = false;
};

[[nodiscard]] FadeStep fade_on_metrics(const FadeState& state, const MetricsMessage& m);
// The pointer came near the bar, or a press began on it.
[[nodiscard]] FadeStep fade_on_activate(const FadeState& state);
// The pointer left the bar's zone, or a drag ended; `idle` when no drag
// runs and the pointer is not near.
[[nodiscard]] FadeStep fade_on_release(const FadeState& state, bool idle, double last_time,
                                       std::chrono::nanoseconds hold);

}  // namespace tarn::kit
