#include "platform/os/environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(Environment, ValuesReadAsSetAndNoneOnceRemoved) {
  const std::string name = "MORVEX_ENV_TEST_PLAIN";
  os::set_environment(name, "a value");
  EXPECT_EQ(os::environment_value(name), "a value");
  os::set_environment(name, "");
  EXPECT_EQ(os::environment_value(name), "");
  os::set_environment(name, std::nullopt);
  EXPECT_EQ(os::environment_value(name), std::nullopt);
}

// A worker reads a variable while the table grows under new variables,
// which moves it: each read sees the value whole. Under the sanitizers a
// read of the old table would be a use after free.
TEST(Environment, AReaderBesideAGrowingTableSeesTheValue) {
  constexpr int kAdded = 2000;
  const std::string name = "MORVEX_ENV_TEST_READ";
  os::set_environment(name, "steady");
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!done.load())
      if (os::environment_value(name) != "steady") ++wrong;
  });
  for (int i = 0; i < kAdded; ++i)
    os::set_environment("MORVEX_ENV_TEST_ADDED_" + std::to_string(i), "x");
  done = true;
  reader.join();
  for (int i = 0; i < kAdded; ++i)
    os::set_environment("MORVEX_ENV_TEST_ADDED_" + std::to_string(i), std::nullopt);
  os::set_environment(name, std::nullopt);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
