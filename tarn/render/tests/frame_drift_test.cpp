/*
 * Checks the comparison of the CPU's first frame with the GPU's: the pixel counts, the line that
 * reports them, the row size of a readback and the environment switch. Counts come in the order
 * total, differing, differing by more than two, largest difference. Each picture carries its own
 * row stride, size and channel order, so two copies laid out differently can still be compared.
 */
#include "tarn/render/frame_drift.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/scoped_env.h"

namespace tarn {
namespace {

struct DriftPictures {
  std::vector<std::byte> cpu;
  std::vector<std::byte> gpu;
  // After the bytes come bytes per row, width, height and whether red is stored before blue.
  DriftImage first() const { return {cpu, 12, 3, 2, false}; }
  DriftImage second() const { return {gpu, 16, 3, 2, false}; }
};

// Two 3 x 2 pictures in blue, green, red, alpha order, the GPU's rows
// padded to 16 bytes.
DriftPictures drift_pictures() {
  DriftPictures p;
  p.cpu.assign(3 * 2 * 4, std::byte{100});
  // The padding holds 100 too, so the pictures are equal until a case changes a byte.
  p.gpu.assign(16 * 2, std::byte{100});
  return p;
}

TEST(CpuBootDriftCount, CountsPixelsThatDifferAndThoseOverTwoWithTheLargest) {
  struct Case {
    const char* name;
    std::size_t gpu_byte;
    int change;
    DriftCounts want;
  };
  // Offsets into the GPU's bytes are row × 16 + pixel × 4 + channel: 16 + 4 * 2 + 3 is the alpha
  // of the last pixel, and 12 is the first padding byte after three pixels. A difference of
  // exactly 2 counts as differing but not as over two.
  for (const Case& c : {
           Case{"identical", 0, 0, {6, 0, 0, 0}},
           Case{"off by 2 in blue", 0, 2, {6, 1, 0, 2}},
           Case{"alpha off by 3, colour equal", 16 + 4 * 2 + 3, -3, {6, 1, 1, 3}},
           Case{"off by 10 in red", 4 + 2, 10, {6, 1, 1, 10}},
           Case{"the padding is not compared", 12, 50, {6, 0, 0, 0}},
       }) {
    SCOPED_TRACE(c.name);
    DriftPictures p = drift_pictures();
    p.gpu[c.gpu_byte] = std::byte(100 + c.change);
    EXPECT_EQ(count_cpu_boot_drift(p.first(), p.second()), c.want);
  }
  EXPECT_EQ(cpu_boot_drift_line({960000, 12, 3, 9}),
            "tarn: cpu boot drift: 12 of 960000 px differ from the GPU's first frame, 3 by more "
            "than 2 (max 9)\n");
}

TEST(CpuBootDriftCount, OnlyTheOverlapIsComparedInEitherChannelOrder) {
  std::vector<std::byte> small(200 * 100 * 4, std::byte{7});
  std::vector<std::byte> wide(201 * 100 * 4, std::byte{7});
  // The overlap is 200 × 100 = 20000 pixels.
  EXPECT_EQ(count_cpu_boot_drift({small, 800, 200, 100, false}, {wide, 804, 201, 100, false}).total,
            20000u);
  // One pixel (blue 10, green 20, red 30, alpha 255) in both orders.
  const std::vector<std::byte> bgra{std::byte{10}, std::byte{20}, std::byte{30}, std::byte{255}};
  const std::vector<std::byte> rgba{std::byte{30}, std::byte{20}, std::byte{10}, std::byte{255}};
  EXPECT_EQ(count_cpu_boot_drift({bgra, 4, 1, 1, false}, {rgba, 4, 1, 1, true}),
            (DriftCounts{1, 0, 0, 0}));
  // Read in the same order, blue is 10 against 30 and red 30 against 10, so the one pixel differs
  // by 20.
  EXPECT_EQ(count_cpu_boot_drift({bgra, 4, 1, 1, false}, {rgba, 4, 1, 1, false}),
            (DriftCounts{1, 1, 1, 20}));
  EXPECT_EQ(count_cpu_boot_drift({small, 800, 200, 100, false}, {wide, 804, 201, 50, false}).total,
            10000u)
      << "rows a copy lacks are not compared";
}

TEST(CpuBootDriftCount, ReadbackRowsAreRoundedToWholeMultiplesOf256Bytes) {
  // 100 pixels take 400 bytes and round up to 512; 64 take exactly 256 and gain nothing; 1200 take
  // 4800 and round up to 19 × 256 = 4864.
  EXPECT_EQ(readback_bytes_per_row(100), 512u);
  EXPECT_EQ(readback_bytes_per_row(64), 256u);
  EXPECT_EQ(readback_bytes_per_row(1), 256u);
  EXPECT_EQ(readback_bytes_per_row(1200), 4864u);
}

TEST(CpuBootDriftCount, TheSwitchIsOnForEveryValueButZeroAndReadAtEveryCall) {
  struct Case {
    std::optional<std::string> value;
    bool want;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"0", false}, Case{"00", true},
                        Case{"no", true}, Case{"", true}}) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    // Set for one turn of the loop only. The expected answer changes within one process, so a
    // result cached from the first call would fail here.
    const ::testing::ScopedEnv drift{"TARN_CPU_BOOT_DRIFT", c.value};
    EXPECT_EQ(cpu_boot_drift_enabled(), c.want);
  }
}

}  // namespace
}  // namespace tarn
