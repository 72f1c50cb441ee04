#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The hover-delay machine: an element may ask to hear of a hover only after
// the pointer rested on it for a while, and of its end only after a grace
// time, so that a tooltip neither flashes nor drops while the pointer
// crosses a gap.
namespace tarn {

enum class HoverDelayState : std::uint64_t { PendingShow = 0, Shown = 1, PendingHide = 2 };

// At most one per element, in insertion order; an entry that changes moves
// to the end.
struct HoverDelayEntry {
  std::string path;
  HoverDelayState state = HoverDelayState::PendingShow;
  double time = 0.0;  // when to show or to hide; unused while shown
};

namespace hover_delay {

// The element's hover was recomputed.
struct Update {
  bool hovered = false;
  bool show_allowed = false;
  float delay_in = 0.0f;
  float delay_out = 0.0f;
  double now = 0.0;
};
// A frame runs after a wake time.
struct Due {
  double now = 0.0;
};
// Drops a pending show; a shown element stays.
struct CancelPending {};
// The element left the tree: it stops being shown at once.
struct HideNow {};

}  // namespace hover_delay

using HoverDelayEvent = std::variant<hover_delay::Update, hover_delay::Due,
                                     hover_delay::CancelPending, hover_delay::HideNow>;

// A change with a due time asks the caller to wake then; one without
// reports the new shown state.
struct HoverDelayChange {
  std::optional<double> due;
  bool visible = false;

  friend bool operator==(const HoverDelayChange&, const HoverDelayChange&) = default;
};
using HoverDelayOutcome = std::optional<HoverDelayChange>;

HoverDelayOutcome hover_delay_step(std::vector<HoverDelayEntry>& entries, std::string_view path,
                                   const HoverDelayEvent& event);

// Removes the element's entry; true when it was shown or pending hide, so
// that the caller reports the end of the hover.
bool hover_delay_forget(std::vector<HoverDelayEntry>& entries, std::string_view path);

}  // namespace tarn
