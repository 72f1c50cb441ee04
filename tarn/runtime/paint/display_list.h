#pragma once

#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

// What a frame's paint produces for the renderers: its drawing records,
// back to front.
struct DisplayList {
  std::vector<Instance> instances;
};

}  // namespace tarn
