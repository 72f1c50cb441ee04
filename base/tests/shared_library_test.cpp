#include "base/shared_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace base {
namespace {

// A call bound from a library the process already has answers as the
// library's own; a missing library or call is an error that names what was
// asked for.
TEST(SharedLibrary, BindsACallAndNamesWhatIsMissing) {
  Result<void*> libc = open_shared_library("libc.so.6", "the C library");
  ASSERT_TRUE(libc) << libc.error();
  int (*absolute)(int) = nullptr;
  ASSERT_TRUE(bind_call(*libc, "abs", "the C library", absolute));
  EXPECT_EQ(absolute(-7), 7);

  int (*missing)(int) = nullptr;
  const Result<void> unbound = bind_call(*libc, "no_such_call_here", "the C library", missing);
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error(), "the C library's libraries lack no_such_call_here");

  const Result<void*> absent = open_shared_library("libno-such-library.so.1", "Nothing");
  ASSERT_FALSE(absent);
  EXPECT_TRUE(absent.error().starts_with("Nothing isn't available: ")) << absent.error();
}

}  // namespace
}  // namespace base
