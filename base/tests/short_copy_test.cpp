#include "base/short_copy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

// Each length at and around the widths the copy switches between. The
// source is a block of exactly `n` bytes, so that a read past its end
// trips the sanitizer, and the bytes after the copy's end must stay as
// they were.
TEST(ShortCopy, CopiesExactlyTheBytesAsked) {
  constexpr std::size_t kSlack = 8;
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 64}) {
    SCOPED_TRACE(n);
    const auto in = std::make_unique<char[]>(n);
    for (std::size_t i = 0; i < n; ++i)
      in[i] = static_cast<char>('a' + i % 26);
    std::string out(n + kSlack, '#');
    base::copy_short(out.data(), in.get(), n);
    EXPECT_EQ(out.substr(0, n), std::string(in.get(), n));
    EXPECT_EQ(out.substr(n), std::string(kSlack, '#'));
  }
}

}  // namespace
