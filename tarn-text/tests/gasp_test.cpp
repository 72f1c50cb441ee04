#include "tarn-text/fonts/gasp.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(ReadGaspRanges, Cases) {
  using Ranges = std::vector<GaspRange>;
  // Version 1, two ranges: up to 8 px grid-fit only, then everything smoothed.
  const std::vector<uint8_t> table = {0x00, 0x01, 0x00, 0x02, 0x00, 0x08,
                                      0x00, 0x01, 0xFF, 0xFF, 0x00, 0x0F};
  struct Case {
    size_t size;
    uint16_t count;
    std::optional<Ranges> ranges;
  };
  const std::vector<Case> cases = {
      {12, 2, Ranges{{8, 1}, {0xFFFF, 0x0F}}},
      {12, 1, Ranges{{8, 1}}},
      {12, 0, Ranges{}},
      {8, 1, Ranges{{8, 1}}},
      {8, 2, std::nullopt},
      {11, 2, std::nullopt},
      {3, 0, Ranges{}},
      {12, 0xFFFF, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_gasp_ranges(std::span(table).first(c.size), c.count), c.ranges)
        << c.size << " bytes, " << c.count << " ranges";
  }
}

}  // namespace
}  // namespace tarn
