#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

// A request that the element at `path` sticks to its container's top,
// `inset` points in, whatever its own sticky spec says.
struct StickyOverride {
  std::string path;
  float inset = 0.0f;
};

// The runtime's sticky headers: whether some element is sticky this frame,
// how far each node is displaced while stuck (points, by node index; 0 when
// not stuck), and the requests that make elements stick.
struct StickyState {
  bool on = false;
  std::vector<float> stuck_offsets;
  std::vector<StickyOverride> overrides;
};

}  // namespace tarn
