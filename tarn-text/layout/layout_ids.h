#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace tarn {

// Gives every laid-out text a fresh id under its record's address. Ids come
// from one process-wide counter starting at 1, so 0 never names a layout
// and a reused address gets a new id.
class LayoutIdTable {
 public:
  static constexpr size_t kLimit = 8192;
  uint64_t register_layout_id(uint64_t address);
  // The id registered under `address`, 0 when none is.
  [[nodiscard]] uint64_t id_of(uint64_t address) const;
  [[nodiscard]] size_t size() const { return ids_.size(); }

 private:
  std::unordered_map<uint64_t, uint64_t> ids_;
};

// Two generations of layout marks: 1 marked this frame, 2 carried over from
// the previous frame; a mark lasts one frame past the last that set it.
class LayoutMarkTable {
 public:
  uint8_t layout_mark(uint64_t id, bool set);
  // Once per painted frame: this frame's marks become the previous ones.
  void swap_generations();

 private:
  std::unordered_map<uint64_t, uint8_t> current_;
  std::unordered_map<uint64_t, uint8_t> previous_;
};

}  // namespace tarn
