#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

// What a run of records binds besides the frame's own group.
enum class BatchTexture : std::uint8_t { GlyphPage, Image };

// Consecutive records [start, end) that draw with one texture binding.
struct DrawBatch {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  BatchTexture texture = BatchTexture::Image;
  std::uint64_t index = 0;
  friend bool operator==(const DrawBatch&, const DrawBatch&) = default;
};

// An effect slot or backdrop blur record with its place in the list.
struct EffectRecord {
  std::uint32_t index = 0;
  Instance instance;
};

// What the run drawer reads of a frame's records, rebuilt only when their
// kinds or count change.
struct FrameTables {
  bool valid = false;
  bool has_layer_composites = false;
  std::vector<std::uint8_t> kind_classes;
  std::vector<DrawBatch> batches;
  std::vector<EffectRecord> effects;
};

void rebuild_frame_tables(FrameTables& tables, std::span<const Instance> instances);
// The tables stay: each effect record's copy follows its record.
void refresh_effect_records(FrameTables& tables, std::span<const Instance> instances);

}  // namespace tarn
