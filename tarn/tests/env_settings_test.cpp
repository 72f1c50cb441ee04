/*
 * Tests the environment settings on two levels: rules that parse a raw string, with null for an
 * unset variable, and named settings that read the process environment themselves. A value taken
 * once stays for the whole process, so a test has to set its variable before the first read, and
 * unsetting it afterwards does not undo what was kept.
 */
#include "tarn/env_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

namespace tarn::env {
namespace {

TEST(EnvRules, Switches) {
  struct Case {
    const char* value;
    bool on;
    bool default_on;
    bool presence;
  };
  // The rules part ways on null and "0": the plain switch is off for both, the default-on switch
  // is off just for "0", and presence is off just for null. No other spelling turns a switch off,
  // so "00" and "no" count as on.
  const Case cases[] = {
      {nullptr, false, true, false}, {"", true, true, true},  {"0", false, false, true},
      {"00", true, true, true},      {"1", true, true, true}, {"no", true, true, true},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so the unset case gets a label.
    std::string name = c.value ? c.value : "(unset)";
    EXPECT_EQ(read_switch(c.value), c.on) << name;
    EXPECT_EQ(read_default_on_switch(c.value), c.default_on) << name;
    EXPECT_EQ(read_presence(c.value), c.presence) << name;
  }
}

TEST(EnvRules, ExactValues) {
  EXPECT_TRUE(read_exact("1", "1"));
  // No trimming takes place: a trailing space is enough to miss.
  EXPECT_FALSE(read_exact("1 ", "1"));
  EXPECT_FALSE(read_exact("3", "1"));
  EXPECT_FALSE(read_exact("3", "2"));
  EXPECT_FALSE(read_exact(nullptr, "1"));
}

TEST(EnvRules, PositiveNumbers) {
  struct Case {
    const char* value;
    std::optional<double> want;
  };
  // Spaces around the number and a leading plus are accepted. Zero, negative numbers and a
  // trailing unit such as "5ms" give no value instead of a partial one.
  const Case cases[] = {
      {" 25 ", 25.0},          {"2.5", 2.5},          {"+4", 4.0},
      {"0", std::nullopt},     {"-5", std::nullopt},  {"word", std::nullopt},
      {"", std::nullopt},      {"5ms", std::nullopt}, {"\xff", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_positive_number(c.value), c.want) << (c.value ? c.value : "(unset)");
}

TEST(EnvRules, UnsignedNumbers) {
  constexpr auto u32 = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* value;
    std::optional<std::uint64_t> want;
  };
  // Stricter than the rule for positive numbers: a leading space is refused, though a plus is
  // still taken. The limit itself is allowed, so 4294967295 passes, while 4294967296 gives no
  // value and does not wrap to 0.
  const Case cases[] = {
      {"250", 250},           {"+250", 250},
      {" 250", std::nullopt}, {"-1", std::nullopt},
      {"", std::nullopt},     {"+", std::nullopt},
      {"4294967295", u32},    {"4294967296", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_unsigned(c.value, u32), c.want) << c.value;
}

TEST(EnvSettings, ReadOnceAndKept) {
  setenv("TARN_PERF_SLOW_MS", "25", 1);
  // This call fixes the value, so the test would fail if anything in the process had asked for it
  // earlier.
  EXPECT_EQ(perf_slow_ms(), 25.0);
  setenv("TARN_PERF_SLOW_MS", "40", 1);
  EXPECT_EQ(perf_slow_ms(), 25.0);
  unsetenv("TARN_PERF_SLOW_MS");
}

TEST(EnvSettings, InstanceHoldNeedsDirsRoot) {
  setenv("TARN_INSTANCE_HOLD_MS", "250", 1);
  setenv("TARN_DIRS_ROOT", "/tmp/x", 1);
  EXPECT_EQ(instance_hold_ms(), 250u);
  unsetenv("TARN_INSTANCE_HOLD_MS");
  unsetenv("TARN_DIRS_ROOT");
}

TEST(EnvSettings, RelaunchWaitSkipsItsOwnProcess) {
  // The process named here is the one that waits. It cannot exit during its own wait, so finishing
  // within a second shows that the wait was skipped.
  setenv("TARN_RELAUNCH_AFTER", std::to_string(getpid()).c_str(), 1);
  auto start = std::chrono::steady_clock::now();
  wait_for_relauncher();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(relaunch_after(), static_cast<std::uint32_t>(getpid()));
  unsetenv("TARN_RELAUNCH_AFTER");
}

TEST(EnvSettings, SrgbTablesDecodeAndEncode) {
  // Two runs of 256 entries: the first turns an sRGB byte into linear light, the second holds i /
  // 255 unchanged. Byte 10 lies on the straight part of the curve, 10 / 255 / 12.92 = about
  // 0.0030, and byte 128 on the power part, about 0.2159.
  const auto& t = srgb_tables();
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_FLOAT_EQ(t[255], 1.0f);
  EXPECT_FLOAT_EQ(t[10], 10.0f / 255.0f / 12.92f);
  EXPECT_NEAR(t[128], 0.2159f, 1e-4f);
  for (int i = 0; i < 256; ++i)
    EXPECT_NEAR(t[256 + static_cast<std::size_t>(i)], i / 255.0f, 1e-5f) << i;
}

TEST(EnvSettings, TimeValuesAreTakenOnce) {
  auto origin = process_time_origin();
  EXPECT_EQ(process_time_origin(), origin);
  const WallClockAnchor& anchor = wall_clock_anchor();
  // Comparing addresses shows that the same object comes back, not an equal one made anew.
  EXPECT_EQ(&wall_clock_anchor(), &anchor);
  // Well after 2020-01-01.
  EXPECT_GT(anchor.unix_nanos, static_cast<UnixNanos>(1577836800) * 1000000000u);
}

}  // namespace
}  // namespace tarn::env
