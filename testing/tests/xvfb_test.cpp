/*
 * Starts one X server and follows its process from a named display to its end.
 */
#include "testing/xvfb.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace {

TEST(Xvfb, ServesADisplayUntilDropped) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const pid_t pid = (*server)->pid();
  EXPECT_EQ((*server)->display().front(), ':');
  EXPECT_EQ(kill(pid, 0), 0);
  EXPECT_FALSE((*server)->find_window("nobody", std::chrono::milliseconds(20)));
  server->reset();
  // A zombie would still answer signal 0, so the server must be reaped too.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
