#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "tarn/runtime/tooling/interaction/endpoint.h"

namespace tarn {

// Where interaction traces go when TARN_PERF asks for none in particular.
inline const LoopbackEndpoint kDefaultTraceEndpoint{"127.0.0.1", 27686};

// The tracing decision on raw values (nullptr: unset): the collector, or none
// when tracing is off. TARN_PERF "0" is off; "1" is on, at the accepted
// OTEL_EXPORTER_OTLP_ENDPOINT or the default; anything else, unset
// included, is on only with an accepted endpoint.
std::optional<LoopbackEndpoint> read_perf_endpoint(const char* perf, const char* endpoint);

// Decides tracing from the environment once per process; later calls give
// the same answer.
bool perf_endpoint_from_env();
// The collector; only meaningful once tracing is on.
const LoopbackEndpoint& perf_endpoint();

namespace trace_switch {
enum class State : std::uint8_t { Undecided, Off, On };
inline std::atomic<State> state{State::Undecided};
}  // namespace trace_switch

// What every trace hook asks first: one byte read once decided.
inline bool tracing_on() {
  const trace_switch::State state = trace_switch::state.load(std::memory_order_acquire);
  if (state == trace_switch::State::Undecided) [[unlikely]]
    return perf_endpoint_from_env();
  return state == trace_switch::State::On;
}

}  // namespace tarn
