/*
 * Gives tests one software GPU device and a way to look at what it drew. shared_gpu picks the
 * adapter, requests the device and attaches the error callback, all on its first call.
 * read_texture then copies a texture to a buffer on that device's queue and relies on wait_idle to
 * complete the mapping before it reads.
 */
#include "testing/shared_gpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testing {

// Both variables are set before the adapters are enumerated, and the final 0 keeps a value already
// in the environment.
gpu::Adapter lavapipe_adapter() {
  // lavapipe's threads are a fixed cost of every draw; two keep the loaded
  // test machine responsive.
  setenv("LP_NUM_THREADS", "2", 0);
  // lavapipe would keep its compiled shaders in the HOME; the tests'
  // environment gives a run a shader cache of its own instead.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  for (const gpu::Adapter& adapter : gpu::Instance::process().enumerate_adapters()) {
    if (adapter.info().device_type == gpu::DeviceType::Cpu &&
        adapter.info().name.find("llvmpipe") != std::string::npos) {
      return adapter;
    }
  }
  return {};
}

void fail_on_uncaptured_errors(const gpu::Device& device) {
  device.set_uncaptured_error_callback(
      [](const gpu::Error& error) { ADD_FAILURE() << "uncaptured GPU error: " << error.message; });
}

const SharedGpu* shared_gpu() {
  // The static's initializer runs once, so a null result is remembered too and later calls don't
  // retry. The object is never deleted.
  static const SharedGpu* made = []() -> const SharedGpu* {
    gpu::Adapter adapter = lavapipe_adapter();
    if (adapter.state() == nullptr) return nullptr;
    gpu::DeviceDescriptor descriptor{"tests", adapter.features(), std::nullopt};
    auto device = adapter.request_device(descriptor);
    if (!device) return nullptr;
    fail_on_uncaptured_errors(*device);
    return new SharedGpu{adapter, *device, device->queue()};
  }();
  return made;
}

bool wait_idle(const gpu::Device& device) {
  auto polled = device.poll(gpu::PollMode::Wait);
  return polled.has_value();
}

std::vector<std::byte> read_texture(const SharedGpu& gpu, const gpu::Texture& texture) {
  std::uint32_t texel = gpu::texel_block_copy_size(texture.format());
  std::uint32_t row = texture.width() * texel;
  // Rows in the buffer start at multiples of 256 bytes: 100 texels of 4 bytes make a row of 400
  // and a pitch of 512.
  std::uint32_t pitch = (row + 255) / 256 * 256;
  gpu::Buffer readback = gpu.device.create_buffer(
      {"readback", std::uint64_t{pitch} * texture.height(),
       gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, false});
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("readback");
  encoder.copy_texture_to_buffer({texture, 0, 0}, {readback, 0, pitch},
                                 {texture.width(), texture.height()});
  bool mapped = false;
  encoder.map_buffer_on_submit(readback, gpu::MapMode::Read, [&](gpu::MapStatus status) {
    mapped = status == gpu::MapStatus::Success;
  });
  gpu.queue.submit(encoder.finish());
  // A finished wait is not enough: `mapped` turns true only when the callback reports success.
  // Either failure gives an empty vector.
  if (!wait_idle(gpu.device) || !mapped) return {};
  std::span<std::byte> view = readback.mapped_range();
  std::vector<std::byte> pixels;
  for (std::uint32_t y = 0; y < texture.height(); ++y) {
    // Takes `row` bytes of each `pitch`, leaving the padding out.
    pixels.insert(pixels.end(), view.begin() + std::size_t{y} * pitch,
                  view.begin() + std::size_t{y} * pitch + row);
  }
  readback.unmap();
  return pixels;
}

}  // namespace testing
