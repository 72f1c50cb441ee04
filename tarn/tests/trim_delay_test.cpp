/*
 * Checks the low-memory decision on meminfo text passed in as strings, so the result does not
 * depend on the machine running the test.
 */
#include <gtest/gtest.h>

#include "tarn/window/host/frame_pacing.h"

namespace tarn {
namespace {

TEST(GpuTrimDelay, MemoryIsLowBelowASixteenthAvailable) {
  struct Case {
    const char* name;
    const char* meminfo;
    bool low;
  };
  // A sixteenth of 16000000 kB is 1000000 kB: exactly that is not low, 999999 is. Missing or
  // unreadable figures count as not low.
  for (const Case& c : {
           Case{"plenty",
                "MemTotal:       16000000 kB\nMemFree: 1 kB\nMemAvailable:    8000000 kB\n", false},
           Case{"a sixteenth", "MemTotal: 16000000 kB\nMemAvailable: 1000000 kB\n", false},
           Case{"below it", "MemTotal: 16000000 kB\nMemAvailable: 999999 kB\n", true},
           Case{"no available figure", "MemTotal: 16000000 kB\n", false},
           Case{"garbage", "MemTotal: lots\nMemAvailable: few\n", false},
           Case{"empty", "", false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(memory_is_low(c.meminfo), c.low);
  }
}

}  // namespace
}  // namespace tarn
