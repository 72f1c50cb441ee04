/*
 * Fetches from a local HTTPS server and checks bodies, error texts and the ways a transfer ends
 * early. The fixture serves a fixed set of paths and points SSL_CERT_FILE at the server's own
 * authority, so verification can stay on. https_get returns a whole body up to a cap, while
 * https_get_stream feeds a sink whose callbacks can stop the transfer by returning false.
 */
#include "platform/os/https.h"

#include <gtest/gtest.h>

#include "testing/https_fixture.h"
#include "testing/scoped_env.h"

namespace {

using namespace std::chrono_literals;
using testing::HttpsFixture;

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.serve("/hello", {.body = "hello"});
    server_.serve("/chunked", {.body = std::string(10000, 'x'), .chunked = true});
    server_.serve("/missing", {.status = 404, .body = "no"});
    server_.serve("/broken", {.status = 500, .body = "no"});
    server_.serve("/slow", {.body = "late", .delay = 400ms});
    // Two bytes each 50 ms are 40 bytes a second, so the 4000 bytes would need 100 s, far more
    // than the 5 s that request() allows.
    server_.serve("/drip",
                  {.body = std::string(4000, 'd'), .drip_bytes = 2, .drip_interval = 50ms});
  }

  os::HttpsRequest request(std::string_view path) {
    return {.url = server_.url(path), .timeout = 5s, .verify = true};
  }

  // Must stay before trust_, whose initialiser asks the server for its certificate file; members
  // are built in the order of their declaration.
  HttpsFixture server_;
  testing::ScopedEnv trust_{"SSL_CERT_FILE", server_.ca_file().native()};
};

TEST_F(HttpsTest, ReturnsTheBodyOfASuccessfulReply) {
  auto body = os::https_get(request("/hello"), 1024);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, "hello");
}

TEST_F(HttpsTest, FailuresAreErrors) {
  struct Case {
    std::string name;
    os::HttpsRequest request;
    std::size_t max_body;
    std::string expected_text;
  };
  os::HttpsRequest slow = request("/slow");
  // The server waits 400 ms before it answers, so the overall limit of 100 ms ends this one.
  slow.timeout = 100ms;
  os::HttpsRequest plain = request("/hello");
  // Same server, port and path; just the scheme differs.
  plain.url = "http://127.0.0.1:" + std::to_string(server_.port()) + "/hello";
  // A handshake that never ends fails at the connect limit, a body that
  // drips below the speed floor at the floor's time, each well inside the
  // overall limit.
  testing::SilentServer silent;
  os::HttpsRequest stalled = request("/");
  stalled.url = silent.url("/");
  stalled.limits.connect = 200ms;
  os::HttpsRequest drip = request("/drip");
  drip.limits.low_speed_time = 1s;
  // The chunked body has 10000 bytes, one more than its cap of 9999, and announces no length, so
  // the cap has to be applied to the bytes as they arrive. The drip gets a cap of 1 MiB so that
  // its size can't be what ends it.
  const Case cases[] = {
      {"status 404", request("/missing"), 1024, "404"},
      {"stalled handshake", stalled, 1024, "timeout"},
      {"slow drip", drip, 1 << 20, "too slow"},
      {"status 500", request("/broken"), 1024, "500"},
      {"body over the cap", request("/chunked"), 9999, "the reply is longer than 9999 bytes"},
      {"time limit", slow, 1024, "timed out"},
      {"plain http", plain, 1024, "http"},
  };
  for (const Case& c : cases) {
    auto body = os::https_get(c.request, c.max_body);
    ASSERT_FALSE(body) << c.name;
    EXPECT_NE(body.error().find(c.expected_text), std::string::npos)
        << c.name << ": " << body.error();
  }
}

TEST_F(HttpsTest, ARefusedConnectionFails) {
  int port = 0;
  {
    // The fixture lends a port number and is gone before the request, so nothing should be
    // listening there any more.
    HttpsFixture gone;
    port = gone.port();
  }
  auto body = os::https_get({.url = "https://127.0.0.1:" + std::to_string(port) + "/"}, 1024);
  EXPECT_FALSE(body);
}

TEST(HttpsTrust, AnUnknownCertificateFailsUnlessVerificationIsOff) {
  HttpsFixture server;
  server.serve("/hello", {.body = "hello"});
  // This test doesn't use the fixture class, and it clears the variable as well, so nothing
  // vouches for the server's certificate.
  testing::ScopedEnv no_trust("SSL_CERT_FILE", std::nullopt);
  os::HttpsRequest request{.url = server.url("/hello"), .timeout = 5s, .verify = true};
  EXPECT_FALSE(os::https_get(request, 1024));
  // The same request succeeds once verification is off, which shows that the certificate caused
  // the first failure and not the server.
  request.verify = false;
  auto body = os::https_get(request, 1024);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, "hello");
}

TEST_F(HttpsTest, StreamsReportTheRawContentLengthBeforeTheBody) {
  struct Case {
    std::string path;
    // The header's own text rather than a number; no value for a chunked reply, which has no such
    // header.
    std::optional<std::string> length;
    std::size_t size;
  };
  const Case cases[] = {{"/hello", "5", 5}, {"/chunked", std::nullopt, 10000}};
  for (const Case& c : cases) {
    std::vector<std::string> events;
    std::size_t received = 0;
    os::HttpsSink sink;
    sink.content_length = [&](std::optional<std::string_view> length) {
      events.push_back(length ? std::string(*length) : "none");
      return true;
    };
    sink.chunk = [&](std::string_view bytes) {
      // Noted while nothing has been received yet, so a body in many chunks adds one event and the
      // order of length and body can be compared exactly.
      if (received == 0) events.push_back("body");
      received += bytes.size();
      return true;
    };
    ASSERT_TRUE(os::https_get_stream(request(c.path), sink)) << c.path;
    EXPECT_EQ(events, (std::vector<std::string>{c.length.value_or("none"), "body"})) << c.path;
    EXPECT_EQ(received, c.size) << c.path;
  }
}

TEST_F(HttpsTest, ASinkStopsTheTransfer) {
  struct Case {
    std::string name;
    std::string path;
    os::HttpsSink sink;
    // An upper bound, since the size of a chunk isn't fixed: none after a refused length, and for
    // the drip 100 bytes, which is 2.5 s at its 40 bytes a second.
    std::size_t most_received;
  };
  auto accept = [](std::string_view) { return true; };
  // The dripping reply takes 5 s; a stop ends it within about a second.
  const Case cases[] = {
      {"a chunk",
       "/chunked",
       {.content_length = {}, .chunk = [](std::string_view) { return false; }, .keep_going = {}},
       10000},
      {"the announced length",
       "/hello",
       {.content_length = [](std::optional<std::string_view>) { return false; },
        .chunk = accept,
        .keep_going = {}},
       0},
      {"a silent wait",
       "/drip",
       {.content_length = {}, .chunk = accept, .keep_going = [] { return false; }},
       100},
  };
  for (const Case& c : cases) {
    std::size_t received = 0;
    os::HttpsSink sink = c.sink;
    sink.chunk = [&](std::string_view bytes) {
      received += bytes.size();
      // Counts first, then lets the case's own callback decide. It calls c.sink and not the local
      // copy, whose chunk is this very lambda.
      return c.sink.chunk(bytes);
    };
    auto result = os::https_get_stream(request(c.path), sink);
    ASSERT_FALSE(result) << c.name;
    // The error is the same whichever callback stopped the transfer.
    EXPECT_EQ(result.error(), "the transfer was stopped") << c.name;
    EXPECT_LE(received, c.most_received) << c.name;
  }
}

}  // namespace
