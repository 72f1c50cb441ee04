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
struct LinksCx;
struct TooltipRecord;
class VirtualListTable;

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
  // Where texts lay out their links; none in a headless build.
  const LinksCx* links = nullptr;
  // The tooltip shown this frame; none while no tooltip shows.
  const TooltipRecord* tooltip = nullptr;
  // The virtual lists, by the paths of their stacks; none in a tree
  // without them.
  const VirtualListTable* lists = nullptr;
};

}  // namespace tarn
