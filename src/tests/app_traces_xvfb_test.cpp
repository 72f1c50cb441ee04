// The real program's interaction traces: clicks in its window reach a
// collector on the loopback as OTLP spans, and a collector nobody runs
// costs the program nothing it says.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "src/tests/morvex_under_x.h"
#include "testing/loopback_receiver.h"
#include "testing/scoped_env.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;

// The switches a developer sets to see every interaction, with the
// collector at `port`.
struct TracesOn {
  explicit TracesOn(std::uint16_t port)
      : perf("TARN_PERF", "1"),
        endpoint("OTEL_EXPORTER_OTLP_ENDPOINT",
                 "http://localhost:" + std::to_string(port) + "/v1/traces"),
        slow("TARN_PERF_SLOW_MS", "0.001") {}
  testing::ScopedEnv perf;
  testing::ScopedEnv endpoint;
  testing::ScopedEnv slow;
};

// A member of an object, null when it has none.
json::Value member(const json::Value& object, const char* key) {
  return object.is_object() ? object.value(key, json::Value()) : json::Value();
}

std::optional<json::Value> trace_attribute(const json::Value& span, std::string_view key) {
  const json::Value attributes = member(span, "attributes");
  if (!attributes.is_array()) return std::nullopt;
  for (const json::Value& entry : attributes) {
    if (member(entry, "key") == key) return member(entry, "value");
  }
  return std::nullopt;
}

// A string attribute's text, or a whole number's decimal digits.
std::string attribute_text(const json::Value& span, std::string_view key) {
  const std::optional<json::Value> value = trace_attribute(span, key);
  if (!value) return "";
  for (const char* kind : {"stringValue", "intValue"}) {
    const json::Value text = member(*value, kind);
    if (text.is_string()) return text.get<std::string>();
  }
  return "";
}

// A post's head and its body's resource and spans.
struct TracePost {
  std::string head;
  json::Value resource;
  std::vector<json::Value> spans;
};

std::optional<TracePost> read_post(const std::string& request) {
  const std::size_t split = request.find("\r\n\r\n");
  if (split == std::string::npos) return std::nullopt;
  auto body = json::parse(std::string_view(request).substr(split + 4));
  if (!body) return std::nullopt;
  const json::Value all = member(*body, "resourceSpans");
  if (!all.is_array() || all.empty()) return std::nullopt;
  TracePost post{request.substr(0, split + 4), member(all[0], "resource"), {}};
  const json::Value scopes = member(all[0], "scopeSpans");
  if (!scopes.is_array()) return std::nullopt;
  for (const json::Value& scope : scopes) {
    const json::Value spans = member(scope, "spans");
    if (!spans.is_array()) return std::nullopt;
    for (const json::Value& span : spans)
      post.spans.push_back(span);
  }
  return post;
}

bool control_ends_with(const json::Value& span, std::string_view key) {
  return attribute_text(span, "tarn.control").ends_with(key);
}

// Clicks on "Clips" and then "Settings" become two interactions whose
// update child carries the handler's time, and closing the window posts
// the rollups of both before the program exits cleanly.
TEST(MorvexTraces, ClicksReachTheCollectorAsInteractionsAndRollups) {
  testing::LoopbackReceiver receiver;
  TracesOn traces(receiver.port());
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  // The in-process copy of the window traces too: the program's posts are
  // those naming its pid.
  const std::string pid = std::to_string(app.morvex->pid());
  // Each click's screen shows before the next input: a close handled
  // before a queued click would end the window without its frame.
  app.click("open-clips");
  EXPECT_EQ(app.shows_the_driver(), "");
  app.click("open-settings");
  EXPECT_EQ(app.shows_the_driver(), "");
  app.server->send_close(app.window);
  ASSERT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
  std::vector<TracePost> posts;
  for (const std::string& request : receiver.requests()) {
    std::optional<TracePost> post = read_post(request);
    ASSERT_TRUE(post) << request;
    if (attribute_text(post->resource, "process.pid") == pid) posts.push_back(std::move(*post));
  }
  ASSERT_FALSE(posts.empty()) << app.printed();
  const std::string head =
      "POST /v1/traces HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(receiver.port()) +
      "\r\nContent-Type: application/json\r\nContent-Length: ";
  EXPECT_TRUE(posts[0].head.starts_with(head)) << posts[0].head;
  EXPECT_TRUE(posts[0].head.ends_with("\r\nConnection: close\r\n\r\n")) << posts[0].head;
  EXPECT_EQ(attribute_text(posts[0].resource, "service.name"), "morvex");
  EXPECT_EQ(attribute_text(posts[0].resource, "tarn.version"), "0.0.1");

  std::set<std::string> pressed;
  std::set<std::string> with_update;
  for (const TracePost& post : posts) {
    for (const json::Value& span : post.spans) {
      if (member(span, "name") != "ui.interaction") continue;
      for (const char* key : {"open-clips", "open-settings"}) {
        if (!control_ends_with(span, key)) continue;
        EXPECT_EQ(attribute_text(span, "tarn.action"), "on_press");
        EXPECT_TRUE(trace_attribute(span, "tarn.cause"));
        pressed.insert(key);
        for (const json::Value& child : post.spans) {
          if (member(child, "name") == "update" &&
              member(child, "parentSpanId") == member(span, "spanId") &&
              trace_attribute(child, "tarn.handler_ms"))
            with_update.insert(key);
        }
      }
    }
  }
  const std::set<std::string> both{"open-clips", "open-settings"};
  EXPECT_EQ(pressed, both);
  EXPECT_EQ(with_update, both);

  std::set<std::string> rolled;
  for (const json::Value& span : posts.back().spans) {
    if (member(span, "name") != "ui.rollup") continue;
    const std::string count = attribute_text(span, "tarn.count");
    for (const char* key : {"open-clips", "open-settings"})
      if (control_ends_with(span, key) && !count.empty() && count != "0") rolled.insert(key);
  }
  EXPECT_EQ(rolled, both) << "the last post holds no rollup of each click";
}

// With the collector's port refused, the program says no more on its
// error stream than without tracing, and closes within the same bound.
TEST(MorvexTraces, ACollectorNobodyRunsAddsNothingToTheErrorStream) {
  const auto run = [](bool traced) {
    std::optional<TracesOn> traces;
    if (traced) traces.emplace(testing::LoopbackReceiver::refusing_port());
    MorvexUnderXTest app;
    app.start({"--snap=demo", "--scene", "history"});
    EXPECT_NE(app.driver, nullptr);
    if (app.driver == nullptr) return std::string("not started");
    app.click("open-clips");
    (void)app.shows_the_driver();
    app.server->send_close(app.window);
    EXPECT_EQ(app.morvex->wait_exit(20s), 0);
    return app.printed();
  };
  // Lines of threads of their own may come in either order.
  const auto lines = [](const std::string& text) {
    std::multiset<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      out.insert(line);
    return out;
  };
  const std::multiset<std::string> quiet = lines(run(false));
  EXPECT_EQ(lines(run(true)), quiet);
}

}  // namespace
}  // namespace morvex::app_testing
