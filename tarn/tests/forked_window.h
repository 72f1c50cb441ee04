// The start of a test that drives a window in a forked child: a private X
// server, then the fork.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "testing/xvfb.h"

namespace tarn::test {

// Starts an X server of `width` × `height` pixels into `server` and forks:
// `child` is 0 in the child, which runs the window, and its pid in the
// test. False, the failure added to the test and nothing forked, when the
// server would not start.
[[nodiscard]] inline bool start_and_fork(std::uint32_t width, std::uint32_t height,
                                         std::unique_ptr<::testing::Xvfb>& server, pid_t& child) {
  auto started = ::testing::Xvfb::start(
      {.width = width, .height = height, .resources = std::nullopt, .arguments = {}});
  if (!started) {
    ADD_FAILURE() << started.error();
    return false;
  }
  server = std::move(*started);
  // What either process still buffers would otherwise be written twice.
  std::fflush(nullptr);
  child = fork();
  return true;
}

}  // namespace tarn::test
