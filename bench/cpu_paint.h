#pragma once

// The CPU boot painter's frame as the GPU benchmarks time it against their
// own: the same records into a window-sized buffer, the painter's pool as
// large as the benchmark's argument.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/outline/coverage.h"

namespace bench {

void paint_on_cpu(benchmark::State& state, const std::vector<tarn::Instance>& records,
                  std::uint32_t width, std::uint32_t height,
                  std::optional<std::span<const tarn::OutlineTexel>> outlines = std::nullopt);

}  // namespace bench
