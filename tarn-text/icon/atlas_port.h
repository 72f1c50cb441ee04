#pragma once

#include <cstdint>
#include <optional>
#include <span>

// What the icon code needs of the glyph atlas: square icon slots with a
// one-pixel empty border, page generations, per-frame page usage and the
// fill serial. The glyph atlas implements it.
namespace tarn::icon {

struct AtlasSlot {
  uint32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  uint16_t page = 0;
  bool present = false;
  uint64_t generation = 0;
};

class IconAtlas {
 public:
  virtual ~IconAtlas() = default;
  // Reserves (size + 2)² pixels, writes the size × size mask inside the
  // border and counts the area as used this frame; none when no page can
  // place it.
  virtual std::optional<AtlasSlot> alloc_icon_slot(uint32_t size,
                                                   std::span<const uint8_t> mask) = 0;
  // Rewrites a slot in place, counting its area (upload) or not (refill);
  // false when the slot is not (size + 2) square or its generation is stale.
  virtual bool upload_icon_slot(const AtlasSlot& slot, uint64_t generation, uint32_t size,
                                std::span<const uint8_t> mask) = 0;
  virtual bool refill_icon_slot(const AtlasSlot& slot, uint64_t generation, uint32_t size,
                                std::span<const uint8_t> mask) = 0;
  // 0 for a page index beyond the page list.
  virtual uint64_t page_generation(uint16_t page) const = 0;
  // Marks the page used in this frame and adds to its used area (saturating).
  virtual void count_used(uint16_t page, uint32_t area) = 0;
  virtual uint64_t fill_serial() const = 0;

  bool slot_valid(const AtlasSlot& slot) const {
    return slot.present && slot.generation == page_generation(slot.page);
  }
  // Counts the slot's width × height as used this frame, saturating.
  void count_slot_used(const AtlasSlot& slot) {
    const uint64_t area = uint64_t{slot.width} * slot.height;
    count_used(slot.page, area > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(area));
  }
};

}  // namespace tarn::icon
