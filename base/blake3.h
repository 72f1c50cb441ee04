#pragma once

// BLAKE3 in its plain hash mode (O'Connor, Aumasson, Neves, Wilcox-O'Hearn,
// "BLAKE3: one function, fast everywhere", 2020): no key, no derived-key
// context, any output length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace base {

class Blake3 {
 public:
  static constexpr std::size_t kOutLen = 32;

  Blake3();
  void update(std::span<const uint8_t> bytes);
  // Fills `out` with the first out.size() bytes of the extendable output.
  void finalize(std::span<uint8_t> out) const;
  [[nodiscard]] std::array<uint8_t, kOutLen> finalize() const;

 private:
  struct Chunk {
    std::array<uint32_t, 8> cv;
    std::array<uint8_t, 64> block{};
    uint8_t block_len = 0;
    uint8_t blocks_compressed = 0;
    uint64_t counter = 0;
  };
  struct Output;
  static Output parent_output(const std::array<uint32_t, 8>& left,
                              const std::array<uint32_t, 8>& right);

  void start_chunk(uint64_t counter);
  void update_chunk(std::span<const uint8_t> bytes);
  [[nodiscard]] Output chunk_output() const;
  void push_chunk_cv(std::array<uint32_t, 8> cv, uint64_t total_chunks);

  Chunk chunk_;
  std::vector<std::array<uint32_t, 8>> stack_;
};

// The 32-byte hash of `bytes`.
[[nodiscard]] std::array<uint8_t, Blake3::kOutLen> blake3(std::span<const uint8_t> bytes);

}  // namespace base
