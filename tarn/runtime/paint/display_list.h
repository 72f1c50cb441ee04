#pragma once

#include <cstdint>
#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

// How much of a glyph-atlas page a frame's text covers.
struct GlyphPageUse {
  uint16_t page = 0;
  uint32_t area = 0;  // texels

  friend bool operator==(const GlyphPageUse&, const GlyphPageUse&) = default;
};

// What a frame's paint produces for the renderers: its drawing records,
// back to front, and the lists that run beside them.
struct DisplayList {
  std::vector<Instance> instances;
  // The spring node moving each record, parallel to `instances` while the
  // runtime tags owners.
  std::vector<uint32_t> spring_ids;
  // Native surfaces drawn between the records.
  std::vector<SurfacePlacement> surfaces;
  std::vector<GlyphPageUse> glyph_pages;
};

}  // namespace tarn
