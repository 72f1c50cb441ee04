#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

// One open modal, the top one last: the path of its root element.
struct ModalEntry {
  std::string path;
};

// The window's open modals and the scope the top one traps focus in.
struct ModalRecord {
  // One byte per node, 1 inside the active modal scope; none without one.
  std::optional<std::vector<std::uint8_t>> mask;
  // The open modals, and the root node of the one that traps focus.
  std::vector<ModalEntry> stack;
  std::optional<std::uint32_t> trap_root;
};

}  // namespace tarn
