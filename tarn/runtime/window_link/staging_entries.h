#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// A staging buffer the renderer fills for a frame.
struct StagingEntry {
  std::uint64_t frame = 0;
  std::vector<std::uint8_t> bytes;
};

// Keeps, in order, the entries that hold bytes and belong to a frame at or
// before `limit`; the others are freed.
void keep_ready_staging_entries(std::vector<StagingEntry>& entries, std::uint64_t limit);

}  // namespace tarn
