#include "tarn/runtime/anchor/placement.h"

#include <algorithm>
#include <cmath>

#include "tarn/el/anchor.h"

namespace tarn {
namespace {

enum class Align : std::uint8_t { Start = 0, Center = 1, End = 2 };

// One axis of the placement: the anchor's near and far edges on it, the
// element's extent and the window's.
struct Axis {
  float near = 0.0f;
  float far = 0.0f;
  float size = 0.0f;
  float extent = 0.0f;
};

float cross_position(Align align, const Axis& a) {
  switch (align) {
    case Align::Center:
      return (a.near + a.far - a.size) / 2.0f;
    case Align::End:
      return a.far - a.size;
    case Align::Start:
      break;
  }
  return a.near;
}

// Before the anchor (above, or left), flipping after it when it does not
// fit before but does after; after it, the other way round.
float main_position(bool before, float gap, const Axis& a) {
  const float ahead = a.near - a.size - gap;
  const float behind = a.far + gap;
  if (before)
    return ahead < kAnchorMargin && behind + a.size <= a.extent - kAnchorMargin ? behind : ahead;
  return behind + a.size > a.extent - kAnchorMargin && ahead >= kAnchorMargin ? ahead : behind;
}

// An end-aligned element that crosses the near margin takes start
// alignment when that fits, a start-aligned one crossing the far margin end
// alignment; centred ones stay.
float cross_fallback(Align align, float at, const Axis& a) {
  if (align == Align::End && at < kAnchorMargin && a.near + a.size <= a.extent - kAnchorMargin)
    return a.near;
  if (align == Align::Start && at + a.size > a.extent - kAnchorMargin &&
      a.far - a.size >= kAnchorMargin)
    return a.far - a.size;
  return at;
}

float snapped(float v) {
  return std::floor(v + 0.5f);
}

}  // namespace

Point anchored_position(const AnchorSpec& spec, const Corners& anchor, float width, float height,
                        float window_width, float window_height) {
  const bool vertical = spec.side == AnchorSide::Top || spec.side == AnchorSide::Bottom;
  const bool before = spec.side == AnchorSide::Top || spec.side == AnchorSide::Left;
  const Axis horizontal{anchor[0], anchor[2], width, window_width};
  const Axis upright{anchor[1], anchor[3], height, window_height};
  const Axis& cross_axis = vertical ? horizontal : upright;
  const Axis& main_axis = vertical ? upright : horizontal;
  const auto align = static_cast<Align>(spec.align);

  float cross = cross_fallback(align, cross_position(align, cross_axis), cross_axis);
  cross = std::clamp(cross, kAnchorMargin,
                     std::max(cross_axis.extent - cross_axis.size - kAnchorMargin, kAnchorMargin));
  float main = std::max(main_position(before, spec.gap, main_axis), kAnchorMargin);
  if (spec.snap) {
    cross = snapped(cross);
    main = snapped(main);
  }
  return vertical ? Point{cross, main} : Point{main, cross};
}

}  // namespace tarn
