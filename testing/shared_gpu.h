#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"

namespace testing {

// The test binary's one lavapipe device, on the layer's process-wide
// instance: a dropped instance leaks inside the driver, and a second device
// per test would make each test pay lavapipe's start again.
struct SharedGpu {
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;
};

// Made on first use with LP_NUM_THREADS=2 unless the caller set it; null
// when no lavapipe device exists. Its uncaptured errors fail the test that
// raised them.
const SharedGpu* shared_gpu();

// Makes `device`'s uncaptured errors fail the running test again.
void fail_on_uncaptured_errors(const gpu::Device& device);

// The lavapipe adapter of the process-wide instance, or an invalid one.
gpu::Adapter lavapipe_adapter();

// Waits for everything submitted; false when the device did not finish.
bool wait_idle(const gpu::Device& device);

// The texture's pixels as tight rows, read back through a mapped buffer.
std::vector<std::byte> read_texture(const SharedGpu& gpu, const gpu::Texture& texture);

}  // namespace testing
