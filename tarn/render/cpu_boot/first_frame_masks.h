#pragma once

// The first CPU frame's glyph masks: masks the atlas placed for the GPU to
// fill from their outlines are rasterised on the CPU painter pool and
// written into the pages, and their rows marked for upload.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "tarn-text/outline/coverage.h"
#include "tarn-text/outline/fill_requests.h"

namespace tarn {

class GlyphAtlas;
class PaintPool;

// One thread per this many texels of mask area.
inline constexpr std::uint64_t kMaskAreaPerThread = 1500;

// The painting threads that help a fill of `area` texels.
std::uint32_t mask_fill_extra_threads(std::uint64_t area, std::uint32_t pool_threads);

// A group's masks, put there by the thread that filled it.
struct MaskSlot {
  std::mutex lock;
  std::vector<std::vector<std::uint8_t>> masks;
};

struct MaskGroupsJob {
  std::atomic<std::uint64_t>* next = nullptr;
  std::span<const std::vector<std::uint32_t>> groups;
  std::span<const FillRequest> requests;
  std::span<const OutlineTexel> outlines;
  std::span<MaskSlot> slots;
};

// The body each taking-part thread runs: groups claimed in turn until none
// is left.
void fill_mask_groups(const MaskGroupsJob& job);

// Returns once every taken request is rasterised and copied into its page;
// a request that reaches past its page copies only what lies inside it.
void fill_first_frame_masks(GlyphAtlas& atlas, PaintPool& pool);

}  // namespace tarn
