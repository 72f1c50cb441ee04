/*
 * Decides once per process whether interactions are traced and where the traces go. The first
 * question reads both environment variables, stores the answer in a function-local static and
 * publishes On or Off to the atomic that tracing_on() reads. Later changes to the environment have
 * no effect.
 */
#include "tarn/runtime/tooling/interaction/perf_switch.h"

#include <cstdlib>
#include <string_view>

namespace tarn {
namespace {

std::string_view trimmed_value(const char* value) {
  constexpr std::string_view kSpaces = " \t\n\v\f\r";
  const std::string_view text = value == nullptr ? std::string_view() : value;
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

struct PerfDecision {
  std::optional<LoopbackEndpoint> endpoint;
};

// A thread that already sees On but arrives before the static is ready waits here for its
// initialisation, so perf_endpoint() gets the finished decision.
const PerfDecision& decision() {
  static const PerfDecision once = [] {
    PerfDecision made{
        read_perf_endpoint(std::getenv("TARN_PERF"), std::getenv("OTEL_EXPORTER_OTLP_ENDPOINT"))};
    trace_switch::state.store(made.endpoint ? trace_switch::State::On : trace_switch::State::Off,
                              std::memory_order_release);
    return made;
  }();
  return once;
}

}  // namespace

std::optional<LoopbackEndpoint> read_perf_endpoint(const char* perf, const char* endpoint) {
  const std::string_view mode = trimmed_value(perf);
  // "0" wins over any endpoint, also with blanks around it.
  if (perf != nullptr && mode == "0") return std::nullopt;
  std::optional<LoopbackEndpoint> accepted =
      endpoint == nullptr ? std::nullopt : loopback_endpoint(endpoint);
  if (perf != nullptr && mode == "1" && !accepted) return kDefaultTraceEndpoint;
  return accepted;
}

bool perf_endpoint_from_env() {
  return decision().endpoint.has_value();
}

const LoopbackEndpoint& perf_endpoint() {
  const PerfDecision& made = decision();
  return made.endpoint ? *made.endpoint : kDefaultTraceEndpoint;
}

}  // namespace tarn
