/*
 * Counts line feeds sixteen bytes at a time with vector types, then counts the last bytes, fewer
 * than sixteen, one by one. The work goes in blocks so that no one-byte counter overflows before
 * it is summed.
 */
#include "tarn-edit/text_offsets.h"

#include <algorithm>
#include <cstring>

namespace tarn {
namespace {

using Lanes = unsigned char __attribute__((vector_size(16)));

constexpr std::size_t kLaneBytes = 16;
// A lane's one-byte counter takes at most 255 matches before it is summed.
constexpr std::size_t kChunksPerBlock = 255;

Lanes load_lanes(const char* p) {
  Lanes v;
  // memcpy may read from any address; reading through a cast pointer would need 16-byte alignment.
  std::memcpy(&v, p, kLaneBytes);
  return v;
}

std::uint64_t sum_lanes(Lanes counts) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kLaneBytes; ++i)
    sum += counts[i];
  return sum;
}

}  // namespace

std::uint64_t line_feeds(std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  std::uint64_t total = 0;
  const Lanes lf = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                    '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  while (left >= kLaneBytes) {
    Lanes counts = {};
    const std::size_t chunks = std::min(left / kLaneBytes, kChunksPerBlock);
    // A matching lane compares as all ones, which is -1 in one byte, so subtracting it adds one to
    // the count.
    for (std::size_t i = 0; i < chunks; ++i, p += kLaneBytes)
      counts -= reinterpret_cast<Lanes>(load_lanes(p) == lf);
    left -= chunks * kLaneBytes;
    total += sum_lanes(counts);
  }
  return total + static_cast<std::uint64_t>(std::count(p, p + left, '\n'));
}

}  // namespace tarn
