/*
 * Feeds each list of exit requests to a fresh HandlerCx and checks that the strongest one stays,
 * whether it came first or last: QuitAndRelaunch over Quit over CloseWindow, and None when nothing
 * was asked.
 */
#include <gtest/gtest.h>

#include "tarn/states/handler_cx.h"

namespace tarn {
namespace {

TEST(HandlerCxExitTest, LargerLevelWins) {
  struct Case {
    std::vector<ExitRequest> asked;
    ExitRequest result;
  };
  const Case cases[] = {
      {{}, ExitRequest::None},
      {{ExitRequest::Quit}, ExitRequest::Quit},
      {{ExitRequest::QuitAndRelaunch, ExitRequest::Quit}, ExitRequest::QuitAndRelaunch},
      {{ExitRequest::CloseWindow, ExitRequest::Quit}, ExitRequest::Quit},
      {{ExitRequest::Quit, ExitRequest::None}, ExitRequest::Quit},
  };
  for (const Case& c : cases) {
    HandlerCx cx;
    for (ExitRequest level : c.asked)
      cx.request_exit(level);
    EXPECT_EQ(cx.exit_request, c.result);
  }
}

}  // namespace
}  // namespace tarn
