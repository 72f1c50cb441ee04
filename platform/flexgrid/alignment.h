#pragma once

#include <cstddef>

#include "platform/flexgrid/style.h"

namespace flexgrid {

// Where the first subject goes and the space between subjects.
struct Distribution {
  float start = 0.0f;
  float between = 0.0f;
};

// justify-content and align-content over `count` subjects with `free`
// space left (CSS Box Alignment §5.3); `start_is_end` swaps start and end
// for reversed flex containers.
inline Distribution distribute_content(ContentAlignment a, float free, std::size_t count,
                                       bool start_is_end) {
  auto n = static_cast<float>(count);
  if (free < 0 && a.overflow == OverflowPosition::Safe) return {};
  switch (a.keyword) {
    case ContentAlign::Start:
      return {start_is_end ? free : 0.0f, 0.0f};
    case ContentAlign::End:
      return {start_is_end ? 0.0f : free, 0.0f};
    case ContentAlign::FlexEnd:
      return {free, 0.0f};
    case ContentAlign::Center:
      return {free / 2, 0.0f};
    case ContentAlign::SpaceBetween:
      if (count > 1 && free > 0) return {0.0f, free / (n - 1)};
      return {};
    // The fallback of both is `safe center` (CSS Box Alignment §5.3): an
    // overflow starts at the start edge.
    case ContentAlign::SpaceAround:
      if (free > 0) return {free / n / 2, free / n};
      return {};
    case ContentAlign::SpaceEvenly:
      if (free > 0) return {free / (n + 1), free / (n + 1)};
      return {};
    default:
      return {};
  }
}

}  // namespace flexgrid
