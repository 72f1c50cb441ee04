#pragma once

#include <cstdint>
#include <string_view>

namespace tarn {

struct RetainedTree;
struct WindowMetrics;
struct FocusRecord;
struct ScrollTable;
struct ModalRecord;
struct WindowState;
class FieldScrollMemory;

// The runtime's records the accessibility tree is read from; all borrowed.
struct A11yInputs {
  const RetainedTree& tree;
  const WindowMetrics& metrics;
  const FocusRecord& focus;
  const ScrollTable& scroll;
  const ModalRecord& modal;
  const WindowState& window;
  // The title the application set at run time; empty when none.
  std::string_view title;
  // The commit counter, which every commit increases.
  std::uint64_t commit_generation = 0;
  // The sideways shifts of single-line fields; none in a headless build.
  const FieldScrollMemory* field_scroll = nullptr;
};

}  // namespace tarn
