#pragma once

#include <string>
#include <vector>

namespace tarn {

// Interaction tracing and the motion inspector, and the recent texts
// tracing kept.
struct TraceRecord {
  bool tracing = false;
  bool motion_inspector = false;
  std::vector<std::string> trace_texts;
};

}  // namespace tarn
