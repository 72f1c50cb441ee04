/*
 * Checks how two raw strings, a perf flag and a collector address, decide whether tracing runs and
 * which loopback endpoint receives it. A second test asks for the answer from the environment and
 * checks that the cached switch agrees with it.
 */
#include "tarn/runtime/tooling/interaction/perf_switch.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarn {
namespace {

TEST(PerfSwitch, DecidesTracingAndTheCollectorFromRawValues) {
  const LoopbackEndpoint fallback = kDefaultTraceEndpoint;
  const LoopbackEndpoint local4318{"127.0.0.1", 4318};
  struct Case {
    const char* perf;
    const char* endpoint;
    std::optional<LoopbackEndpoint> want;
  };
  // Blanks around the flag are ignored. "0" wins even over a usable address, while "true" and "10"
  // count as no flag, so the address decides. With "1", an https or non-loopback address falls
  // back to the default endpoint.
  const Case cases[] = {
      {" 1 ", nullptr, fallback},
      {nullptr, "http://localhost:4318/x", local4318},
      {nullptr, "https://127.0.0.1:4318", std::nullopt},
      {nullptr, "10.1.2.3:4318", std::nullopt},
      {"1", "https://127.0.0.1:4318", fallback},
      {"1", "10.1.2.3:4318", fallback},
      {"1", "http://localhost:4318/v1/traces", local4318},
      {nullptr, "[::1]:4318", LoopbackEndpoint{"::1", 4318}},
      {nullptr, "[::2]:4318", std::nullopt},
      {"0", "127.0.0.1:4318", std::nullopt},
      {" 0\t", nullptr, std::nullopt},
      {"true", nullptr, std::nullopt},
      {"true", "127.0.0.1:4318", local4318},
      {"10", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_perf_endpoint(c.perf, c.endpoint), c.want)
        << (c.perf ? c.perf : "(unset)") << " / " << (c.endpoint ? c.endpoint : "(unset)");
  }
}

TEST(PerfSwitch, OnceDecidedTheHookReadsTheSameAnswer) {
  const bool first = perf_endpoint_from_env();
  EXPECT_EQ(tracing_on(), first);
  // Asking the environment has to settle the shared state, whichever way it goes.
  EXPECT_NE(trace_switch::state.load(), trace_switch::State::Undecided);
}

}  // namespace
}  // namespace tarn
