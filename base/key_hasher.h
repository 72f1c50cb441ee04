#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace base {

// The fixed-seed folded multiply hasher of cache keys: a key depends only
// on its input, in every run and on every thread.
class KeyHasher {
 public:
  KeyHasher() = default;
  // Goes on from where a hasher that `finish`ed with `state` stood: the
  // writes after it hash as they would have in that hasher.
  explicit KeyHasher(uint64_t state) : state_(state) {}

  void write(uint64_t v);
  void write_f32(float v);
  void write_bytes(std::span<const uint8_t> bytes);
  void write_str(std::string_view text);
  [[nodiscard]] uint64_t finish() const { return state_; }

 private:
  uint64_t state_ = 0;
};

// The folded multiply hash of a byte string before its finishing multiply
// and rotation; font fingerprints combine several of these.
uint64_t fold_hash_bytes(std::span<const uint8_t> bytes);
uint64_t bytes_digest(std::span<const uint8_t> bytes);

}  // namespace base
