/*
 * Chains small fallible functions through TRY, which yields the value or returns the failure from
 * the enclosing function.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace base {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return err(std::string("not a digit: ") + c);
  return c - '0';
}

Result<int> sum_of_digits(char a, char b) {
  int x = TRY(parse_digit(a));
  int y = TRY(parse_digit(b));
  return x + y;
}

Result<void> check_digit(char c) {
  // Used as a statement, TRY drops the digit but still passes the error on, here from Result<int>
  // to Result<void>.
  TRY(parse_digit(c));
  return {};
}

Result<std::unique_ptr<int>> boxed(int v) {
  return std::make_unique<int>(v);
}

Result<int> unbox(int v) {
  std::unique_ptr<int> box = TRY(boxed(v));  // move-only values move out
  return *box;
}

TEST(Try, UnwrapsOrReturnsTheFirstFailure) {
  EXPECT_EQ(sum_of_digits('3', '4'), 7);
  // The first failure returns before the second character is parsed.
  EXPECT_EQ(sum_of_digits('x', '4').error(), "not a digit: x");
  EXPECT_EQ(sum_of_digits('3', 'y').error(), "not a digit: y");
  EXPECT_TRUE(check_digit('1'));
  EXPECT_EQ(check_digit('-').error(), "not a digit: -");
  EXPECT_EQ(unbox(5), 5);
}

}  // namespace
}  // namespace base
