/*
 * Checks which strings count as URLs with a scheme, and how incoming URLs wait for a handler. The
 * queue's state sits behind free functions and carries over from call to call, so the order of
 * calls matters: URLs queue around the start, go to the first handler, or are dropped once the
 * queue closes without one.
 */
#include "tarn/runtime/open_url/incoming.h"

#include <gtest/gtest.h>

#include "platform/os/url_scheme.h"

namespace tarn {
namespace {

using Urls = std::vector<std::string>;

TEST(UrlSchemeTest, ASchemeIsALetterThenLettersDigitsAndPlusMinusDot) {
  struct Case {
    const char* text;
    bool scheme;
  };
  const Case cases[] = {
      {"morvex://open", true},  {"a+b-c.9://x", true}, {"ab://", true},      {"c://drive", false},
      {"://x", false},          {"9ab://x", false},    {"a b://x", false},   {"ab:x", false},
      {"C:\\Users\\me", false}, {"ab_c://x", false},   {"ok://a://b", true}, {"no/x://a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::has_url_scheme(c.text), c.scheme) << c.text;
}

// Walks the queue's states in one process, as a run does.
TEST(IncomingTest, QueuedUrlsWaitForTheFirstHandlerOwnOnesFirst) {
  incoming_push("app://pushed");
  EXPECT_EQ(incoming_state(), IncomingState::QueueingBeforeStart);
  incoming_start({"/bin/m", "--hidden", "app://own", "c://no"});
  EXPECT_EQ(incoming_state(), IncomingState::Queueing);

  Urls first;
  Urls second;
  incoming_register_handler([&](std::string url) { first.push_back(std::move(url)); });
  EXPECT_EQ(first, (Urls{"app://own", "app://pushed"}));
  incoming_register_handler([&](std::string url) { second.push_back(std::move(url)); });
  // With a handler registered this closes nothing, and delivery goes on.
  incoming_close_unclaimed();
  EXPECT_EQ(incoming_state(), IncomingState::Delivering);
  incoming_push("app://later");
  incoming_start({"/bin/m", "app://dropped"});
  EXPECT_EQ(first, (Urls{"app://own", "app://pushed", "app://later"}));
  EXPECT_TRUE(second.empty());
}

TEST(IncomingTest, WithNoHandlerByTheFirstResumeEveryUrlIsDropped) {
  incoming_start({"/bin/m"});
  incoming_push("app://queued");
  incoming_close_unclaimed();
  EXPECT_EQ(incoming_state(), IncomingState::Closed);
  incoming_push("app://late");
  Urls seen;
  // Registering after the close opens delivery again, but for URLs pushed from here on.
  incoming_register_handler([&](std::string url) { seen.push_back(std::move(url)); });
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(incoming_state(), IncomingState::Delivering);
  incoming_push("app://after");
  EXPECT_EQ(seen, (Urls{"app://after"}));
}

}  // namespace
}  // namespace tarn
