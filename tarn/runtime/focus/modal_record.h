#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

// One open modal, the top one last: the path of its root element, and the
// focus it gives back when it closes, with whether that showed the ring.
struct ModalEntry {
  std::string path;
  std::optional<std::string> restore;
  std::uint8_t restore_visible = 0;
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
