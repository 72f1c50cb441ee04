#include "platform/wsys/monitor.h"

#include <gtest/gtest.h>

namespace {

TEST(RefreshInterval, UnknownRefreshCountsAsSixtyHertz) {
  using std::chrono::nanoseconds;
  wsys::Monitor monitor;
  EXPECT_EQ(wsys::refresh_interval(monitor), nanoseconds(16'667'000));
  monitor.refresh_millihertz = 60'000;
  EXPECT_EQ(wsys::refresh_interval(monitor), nanoseconds(16'666'666));
  monitor.refresh_millihertz = 144'000;
  EXPECT_EQ(wsys::refresh_interval(monitor), nanoseconds(6'944'444));
}

}  // namespace
