#include "base/secret.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Secret, WipeZeroesTheWholeCapacity) {
  for (const std::size_t length : {std::size_t{5}, std::size_t{40}}) {
    std::string text(length, 'x');
    text.reserve(64);
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    wipe_secret_buffer(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), buffer);
    for (std::size_t i = 0; i < capacity; ++i)
      EXPECT_EQ(buffer[i], '\0') << i;
  }
}

TEST(Secret, MovingLeavesNoTextBehind) {
  SecretText first(std::string("pin"));
  SecretText second(std::move(first));
  EXPECT_FALSE(first.get().has_value());
  EXPECT_EQ(second.get(), "pin");
  SecretText third;
  third = std::move(second);
  EXPECT_FALSE(second.get().has_value());
  EXPECT_EQ(third.get(), "pin");
}

}  // namespace
}  // namespace base
