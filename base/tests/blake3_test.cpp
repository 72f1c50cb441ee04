/*
 * Hashes generated inputs by three routes, a single update with long output, the one-call function
 * and many uneven updates, and compares each with the expected hex text read from a JSON file.
 */
#include "base/blake3.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "morvex_paths.h"

namespace {

std::string hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Because 251 is prime, the pattern never lines up with power-of-two blocks: byte 256 holds 5, not
// 0, so swapped blocks would change the digest.
std::vector<uint8_t> repeating_input(std::size_t length) {
  std::vector<uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(i % 251);
  return bytes;
}

nlohmann::json official_cases() {
  std::ifstream file(MORVEX_SOURCE_DIR "/base/tests/data/blake3_vectors.json");
  return nlohmann::json::parse(file).at("cases");
}

TEST(Blake3, MatchesTheOfficialVectorsInOneUpdateAndInPieces) {
  const nlohmann::json cases = official_cases();
  ASSERT_EQ(cases.size(), 22u);
  for (const auto& c : cases) {
    const auto length = c.at("input_len").get<std::size_t>();
    const auto expected = c.at("hash").get<std::string>();
    SCOPED_TRACE(length);
    const std::vector<uint8_t> input = repeating_input(length);

    base::Blake3 whole;
    whole.update(input);
    // 131 output bytes are 262 hex digits; the first 64 of them are the 32-byte default digest.
    std::vector<uint8_t> extended(131);
    whole.finalize(extended);
    EXPECT_EQ(hex(extended), expected);
    EXPECT_EQ(hex(base::blake3(input)), expected.substr(0, 64));

    // Uneven pieces cross block and chunk boundaries at odd places.
    base::Blake3 pieces;
    std::span<const uint8_t> rest = input;
    // Steps run 1, 10, 37, 118, 361 and so on. An empty input skips the loop and finalizes without
    // an update.
    for (std::size_t step = 1; !rest.empty(); step = step * 3 + 7) {
      const std::size_t take = std::min(step, rest.size());
      pieces.update(rest.first(take));
      rest = rest.subspan(take);
    }
    EXPECT_EQ(hex(pieces.finalize()), expected.substr(0, 64));
  }
}

}  // namespace
