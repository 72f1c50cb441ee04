/*
 * Checks the path of a trace record from single attributes, through span trees and the request
 * body, to the bytes that a loopback collector receives. The first tests compare JSON built in
 * memory, with one fixed record as the usual input. Later ones post to a local receiver that can
 * answer, refuse, stall or close. The exporter tests go through a channel instead: records are
 * sent first and a flush then waits until they have been handled.
 */
#include "tarn/runtime/tooling/interaction/export.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/json/reader.h"
#include "tarn/runtime/tooling/interaction/exporter.h"
#include "testing/loopback_receiver.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Receiver = testing::LoopbackReceiver;

// A parse error fails the test but doesn't stop it: an empty value is returned, so the caller's
// later checks still run. The error text is read only when the expectation fails.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << value.error();
  return value ? *value : json::Value();
}

// The instants give four stretches: 2 ms until the update, 5 ms of update, 1 ms of encoding and 4
// ms until presented. Each becomes a child span, so the untouched record yields five spans with
// the root. Tests that need fewer children make two neighbouring instants equal.
InteractionRecord press_record() {
  const TraceInstant t0 = std::chrono::steady_clock::now();
  InteractionRecord record;
  record.input_arrival = t0;
  record.update_start = t0 + 2ms;
  record.encode_start = t0 + 7ms;
  record.present_start = t0 + 8ms;
  record.presented = t0 + 12ms;
  record.route = std::make_shared<const std::string>("root");
  record.control = std::make_shared<const std::string>("nav/open-clips");
  record.action = "on_press";
  record.handler_ms = 0;
  record.phase_ms = {1.23456, 0, 2, 0, 0, 0};
  // These two bits come out as "input,layout" in the exported text.
  record.commit_reasons = 0x2 | 0x4;
  record.cause = TraceCause::Queued;
  return record;
}

// Scans the span's attribute list and returns the first match, or null when the key is absent,
// which lets tests check that something was left out. The pointer leads into the span, so the span
// must outlive it.
const json::Value* attribute(const json::Value& span, std::string_view key) {
  for (const json::Value& entry : span["attributes"]) {
    if (entry["key"] == key) return &entry["value"];
  }
  return nullptr;
}

TEST(TraceExport, AttributesWriteWholeNumbersAsTextAndMillisecondsToThreeDecimals) {
  const auto text = [](const json::Value& value) { return *json::write_compact(value); };
  // OTLP's JSON form carries 64-bit integers as decimal strings, because many JSON readers hold
  // numbers as doubles and would lose digits above 2^53.
  EXPECT_EQ(text(otlp_attribute("n", std::uint64_t(42))),
            R"({"key":"n","value":{"intValue":"42"}})");
  EXPECT_EQ(text(otlp_attribute("n", std::int64_t(-3))),
            R"({"key":"n","value":{"intValue":"-3"}})");
  // 1.23456 rounds to 1.235, and 2.0 keeps its fraction so that it still reads as a double. JSON
  // has no NaN, so that value is written as null.
  EXPECT_EQ(text(otlp_attribute("ms", 1.23456)), R"({"key":"ms","value":{"doubleValue":1.235}})");
  EXPECT_EQ(text(otlp_attribute("ms", 2.0)), R"({"key":"ms","value":{"doubleValue":2.0}})");
  EXPECT_EQ(text(otlp_attribute("ms", std::nan(""))),
            R"({"key":"ms","value":{"doubleValue":null}})");
  EXPECT_EQ(text(otlp_attribute("b", true)), R"({"key":"b","value":{"boolValue":true}})");
  // An object is flattened to compact JSON inside a string value, which is why its quotes appear
  // escaped.
  EXPECT_EQ(text(otlp_attribute("o", (json::Value{{"a", 1}}))),
            R"({"key":"o","value":{"stringValue":"{\"a\":1}"}})");
}

TEST(TraceExport, AnInteractionIsASpanTreeWithOnlyTheChildrenThatLasted) {
  InteractionRecord record = press_record();
  record.update_start = record.input_arrival;  // no queue wait
  record.presented = record.present_start;     // no present wait
  const std::vector<json::Value> spans = interaction_spans(record);
  // Two of the four stretches now last no time and lose their spans, leaving the root, update and
  // encode. The size is asserted because the lines below index the list.
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0]["name"], "ui.interaction");
  EXPECT_EQ(spans[1]["name"], "update");
  EXPECT_EQ(spans[2]["name"], "encode");
  EXPECT_EQ(spans[0]["kind"], 1);
  // The root is recognised by having no parent key at all, not an empty one. Its children carry
  // its span id and share its trace id.
  EXPECT_FALSE(spans[0].contains("parentSpanId"));
  EXPECT_EQ(spans[1]["parentSpanId"], spans[0]["spanId"]);
  EXPECT_EQ(spans[1]["traceId"], spans[0]["traceId"]);
  // A trace id is 128 bits and a span id 64, so they take 32 and 16 lower-case hex digits.
  EXPECT_TRUE(std::regex_match(spans[0]["traceId"].get<std::string>(), std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(spans[1]["spanId"].get<std::string>(), std::regex("[0-9a-f]{16}")));
  EXPECT_EQ(*attribute(spans[0], "tarn.commit_why"),
            (json::Value{{"stringValue", "input,layout"}}));
  EXPECT_EQ(*attribute(spans[0], "tarn.cause"), (json::Value{{"stringValue", "queued"}}));
  EXPECT_EQ(*attribute(spans[0], "tarn.signature"),
            (json::Value{{"stringValue", "root nav/open-clips on_press"}}));
  // The record sets neither a CPU time nor rebuilt elements, and unset values leave no attribute
  // behind.
  EXPECT_EQ(attribute(spans[0], "tarn.cpu_ms"), nullptr);
  EXPECT_EQ(attribute(spans[0], "tarn.rebuilt.0"), nullptr);
  // The handler time is written even at 0, whereas tarn.commit_ms is left out.
  EXPECT_EQ(*attribute(spans[1], "tarn.handler_ms"), (json::Value{{"doubleValue", 0.0}}));
  EXPECT_EQ(*attribute(spans[1], "tarn.view_ms"), (json::Value{{"doubleValue", 1.235}}));
  EXPECT_EQ(*attribute(spans[1], "tarn.layout_ms"), (json::Value{{"doubleValue", 2.0}}));
  EXPECT_EQ(attribute(spans[1], "tarn.commit_ms"), nullptr);
}

TEST(TraceExport, OnlyTheFirstThreeRebuiltElementsAreNamed) {
  InteractionRecord record = press_record();
  // Element i gets the count i + 1, so index 2 reads "row-* (3)". The fourth and fifth elements
  // are dropped.
  for (int i = 0; i < 5; ++i) {
    record.rebuilt.push_back({std::make_shared<const std::string>("row-*"), std::uint64_t(i + 1)});
  }
  const json::Value span = interaction_spans(record)[0];
  EXPECT_EQ(*attribute(span, "tarn.rebuilt.2"), (json::Value{{"stringValue", "row-* (3)"}}));
  EXPECT_EQ(attribute(span, "tarn.rebuilt.3"), nullptr);
}

TEST(TraceExport, AnEndBeforeItsStartIsWrittenAsTheStart) {
  const TraceInstant t = std::chrono::steady_clock::now();
  // The end lies 5 ms before the start and is raised to it, so a span never has a negative length.
  // The first two ids, 1 and 2, are the halves of the trace id, each padded to 16 hex digits.
  const json::Value span = otlp_span({1, 2, 3, std::nullopt}, "x", t, t - 5ms, {});
  EXPECT_EQ(span["endTimeUnixNano"], span["startTimeUnixNano"]);
  EXPECT_EQ(span["traceId"], "00000000000000010000000000000002");
}

TEST(TraceExport, TheResourceNamesTheServiceThePidAndTheVersion) {
  struct Case {
    const char* service;
    std::optional<std::string> exe;
    std::string want;
  };
  // The name is taken from the service if it isn't blank, then from the executable's file name
  // without its extension, then from a fixed default. ".hidden" stays whole because a leading dot
  // doesn't begin an extension.
  const Case cases[] = {
      {"checkout", "/usr/bin/morvex", "checkout"}, {"   ", "/usr/bin/morvex", "morvex"},
      {nullptr, "/opt/app/tool.bin", "tool"},      {nullptr, "/opt/app/.hidden", ".hidden"},
      {nullptr, std::nullopt, "tarn-app"},
  };
  for (const Case& c : cases) {
    const json::Value resource = trace_resource(c.service, c.exe, 77);
    const json::Value& list = resource["attributes"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["key"], "service.name");
    EXPECT_EQ(list[0]["value"]["stringValue"], c.want);
    EXPECT_EQ(list[1]["value"]["intValue"], "77");
    EXPECT_EQ(list[2]["value"]["stringValue"], "0.0.1");
  }
}

TEST(TraceExport, APostSendsTheExactHeadAndACompactBodyOnBothFamilies) {
  // Running the same exchange over IPv4 and IPv6 also covers how each kind of address is written
  // in the Host header.
  for (const auto family : {Receiver::Family::V4, Receiver::Family::V6}) {
    Receiver receiver(family);
    const LoopbackEndpoint endpoint{receiver.address(), receiver.port()};
    const std::string body =
        otlp_export_body(trace_resource("svc", std::nullopt, 5), interaction_spans(press_record()));
    ASSERT_TRUE(post_otlp_traces(endpoint, body));
    const auto requests = receiver.wait_for(1, 5s);
    ASSERT_EQ(requests.size(), 1u);
    const std::string head =
        "POST /v1/traces HTTP/1.1\r\nHost: " + receiver.endpoint() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    // The whole request is compared byte for byte, so a changed, added or reordered header fails
    // here. Content-Length counts the body's bytes.
    EXPECT_EQ(requests[0], head + body);
    // Parsing and rewriting the body gives the same text, which shows that it holds no extra
    // whitespace.
    EXPECT_EQ(*json::write_compact(parsed(body)), body);
    const json::Value spans = parsed(body)["resourceSpans"][0]["scopeSpans"][0];
    EXPECT_EQ(spans["scope"]["name"], "tarn.interaction");
    EXPECT_EQ(spans["spans"].size(), 5u);
  }
}

TEST(TraceExport, ABadCollectorFailsThePostWithoutEndingTheProcess) {
  EXPECT_FALSE(post_otlp_traces({"127.0.0.1", Receiver::refusing_port()}, "{}"));
  // The result is ignored because a peer that closes at once may fail the 1 MiB send early or
  // late. What matters is that the test goes on: writing to a closed socket can raise SIGPIPE,
  // which ends a process by default.
  Receiver closing(Receiver::Family::V4, Receiver::Manner::CloseAtOnce);
  (void)post_otlp_traces({"127.0.0.1", closing.port()}, std::string(1 << 20, 'x'));
}

TEST(TraceExporter, RecordsSentTogetherLeaveInOnePostAndALoneFlushPostsNothing) {
  Receiver receiver;
  auto channel = start_trace_exporter({receiver.address(), receiver.port()},
                                      trace_resource("svc", std::nullopt, 5));
  ASSERT_TRUE(channel);
  // Nothing has been queued yet, so this flush must be answered without opening a connection.
  flush_trace_channel(*channel, 5s);
  EXPECT_EQ(receiver.connections(), 0);
  channel->send(press_record());
  RollupTable table;
  TraceNameTable names;
  rollup_add(table, intern_trace_name(names, "root"), intern_trace_name(names, "open-clips"),
             "on_press", 4.0, true, false);
  std::vector<RollupEntry> entries;
  for (auto& [key, entry] : table)
    entries.push_back(entry);
  const TraceInstant now = std::chrono::steady_clock::now();
  // The batch follows the record before any flush, so both must share one request. Its window
  // covers the last second.
  channel->send(RollupBatch{std::move(entries), now - 1s, now});
  flush_trace_channel(*channel, 5s);
  const auto requests = receiver.wait_for(1, 5s);
  ASSERT_EQ(requests.size(), 1u);
  // The body starts after the blank line that ends the headers; the 4 skips "\r\n\r\n" itself.
  const std::string body = requests[0].substr(requests[0].find("\r\n\r\n") + 4);
  const json::Value spans = parsed(body)["resourceSpans"][0]["scopeSpans"][0]["spans"];
  // Five spans come from the record and one from the single rollup entry, which is placed last.
  ASSERT_EQ(spans.size(), 6u);
  EXPECT_EQ(spans[5]["name"], "ui.rollup");
  EXPECT_EQ(*attribute(spans[5], "tarn.count"), (json::Value{{"intValue", "1"}}));
  EXPECT_EQ(*attribute(spans[5], "tarn.max_ms"), (json::Value{{"doubleValue", 4.0}}));
}

TEST(TraceExporter, FlushesAreAnsweredWhateverTheCollectorDoes) {
  // Each run gets its own exporter and sends a record first, so that the flush has something to
  // post and must meet the collector's behaviour.
  const auto flushed_after_a_record = [](std::uint16_t port) {
    auto channel =
        start_trace_exporter({"127.0.0.1", port}, trace_resource("svc", std::nullopt, 5));
    ASSERT_TRUE(channel);
    channel->send(press_record());
    // The flush carries the sending end of a reply channel. The exporter has to answer even when
    // the post failed, or a caller waiting on a flush would hang.
    auto [reply, answer] = base::channel<std::monostate>();
    channel->send(TraceFlush{std::move(reply)});
    // Bounded by the post's own limits: 250 ms to connect, 2 s per send and read.
    EXPECT_TRUE(answer.recv_timeout(30s));
  };
  flushed_after_a_record(Receiver::refusing_port());
  Receiver stalled(Receiver::Family::V4, Receiver::Manner::Stall);
  flushed_after_a_record(stalled.port());
  Receiver closing(Receiver::Family::V4, Receiver::Manner::CloseAtOnce);
  flushed_after_a_record(closing.port());
}

}  // namespace
}  // namespace tarn
