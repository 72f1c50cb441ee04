/*
 * Drops, in one pass, staging entries that are empty or belong to later frames.
 */
#include "tarn/runtime/window_link/staging_entries.h"

namespace tarn {

void keep_ready_staging_entries(std::vector<StagingEntry>& entries, std::uint64_t limit) {
  std::erase_if(entries, [&](const StagingEntry& e) { return e.bytes.empty() || e.frame > limit; });
}

}  // namespace tarn
