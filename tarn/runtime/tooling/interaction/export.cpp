/*
 * Turns interaction and rollup records into OTLP JSON spans and posts them to a loopback
 * collector. An interaction becomes a root span with a child for each stage that took time, a
 * rollup a single root span. Both get ids from one keyed counter and times from one wall-clock
 * anchor. otlp_export_body wraps finished spans with a resource, and post_otlp_traces sends the
 * resulting text.
 */
#include "tarn/runtime/tooling/interaction/export.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>

#include "base/fatal.h"
#include "base/siphash.h"
#include "base/utf8.h"
#include "platform/os/random.h"
#include "platform/os/tcp.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/tooling/interaction/commit_reason.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr auto kConnectLimit = 250ms;
constexpr auto kIoLimit = 2000ms;
constexpr std::size_t kReplyBytes = 256;
constexpr std::size_t kExportedRebuilt = 3;
// Indexed by the numeric value of a record's cause, so the order here must follow that enum.
constexpr std::array<std::string_view, 4> kCauseNames = {"cpu", "blocked", "scheduler_wait",
                                                         "queued"};
// Indexed by phase slot, in step with a record's phase_ms.
constexpr std::array<std::string_view, kPhaseSlots> kPhaseKeys = {
    "tarn.view_ms", "tarn.commit_ms", "tarn.layout_ms",
    "tarn.text_ms", "tarn.paint_ms",  "tarn.apply_ms"};

// The key is drawn on first use and kept for the life of the process; static initialization makes
// concurrent first callers share one key. Ids from separate runs therefore differ although the
// counter starts at 0 each time.
const base::SipKey& id_key() {
  static const base::SipKey key = [] {
    std::array<std::byte, 16> bytes{};
    os::random_bytes(bytes);
    base::SipKey drawn;
    std::memcpy(&drawn.k0, bytes.data(), 8);
    std::memcpy(&drawn.k1, bytes.data() + 8, 8);
    return drawn;
  }();
  return key;
}

std::string hex(std::uint64_t value) {
  // Sixteen digits and the terminator. Leading zeros stay, as trace and span ids have a fixed
  // width: 255 becomes "00000000000000ff".
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Steady instants have no calendar meaning, so the time is taken as a distance from an anchor that
// pairs an instant with a Unix time.
std::string unix_nanos_text(TraceInstant at) {
  const env::WallClockAnchor& anchor = env::wall_clock_anchor();
  env::UnixNanos nanos = 0;
  if (at >= anchor.instant) {
    nanos =
        anchor.unix_nanos + env::UnixNanos(std::chrono::nanoseconds(at - anchor.instant).count());
  } else {
    const auto before = env::UnixNanos(std::chrono::nanoseconds(anchor.instant - at).count());
    // Clamped because the subtraction would wrap if unsigned: with the anchor at 1000 ns, an
    // instant 300 ns earlier gives 700 and one 1500 ns earlier gives 0.
    nanos = before > anchor.unix_nanos ? 0 : anchor.unix_nanos - before;
  }
  std::string digits;
  // The body runs once even for zero, which gives "0" and not an empty text.
  do {
    digits.insert(digits.begin(), char('0' + int(nanos % 10)));
    nanos /= 10;
  } while (nanos != 0);
  return digits;
}

// Instants out of order count as no time, so durations are not negative.
double span_ms(TraceInstant from, TraceInstant to) {
  if (to < from) return 0;
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The parent stays unset, which marks the span as the root of a new trace. The trace id is 128
// bits wide and takes two draws.
SpanIds tree_ids() {
  SpanIds ids;
  ids.trace_high = next_trace_id();
  ids.trace_low = next_trace_id();
  ids.span = next_trace_id();
  return ids;
}

// Names the set bits from the lowest up: 0x5 gives "poll,layout". Bits past the last name are
// skipped.
std::string commit_why(std::uint16_t reasons) {
  std::string out;
  for (std::size_t bit = 0; bit < kCommitReasonNames.size(); ++bit) {
    if ((reasons & (1u << bit)) == 0) continue;
    if (!out.empty()) out += ',';
    out += kCommitReasonNames[bit];
  }
  return out;
}

// A missing route or control is exported as empty text, and the signature keeps its separating
// spaces. The work time leaves out the waits at both ends: it runs from the start of the update to
// the start of presenting.
json::Array interaction_attributes(const InteractionRecord& record) {
  const std::string route = record.route ? *record.route : std::string();
  const std::string control = record.control ? *record.control : std::string();
  const std::string action(record.action);
  json::Array out = {
      otlp_attribute("tarn.route", route),
      otlp_attribute("tarn.control", control),
      otlp_attribute("tarn.action", action),
      otlp_attribute("tarn.signature", route + " " + control + " " + action),
      otlp_attribute("tarn.input_to_present_ms", span_ms(record.input_arrival, record.presented)),
      otlp_attribute("tarn.work_ms", span_ms(record.update_start, record.present_start)),
      otlp_attribute("tarn.nodes", record.nodes),
      otlp_attribute("tarn.reused_nodes", record.reused_nodes),
      otlp_attribute("tarn.commits", std::uint64_t(record.commits)),
      otlp_attribute("tarn.shaped", std::uint64_t(record.shaped)),
  };
  if (const std::string why = commit_why(record.commit_reasons); !why.empty()) {
    out.push_back(otlp_attribute("tarn.commit_why", why));
  }
  // Only the leading entries are exported, so the record's order decides which ones appear. The
  // index becomes part of the key, as in "tarn.rebuilt.0".
  for (std::size_t i = 0; i < record.rebuilt.size() && i < kExportedRebuilt; ++i) {
    const RebuiltCount& entry = record.rebuilt[i];
    const std::string name = entry.element ? *entry.element : std::string();
    out.push_back(otlp_attribute("tarn.rebuilt." + std::to_string(i),
                                 name + " (" + std::to_string(entry.count) + ")"));
  }
  out.push_back(otlp_attribute("tarn.cause",
                               std::string(kCauseNames[static_cast<std::size_t>(record.cause)])));
  // An unmeasured CPU time is left out, which keeps it distinct from a measured zero.
  if (record.cpu) out.push_back(otlp_attribute("tarn.cpu_ms", *record.cpu));
  return out;
}

json::Array update_attributes(const InteractionRecord& record) {
  json::Array out = {otlp_attribute("tarn.handler_ms", record.handler_ms)};
  for (std::size_t slot = 0; slot < kPhaseSlots; ++slot) {
    // Phases that took no time add no attribute.
    if (record.phase_ms[slot] > 0) {
      out.push_back(otlp_attribute(kPhaseKeys[slot], record.phase_ms[slot]));
    }
  }
  return out;
}

std::string executable_stem(const std::string& path) {
  const std::filesystem::path file = std::filesystem::path(path).filename();
  std::string name = file.native();
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes, and a leading dot is no extension: "viewer.bin" gives "viewer",
  // ".viewer" stays whole.
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  // A Linux file name may hold arbitrary bytes, while text that the JSON writer refuses ends in a
  // fatal error.
  return base::utf8_lossy(name);
}

}  // namespace

std::uint64_t next_trace_id() {
  static std::atomic<std::uint64_t> counter{0};
  // Relaxed order suffices: callers need distinct numbers, not any ordering with other memory.
  const std::uint64_t previous = counter.fetch_add(1, std::memory_order_relaxed);
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < 8; ++i)
    bytes[i] = std::uint8_t(previous >> (8 * i));
  // Hashing the counter under the process key spreads consecutive numbers over the 64-bit range.
  const std::uint64_t id = base::sip_hash_1_3(id_key(), bytes);
  // An all-zero id is invalid in trace formats, so zero is replaced.
  return id == 0 ? 1 : id;
}

// Rounds to microseconds: 1.23456 becomes 1.235. JSON has no NaN or infinity, so these become
// null.
json::Value trace_ms(double ms) {
  const double rounded = std::round(ms * 1000.0) / 1000.0;
  if (!std::isfinite(rounded)) return nullptr;
  return rounded;
}

json::Value otlp_attribute(std::string_view key, AttributeValue value) {
  json::Value inner = std::visit(
      [](auto&& v) -> json::Value {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) {
          return {{"stringValue", v}};
        } else if constexpr (std::is_same_v<V, bool>) {
          return {{"boolValue", v}};
        } else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::uint64_t>) {
          // OTLP's JSON form carries 64-bit integers as decimal text, since many readers keep
          // numbers as doubles and lose exactness above 2^53.
          return {{"intValue", std::to_string(v)}};
        } else if constexpr (std::is_same_v<V, double>) {
          return {{"doubleValue", trace_ms(v)}};
        } else {
          // Values of the remaining kind travel as their compact JSON text inside a string
          // attribute.
          auto text = json::write_compact(v);
          if (!text) base::fatal("trace attribute is not valid text");
          return {{"stringValue", *text}};
        }
      },
      std::move(value));
  json::Value out = json::Object{};
  out["key"] = std::string(key);
  out["value"] = std::move(inner);
  return out;
}

json::Value otlp_span(const SpanIds& ids, std::string_view name, TraceInstant start,
                      TraceInstant end, json::Array attributes) {
  json::Value span = json::Object{};
  span["attributes"] = std::move(attributes);
  // A span whose end precedes its start is exported with zero length.
  span["endTimeUnixNano"] = unix_nanos_text(std::max(start, end));
  span["kind"] = 1;
  span["name"] = std::string(name);
  if (ids.parent) span["parentSpanId"] = hex(*ids.parent);
  span["spanId"] = hex(ids.span);
  span["startTimeUnixNano"] = unix_nanos_text(start);
  span["traceId"] = hex(ids.trace_high) + hex(ids.trace_low);
  return span;
}

// The children share the root's trace id and name its span as parent. Each starts at the instant
// where the stage before it ends, so with instants in order they cover the root without gaps or
// overlaps.
std::vector<json::Value> interaction_spans(const InteractionRecord& record) {
  const SpanIds root = tree_ids();
  std::vector<json::Value> spans;
  spans.push_back(otlp_span(root, "ui.interaction", record.input_arrival, record.presented,
                            interaction_attributes(record)));
  const auto child = [&](std::string_view name, TraceInstant start, TraceInstant end,
                         json::Array attributes) {
    // Empty or reversed stages are dropped, so a tree may have fewer than four children; the root
    // is kept regardless.
    if (!(start < end)) return;
    SpanIds ids{root.trace_high, root.trace_low, next_trace_id(), root.span};
    spans.push_back(otlp_span(ids, name, start, end, std::move(attributes)));
  };
  child("queue_wait", record.input_arrival, record.update_start, {});
  child("update", record.update_start, record.encode_start, update_attributes(record));
  child("encode", record.encode_start, record.present_start, {});
  child("present_wait", record.present_start, record.presented, {});
  return spans;
}

json::Value rollup_span(const RollupEntry& entry, TraceInstant start, TraceInstant end) {
  const SpanIds ids = tree_ids();
  json::Array attributes = {
      otlp_attribute("tarn.route", entry.route ? *entry.route : std::string()),
      otlp_attribute("tarn.control", entry.control ? *entry.control : std::string()),
      otlp_attribute("tarn.action", std::string(entry.action)),
      otlp_attribute("tarn.count", std::uint64_t(entry.count)),
      otlp_attribute("tarn.slow", std::uint64_t(entry.slow)),
      otlp_attribute("tarn.scheduler_wait", std::uint64_t(entry.scheduler_wait)),
      otlp_attribute("tarn.p50_ms", rollup_percentile(entry, 0.5)),
      otlp_attribute("tarn.p98_ms", rollup_percentile(entry, 0.98)),
      otlp_attribute("tarn.max_ms", entry.max),
  };
  return otlp_span(ids, "ui.rollup", start, end, std::move(attributes));
}

json::Value trace_resource(const char* service_name, std::optional<std::string> executable,
                           std::int64_t pid) {
  std::string service;
  // A string_view must not be built from a null pointer, so an unset name becomes an empty view.
  const std::string_view given = service_name == nullptr ? std::string_view() : service_name;
  // A blank or non-UTF-8 name falls through to the executable's stem, and a missing or empty stem
  // to the fixed name.
  if (given.find_first_not_of(" \t\n\v\f\r") != std::string_view::npos &&
      base::is_valid_utf8(given)) {
    service = given;
  } else if (executable && !executable_stem(*executable).empty()) {
    service = executable_stem(*executable);
  } else {
    service = "tarn-app";
  }
  json::Value resource = json::Object{};
  resource["attributes"] = json::Array{
      otlp_attribute("service.name", service),
      otlp_attribute("process.pid", pid),
      otlp_attribute("tarn.version", std::string("0.0.1")),
  };
  return resource;
}

json::Value trace_resource_from_env() {
  std::error_code failed;
  // On Linux this link points to the running executable. The error_code overload reports failure
  // without throwing, and the resource then goes without a path.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
  return trace_resource(std::getenv("OTEL_SERVICE_NAME"),
                        failed ? std::nullopt : std::optional<std::string>(exe.native()),
                        std::int64_t(::getpid()));
}

// The spans are consumed, while the resource is copied in and can serve for later bodies.
std::string otlp_export_body(const json::Value& resource, std::vector<json::Value> spans) {
  json::Value scope = json::Object{};
  scope["scope"] = json::Value{{"name", "tarn.interaction"}};
  scope["spans"] =
      json::Array(std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
  json::Value resource_spans = json::Object{};
  resource_spans["resource"] = resource;
  resource_spans["scopeSpans"] = json::Array{std::move(scope)};
  json::Value body = json::Object{};
  body["resourceSpans"] = json::Array{std::move(resource_spans)};
  auto text = json::write_compact(body);
  if (!text) base::fatal("trace body is not valid text");
  return *std::move(text);
}

std::string endpoint_text(const LoopbackEndpoint& endpoint) {
  // Only IPv6 text contains a colon; brackets keep its colons apart from the port's, so "::1" with
  // port 80 becomes "[::1]:80".
  const bool v6 = endpoint.address.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + endpoint.address + "]" : endpoint.address;
  return host + ":" + std::to_string(endpoint.port);
}

// The first failing step ends the call with its error. Success speaks for the transport alone, as
// the reply's status is not examined.
base::Result<void> post_otlp_traces(const LoopbackEndpoint& endpoint, std::string_view body) {
  const os::TcpStream stream =
      TRY(os::TcpStream::connect(endpoint.address, endpoint.port, kConnectLimit));
  (void)stream.set_io_limits(kIoLimit);
  // Content-Length counts bytes, which is what size() gives for the UTF-8 body. The blank line at
  // the end separates the head from the body sent next.
  const std::string head =
      "POST /v1/traces HTTP/1.1\r\nHost: " + endpoint_text(endpoint) +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n";
  TRY(stream.send_all(head));
  TRY(stream.send_all(body));
  std::array<char, kReplyBytes> reply{};
  TRY(stream.read_some(reply));
  return {};
}

}  // namespace tarn
