/*
 * Checks which uncaptured GPU errors produce a line of text and which are dropped. The function
 * returns the line to write, or nothing, and remembers what it has met in the `GpuErrorReports`
 * passed to it, so the order of calls matters.
 */
#include "tarn/render/gpu_errors.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

gpu::Error validation(std::string text) {
  return {gpu::ErrorFilter::Validation, std::move(text)};
}

TEST(UncapturedGpuErrors, ARepeatIsWrittenOnceAndTheSeventeenthStopsTheReports) {
  GpuErrorReports reports;
  EXPECT_EQ(report_uncaptured_gpu_error(reports, validation("bad copy")),
            "tarn: a GPU error went uncaptured: bad copy\n");
  EXPECT_FALSE(report_uncaptured_gpu_error(reports, validation("bad copy")).has_value());
  // Starts at 1 for "bad copy" above; the loop adds the fifteen new texts "1" to "15".
  int written = 1;
  for (int i = 1; i < 16; ++i)
    written += report_uncaptured_gpu_error(reports, validation(std::to_string(i))) ? 1 : 0;
  EXPECT_EQ(written, 16);
  // The seventeenth distinct error yields this notice in place of its own text.
  EXPECT_EQ(report_uncaptured_gpu_error(reports, validation("seventeenth")),
            "tarn: 16 distinct GPU errors went uncaptured; further uncaptured GPU errors are not "
            "shown\n");
  EXPECT_FALSE(report_uncaptured_gpu_error(reports, validation("eighteenth")).has_value());
  EXPECT_FALSE(report_uncaptured_gpu_error(reports, validation("bad copy")).has_value());
}

TEST(UncapturedGpuErrors, EachDeviceKeepsItsOwnListAndOutOfMemoryReadsAsSuch) {
  GpuErrorReports first;
  GpuErrorReports second;
  EXPECT_TRUE(report_uncaptured_gpu_error(first, validation("same")).has_value());
  EXPECT_TRUE(report_uncaptured_gpu_error(second, validation("same")).has_value());
  // The driver's own message is left out of the line.
  EXPECT_EQ(report_uncaptured_gpu_error(
                first, {gpu::ErrorFilter::OutOfMemory, "vkAllocateMemory: out of memory"}),
            "tarn: a GPU error went uncaptured: Out of Memory\n");
}

}  // namespace
}  // namespace tarn
