// The belt's writes against memcpy into mapped memory, its peer: an 82 KB
// span (a frame's instances) and 256 rows of 2048 bytes (glyph atlas rows).
// Each iteration is one steady frame: write, record, submit, recall.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "tarn-staging/device_poll.h"
#include "tarn-staging/upload_belt.h"
#include "testing/shared_gpu.h"

namespace {

constexpr std::size_t kSpan = 82 * 1024;
constexpr std::uint32_t kRow = 2048;
constexpr std::uint32_t kRows = 256;

const testing::SharedGpu& gpu() {
  const testing::SharedGpu* shared = testing::shared_gpu();
  if (shared == nullptr) std::abort();
  return *shared;
}

void frame_end(tarn::UploadBelt& belt) {
  belt.flush();
  tarn::poll_gpu_device(gpu().device, gpu::PollMode::Wait);
}

void BM_BeltSpan(benchmark::State& state) {
  gpu::Buffer target =
      gpu().device.create_buffer({"instances", kSpan, gpu::BufferUsageBit::CopyDst, false});
  std::vector<std::byte> bytes(kSpan, std::byte{7});
  tarn::UploadBelt belt = tarn::UploadBelt::make(gpu().device, gpu().queue);
  for (auto _ : state) {
    belt.write_buffer(target, 0, bytes);
    state.PauseTiming();
    frame_end(belt);
    state.ResumeTiming();
  }
  state.counters["lost"] = static_cast<double>(belt.lost_chunks());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSpan));
}

void BM_MemcpySpan(benchmark::State& state) {
  gpu::Buffer mapped = gpu().device.create_buffer(
      {"peer", kSpan, gpu::BufferUsageBit::MapWrite | gpu::BufferUsageBit::CopySrc, true});
  std::vector<std::byte> bytes(kSpan, std::byte{7});
  std::byte* to = mapped.mapped_range().data();
  for (auto _ : state) {
    std::memcpy(to, bytes.data(), kSpan);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSpan));
}

void BM_BeltRows(benchmark::State& state) {
  gpu::Texture page = gpu().device.create_texture(
      {"glyph atlas", kRow, kRows, gpu::TextureFormat::R8Unorm, gpu::TextureUsageBit::CopyDst});
  std::vector<std::byte> bytes(std::size_t{kRow} * kRows, std::byte{9});
  tarn::UploadBelt belt = tarn::UploadBelt::make(gpu().device, gpu().queue);
  for (auto _ : state) {
    belt.write_texture_rows(page, 0, bytes);
    state.PauseTiming();
    frame_end(belt);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_MemcpyRows(benchmark::State& state) {
  gpu::Buffer mapped = gpu().device.create_buffer(
      {"peer", std::uint64_t{kRow} * kRows,
       gpu::BufferUsageBit::MapWrite | gpu::BufferUsageBit::CopySrc, true});
  std::vector<std::byte> bytes(std::size_t{kRow} * kRows, std::byte{9});
  std::byte* to = mapped.mapped_range().data();
  for (auto _ : state) {
    std::memcpy(to, bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_BeltSpan);
BENCHMARK(BM_MemcpySpan);
BENCHMARK(BM_BeltRows);
BENCHMARK(BM_MemcpyRows);

}  // namespace

BENCHMARK_MAIN();
