#pragma once

#include <cstdint>

namespace tarn {

// What a frame's handlers asked of the render: a level (a mark), the second
// mark that lets the frame's reveals animate, or both. A raised mark is
// the weaker level: any merge promotes it.
enum class RenderMark : std::uint8_t {
  None,
  Raised,
  Marked,
  MarkedWithSecond,
  SecondOnly,
};

[[nodiscard]] constexpr bool has_second_mark(RenderMark mark) {
  return mark == RenderMark::MarkedWithSecond || mark == RenderMark::SecondOnly;
}

// A level of either strength, with or without the second mark: the frame's
// reveals are served by it.
[[nodiscard]] constexpr bool carries_level(RenderMark mark) {
  return mark == RenderMark::Raised || mark == RenderMark::Marked ||
         mark == RenderMark::MarkedWithSecond;
}

// The mark of a handler that changed its state: marked, keeping the second
// mark.
[[nodiscard]] constexpr RenderMark with_state_mark(RenderMark mark) {
  return has_second_mark(mark) ? RenderMark::MarkedWithSecond : RenderMark::Marked;
}

// The mark a focus ring raises: none becomes raised, a raised one marked,
// and the second mark alone gains a level.
[[nodiscard]] constexpr RenderMark raised_render_mark(RenderMark mark) {
  switch (mark) {
    case RenderMark::None:
      return RenderMark::Raised;
    case RenderMark::Raised:
    case RenderMark::Marked:
      return RenderMark::Marked;
    case RenderMark::MarkedWithSecond:
    case RenderMark::SecondOnly:
      return RenderMark::MarkedWithSecond;
  }
  return mark;
}

// Two contexts' marks merged: a level from either side (a raised one
// promoted) and the second mark from either side.
[[nodiscard]] constexpr RenderMark merge_render_mark(RenderMark target, RenderMark other) {
  const bool level = carries_level(target) || carries_level(other);
  const bool second = has_second_mark(target) || has_second_mark(other);
  if (level) return second ? RenderMark::MarkedWithSecond : RenderMark::Marked;
  return second ? RenderMark::SecondOnly : RenderMark::None;
}

}  // namespace tarn
