/*
 * Checks the text the formatting functions give for dates, ages, sizes, counts, signed numbers,
 * ranks and statuses, using tables of inputs and expected texts where there are many cases. Tests
 * that depend on the local time run in a fixture, which fixes the time zone before each test and
 * restores the earlier one afterwards.
 */
#include "src/format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace morvex {
namespace {

using namespace std::chrono;

UtcTime utc(int y, unsigned m, unsigned d, int hh, int mm, int ss = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// Local time of the tests: UTC+1 in winter, so just after local midnight it
// is still the day before in UTC.
class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // getenv returns a pointer into the environment, which setenv may change, so the value is
    // copied first; nullopt records that TZ was not set at all.
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    // The sign of a POSIX zone counts westward, so -1 means one hour ahead of UTC. Summer time
    // starts on the last Sunday of March, after the dates used here.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(FormatTest, RelativeDateUsesTheLocalDay) {
  // Calendar days count, not elapsed hours: 13 March 22:50 UTC is 23:50 local and so yesterday,
  // though little more than 13 hours have passed.
  UtcTime now = utc(2026, 3, 14, 12, 0);
  struct Case {
    UtcTime t;
    const char* text;
  } cases[] = {
      {utc(2026, 3, 14, 8, 30), "Today at 09:30"},
      {utc(2026, 3, 13, 23, 10), "Today at 00:10"},  // 23:10 UTC is past local midnight
      {utc(2026, 3, 13, 22, 50), "Yesterday at 23:50"},
      {utc(2026, 3, 12, 22, 59), "Mar 12 at 23:59"},
      {utc(2026, 3, 1, 17, 5), "Mar  1 at 18:05"},
      {utc(2026, 2, 28, 12, 0), "Feb 28 at 13:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_relative_date(c.t, now), c.text);
}

TEST_F(FormatTest, RelativeDateAcrossAMonthBoundary) {
  // Comparing day numbers alone, 1 against 28, would miss that these days are neighbours.
  EXPECT_EQ(format_relative_date(utc(2026, 2, 28, 20, 0), utc(2026, 3, 1, 9, 0)),
            "Yesterday at 21:00");
}

TEST_F(FormatTest, AgeThresholds) {
  // Ages round down, so 119 s is 1 minute, and a time ahead of now counts as just now. From 8
  // days, 691200 s, the local date is shown instead.
  UtcTime now = utc(2026, 3, 14, 12, 0);
  struct Case {
    int64_t elapsed;
    const char* text;
  } cases[] = {
      {-30, "Just now"},       {59, "Just now"},
      {60, "1 minute ago"},    {119, "1 minute ago"},
      {120, "2 minutes ago"},  {3599, "59 minutes ago"},
      {3600, "1 hour ago"},    {7200, "2 hours ago"},
      {86399, "23 hours ago"}, {86400, "1 day ago"},
      {172799, "1 day ago"},   {172800, "2 days ago"},
      {691199, "7 days ago"},  {691200, "Mar  6, 2026, 13:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_age(now - seconds{c.elapsed}, now), c.text) << c.elapsed;
  }
}

TEST_F(FormatTest, FileAge) {
  UtcTime now = utc(2026, 3, 14, 12, 0);
  EXPECT_EQ(format_file_age(std::nullopt, now), "earlier");
  EXPECT_EQ(format_file_age(system_clock::time_point(now.time_since_epoch() - minutes{5}), now),
            "5 minutes ago");
}

TEST(Format, SizesInBinaryUnits) {
  // The unit is picked before rounding, so 1048575 bytes give 1024 kB. Halves go to the even
  // number: 0.5 kB gives 0 and 1.5 kB gives 2.
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 kB"},
      {512, "0 kB"},
      {1536, "2 kB"},
      {1048575, "1024 kB"},
      {1048576, "1.0 MB"},
      {1572864, "1.5 MB"},
      {uint64_t{5} << 30, "5120.0 MB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

TEST(Format, Counts) {
  // Here rounding can raise the unit: 999950 would become 1000.0K and is shown as 1.0M.
  struct Case {
    uint64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},          {999, "999"},       {1000, "1.0K"},   {1250, "1.2K"},
      {1350, "1.4K"},    {999949, "999.9K"}, {999950, "1.0M"}, {999999, "1.0M"},
      {1000000, "1.0M"}, {1234567, "1.2M"},  {60000, "60.0K"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_count(c.n), c.text) << c.n;
}

TEST(Format, SignedNumbers) {
  EXPECT_EQ(format_signed(18), "+18");
  EXPECT_EQ(format_signed(0), "0");
  EXPECT_EQ(format_signed(-3), "-3");
  // This value has no positive counterpart in 64 bits, so negating it first would overflow.
  EXPECT_EQ(format_signed(INT64_MIN), "-9223372036854775808");
}

TEST(Format, Ranks) {
  // An empty tier drops the division. Upper-casing follows Unicode, where one letter can become
  // two, as in SSilver.
  struct Case {
    const char* tier;
    const char* division;
    const char* text;
  } cases[] = {
      {"", "IV", "Unranked"},          {"UNRANKED", "", "Unranked"}, {"unranked", "", "Unranked"},
      {"Unranked", "I", "Unranked I"}, {"GOLD", "II", "Gold II"},    {"MASTER", "", "Master"},
      {"émeraude", "I", "Émeraude I"}, {"ßILVER", "", "SSilver"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_rank(c.tier, c.division), c.text) << c.tier;
}

TEST(Format, StatusLabels) {
  struct Case {
    const char* status;
    const char* label;
  } cases[] = {
      {"", "Unknown"},
      {"idle", "Idle"},
      {"error", "Error"},
      {"recording", "Recording"},
      {"monitoring", "Monitoring"},
      {"shutting_down", "Shutting down"},
      {"paused", "paused"},
      {"Idle", "Idle"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_label(c.status), c.label);
}

}  // namespace
}  // namespace morvex
