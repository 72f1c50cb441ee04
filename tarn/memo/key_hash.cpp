/*
 * Hashes one string, or two in a fixed order, with a fresh KeyHasher per call.
 */
#include "tarn/memo/key_hash.h"

#include "base/key_hasher.h"

namespace tarn {

std::uint64_t key_hash(std::string_view text) {
  base::KeyHasher hasher;
  hasher.write_str(text);
  return hasher.finish();
}

std::uint64_t memo_key_hash(std::string_view parent_path, std::string_view key) {
  base::KeyHasher hasher;
  hasher.write_str(parent_path);
  hasher.write_str(key);
  std::uint64_t hash = hasher.finish();
  // A computed 0 becomes 1, sharing that value with a genuine 1.
  return hash == 0 ? 1 : hash;
}

}  // namespace tarn
