#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/json/value.h"
#include "tarn/runtime/tooling/interaction/endpoint.h"
#include "tarn/runtime/tooling/interaction/record.h"

namespace tarn {

// Span and trace ids: a keyed hash of a process-wide counter, never 0.
std::uint64_t next_trace_id();

struct SpanIds {
  std::uint64_t trace_high = 0;
  std::uint64_t trace_low = 0;
  std::uint64_t span = 0;
  std::optional<std::uint64_t> parent;
};

// Whole numbers go out as decimal strings; any other JSON value as its
// compact text.
using AttributeValue =
    std::variant<std::string, bool, std::int64_t, std::uint64_t, double, json::Value>;

json::Value otlp_attribute(std::string_view key, AttributeValue value);
// Milliseconds with at most three decimals; null when not finite.
json::Value trace_ms(double ms);
// The span's end is never written before its start.
json::Value otlp_span(const SpanIds& ids, std::string_view name, TraceInstant start,
                      TraceInstant end, json::Array attributes);

// The interaction's span followed by its queue wait, update, encode and
// present wait children, each only when it lasted.
std::vector<json::Value> interaction_spans(const InteractionRecord& record);
json::Value rollup_span(const RollupEntry& entry, TraceInstant start, TraceInstant end);

// service.name is the service variable when not blank (nullptr: unset),
// else the executable's stem, else "tarn-app".
json::Value trace_resource(const char* service_name, std::optional<std::string> executable,
                           std::int64_t pid);
json::Value trace_resource_from_env();

std::string otlp_export_body(const json::Value& resource, std::vector<json::Value> spans);

// One POST /v1/traces, bounded by a 250 ms connect and 2 s send and
// receive limits; the answer is read once and discarded.
base::Result<void> post_otlp_traces(const LoopbackEndpoint& endpoint, std::string_view body);
// "127.0.0.1:27686", "[::1]:4318".
std::string endpoint_text(const LoopbackEndpoint& endpoint);

}  // namespace tarn
