#pragma once

// Which elements the pointer hovers and how they show it: the hover
// target gets `Hover`, elements with a hover-change handler get
// `HoverChange` as they enter and leave the chain under the pointer (after
// their delays), and elements with hover or press styling animate the
// hover and press channels paint reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/paint/hit_queries.h"

namespace tarn {

class Scene;
struct FocusRecord;
struct PointerState;

struct HoverCx {
  PointerState& state;
  std::vector<QueuedInput>& queue;
  // A hovered menu or list item takes focus.
  const FocusRecord& focus;
  HitCx hit;
  double now = 0.0;
  // The runtime's wake times, sorted: a delayed hover change adds its own.
  std::vector<double>& deadlines;
};

// What the hover chain's changes write: the pointer's state, the events
// they queue, where elements are, and the delays that run on the runtime
// clock and wake it.
struct HoverChainCx {
  PointerState& state;
  std::vector<QueuedInput>& queue;
  HitCx hit;
  double now = 0.0;
  std::vector<double>& deadlines;
};

template <class Records>
[[nodiscard]] HoverChainCx hover_chain_records_of(const Records& r) {
  return HoverChainCx{r.state, r.queue, r.hit, r.now, r.deadlines};
}

// What the hover chain and the styling of hovered and pressed elements
// read: the pointer's state, where elements are, and focus, which shows
// hover on the element holding it and on those it lies in while it shows.
struct HoverReads {
  PointerState& state;
  HitCx hit;
  const FocusRecord& focus;
};

// After a move and after paint built the hit list: the hover target, its
// `Hover`, the hover chain with its changes and delays, and the focus a
// hovered menu or list item takes (`HoverFocus`).
void hover_target_update(const HoverCx& cx);

// Any layout motion running: a frame, offset or travel track moves.
[[nodiscard]] bool layout_motion_live(const HitCx& cx);
// The element or an ancestor moves by a frame, offset or travel track.
[[nodiscard]] bool element_moving(const HitCx& cx, std::uint32_t index);

// A pointer move or press while layout motion runs makes hover follow the
// pointer at once, until the motion ends.
void note_pointer_motion(PointerState& state, const HitCx& hit);

// Whether an element whose hover would change is moving: then hover waits
// for it, unless a press is held or hover follows the pointer.
[[nodiscard]] bool hover_motion_pending(const HoverReads& cx, std::optional<std::uint32_t> target,
                                        const std::vector<std::string>& chain);

// The elements under the pointer with a hover-change handler, each path
// once, bottom first; while a press is held, the pressed element and its
// ancestors stay in it.
[[nodiscard]] std::vector<std::string> hover_chain_at(const HoverReads& cx);

// After a move: whether an element that shows hover is now over or off the
// pointer against what its fill heads to, so that a frame must paint.
[[nodiscard]] bool hover_styling_stale(const HoverReads& cx);

// The styling step at the end of paint: hover (channel 73) and press
// (channel 74) of every element that shows them, and the press scale of
// elements with a press value. Answers whether any changed, so that
// frames keep coming while they animate.
bool update_hover(const HoverReads& cx, Scene& scene);

}  // namespace tarn
