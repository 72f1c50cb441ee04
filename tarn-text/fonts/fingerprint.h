#pragma once

// A font file's fingerprint, the same in every process: a folded-multiply
// hash of its first and last 64 KiB and of its "head" table, which by the
// OpenType standard holds the checksum adjustment and modification date.

#include <cstdint>
#include <span>

namespace tarn {

[[nodiscard]] uint64_t fold_hash_font_prefix(std::span<const uint8_t> bytes);

}  // namespace tarn
