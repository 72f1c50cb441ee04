/*
 * Hashes a byte stream incrementally: update cuts it into 1024-byte chunks, update_chunk cuts
 * those into 64-byte blocks, and compress chains the blocks into the chunk's chaining value.
 * push_chunk_cv folds finished chunks into a stack of subtree values, so the stack grows only with
 * the logarithm of the input. Both levels hold back a full block or chunk until more input
 * arrives, because the last one takes other flags. Finalizing works on copies, so more input may
 * follow it.
 */
#include "base/blake3.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace base {
namespace {

constexpr std::array<uint32_t, 8> kIv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                         0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::array<uint8_t, 16> kPermutation = {2, 6,  3,  10, 7, 0,  4,  13,
                                                  1, 11, 12, 5,  9, 14, 15, 8};
constexpr std::size_t kBlockLen = 64;
constexpr std::size_t kChunkLen = 1024;

constexpr uint32_t kChunkStart = 1 << 0;
constexpr uint32_t kChunkEnd = 1 << 1;
constexpr uint32_t kParent = 1 << 2;
constexpr uint32_t kRoot = 1 << 3;

using Words16 = std::array<uint32_t, 16>;
using Cv = std::array<uint32_t, 8>;

void g(Words16& s, int a, int b, int c, int d, uint32_t x, uint32_t y) {
  s[a] = s[a] + s[b] + x;
  s[d] = std::rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = std::rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + y;
  s[d] = std::rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = std::rotr(s[b] ^ s[c], 7);
}

// The first four calls mix the columns of the 4 by 4 state, the last four its diagonals, so two
// rounds spread a word over the whole state.
void round(Words16& s, const Words16& m) {
  g(s, 0, 4, 8, 12, m[0], m[1]);
  g(s, 1, 5, 9, 13, m[2], m[3]);
  g(s, 2, 6, 10, 14, m[4], m[5]);
  g(s, 3, 7, 11, 15, m[6], m[7]);
  g(s, 0, 5, 10, 15, m[8], m[9]);
  g(s, 1, 6, 11, 12, m[10], m[11]);
  g(s, 2, 7, 8, 13, m[12], m[13]);
  g(s, 3, 4, 9, 14, m[14], m[15]);
}

Words16 compress(const Cv& cv, const Words16& block, uint64_t counter, uint32_t block_len,
                 uint32_t flags) {
  Words16 s = {cv[0],
               cv[1],
               cv[2],
               cv[3],
               cv[4],
               cv[5],
               cv[6],
               cv[7],
               kIv[0],
               kIv[1],
               kIv[2],
               kIv[3],
               static_cast<uint32_t>(counter),
               static_cast<uint32_t>(counter >> 32),
               block_len,
               flags};
  Words16 m = block;
  for (int r = 0; r < 7; ++r) {
    round(s, m);
    // Nothing reads the message words after the seventh round, so the last permutation is skipped.
    if (r == 6) break;
    Words16 permuted;
    for (std::size_t i = 0; i < 16; ++i)
      permuted[i] = m[kPermutation[i]];
    m = permuted;
  }
  // The lower eight words are the chaining value; the upper eight are used only by root_bytes,
  // which reads all sixteen.
  for (std::size_t i = 0; i < 8; ++i) {
    s[i] ^= s[i + 8];
    s[i + 8] ^= cv[i];
  }
  return s;
}

Words16 words_of(const std::array<uint8_t, 64>& bytes) {
  Words16 w;
  for (std::size_t i = 0; i < 16; ++i) {
    // Bytes are joined in little-endian order whatever the host's own: 01 02 03 04 gives
    // 0x04030201.
    w[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
           uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
  }
  return w;
}

// A chunk's last block stays buffered, so a full chunk counts 15 compressed blocks and 64 bytes:
// 15 * 64 + 64 = 1024.
std::size_t chunk_len(uint8_t blocks_compressed, uint8_t block_len) {
  return std::size_t{blocks_compressed} * kBlockLen + block_len;
}

Cv first_eight(const Words16& w) {
  Cv cv;
  std::copy_n(w.begin(), 8, cv.begin());
  return cv;
}

}  // namespace

// The inputs of the compression that gives a chaining value or, with the root
// flag, any block of the output.
struct Blake3::Output {
  Cv cv;
  Words16 block;
  uint64_t counter;
  uint32_t block_len;
  uint32_t flags;

  [[nodiscard]] Cv chaining_value() const {
    return first_eight(compress(cv, block, counter, block_len, flags));
  }

  void root_bytes(std::span<uint8_t> out) const {
    uint64_t block_counter = 0;
    std::size_t at = 0;
    while (at < out.size()) {
      // Only the counter differs between output blocks, so a short output is a prefix of a longer
      // one.
      const Words16 words = compress(cv, block, block_counter++, block_len, flags | kRoot);
      for (std::size_t i = 0; i < 64 && at < out.size(); ++i, ++at) {
        out[at] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
      }
    }
  }
};

Blake3::Output Blake3::parent_output(const Cv& left, const Cv& right) {
  Words16 block;
  std::copy(left.begin(), left.end(), block.begin());
  std::copy(right.begin(), right.end(), block.begin() + 8);
  return {kIv, block, 0, kBlockLen, kParent};
}

Blake3::Blake3() {
  start_chunk(0);
}

void Blake3::start_chunk(uint64_t counter) {
  // The members not named here take their defaults: an empty, zeroed block and no blocks
  // compressed.
  chunk_ = Chunk{.cv = kIv, .counter = counter};
}

void Blake3::update_chunk(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    // A full block is compressed only once another byte follows: 64 bytes stay buffered, and the
    // 65th pushes them out. chunk_output can then still mark the last block with kChunkEnd.
    if (chunk_.block_len == kBlockLen) {
      const uint32_t start = chunk_.blocks_compressed == 0 ? kChunkStart : 0;
      chunk_.cv = first_eight(
          compress(chunk_.cv, words_of(chunk_.block), chunk_.counter, kBlockLen, start));
      ++chunk_.blocks_compressed;
      // The zeros pad a last block that is not filled; its true length goes into compress
      // separately.
      chunk_.block = {};
      chunk_.block_len = 0;
    }
    const std::size_t take = std::min(kBlockLen - chunk_.block_len, bytes.size());
    std::memcpy(chunk_.block.data() + chunk_.block_len, bytes.data(), take);
    chunk_.block_len = static_cast<uint8_t>(chunk_.block_len + take);
    bytes = bytes.subspan(take);
  }
}

Blake3::Output Blake3::chunk_output() const {
  const uint32_t start = chunk_.blocks_compressed == 0 ? kChunkStart : 0;
  return {chunk_.cv, words_of(chunk_.block), chunk_.counter, chunk_.block_len, start | kChunkEnd};
}

// Merges finished subtrees: after chunk n, as many merges as n has trailing
// zero bits.
void Blake3::push_chunk_cv(Cv cv, uint64_t total_chunks) {
  // With total_chunks 4 (binary 100) the new value merges with chunk 3, then with the pair of
  // chunks 1 and 2; with 3 it is only pushed. The stack thus keeps one entry per set bit of the
  // total, which is why back() exists at each merge.
  while ((total_chunks & 1) == 0) {
    cv = parent_output(stack_.back(), cv).chaining_value();
    stack_.pop_back();
    total_chunks >>= 1;
  }
  stack_.push_back(cv);
}

void Blake3::update(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    if (chunk_len(chunk_.blocks_compressed, chunk_.block_len) == kChunkLen) {
      const Cv cv = chunk_output().chaining_value();
      // Counters start at 0, so this is both the number of finished chunks and the next chunk's
      // counter.
      const uint64_t total = chunk_.counter + 1;
      push_chunk_cv(cv, total);
      start_chunk(total);
    }
    const std::size_t room = kChunkLen - chunk_len(chunk_.blocks_compressed, chunk_.block_len);
    const std::size_t take = std::min(room, bytes.size());
    update_chunk(bytes.first(take));
    bytes = bytes.subspan(take);
  }
}

void Blake3::finalize(std::span<uint8_t> out) const {
  Output output = chunk_output();
  // The top of the stack is the subtree just left of the open chunk, so each entry joins as the
  // left child. The last node stays an Output because the root flag must go into its own
  // compression.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    output = parent_output(*it, output.chaining_value());
  }
  output.root_bytes(out);
}

std::array<uint8_t, Blake3::kOutLen> Blake3::finalize() const {
  std::array<uint8_t, kOutLen> out;
  finalize(out);
  return out;
}

std::array<uint8_t, Blake3::kOutLen> blake3(std::span<const uint8_t> bytes) {
  Blake3 hasher;
  hasher.update(bytes);
  return hasher.finalize();
}

}  // namespace base
