/*
 * Checks drawing, adapter choice, queue writes and command pool reuse on a real device, the shared
 * lavapipe one. The drawing tests go through draw_quad, which renders a quad into an 8x8 target
 * and returns its bytes. The buffer tests copy into a readback buffer, map it, and wait for the
 * device before they look at the result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/gpu/state.h"
#include "platform/gpu/tests/draw_fixture.h"

namespace gpu {
namespace {

using namespace testing_fixture;

struct Target {
  Texture texture;
  TextureView view;
};

Target make_target(const Device& device, std::uint32_t size, TextureFormat format) {
  // CopySrc is for read_texture, which copies the pixels out after the draw.
  Texture texture = device.create_texture(
      {"target", size, size, format, TextureUsageBit::RenderAttachment | TextureUsageBit::CopySrc});
  return {texture, texture.create_view()};
}

// Draws the quad `rect` (clip space) in `colour` over a clear target and
// reads the pixels back.
std::vector<std::byte> draw_quad(const ::testing::SharedGpu& gpu, std::array<float, 4> rect,
                                 std::array<float, 4> colour,
                                 const char* fragment = kColourFragment) {
  const Device& device = gpu.device;
  // red_at counts on this width of 8 and on four bytes a pixel.
  Target target = make_target(device, 8, TextureFormat::Rgba8Unorm);
  QuadPipeline quad = quad_pipeline(device, TextureFormat::Rgba8Unorm, fragment);
  Buffer instances = buffer_with(device, BufferUsageBit::Vertex, rect);
  Buffer uniform = buffer_with(device, BufferUsageBit::Uniform, colour);
  BindGroup group = device.create_bind_group(
      {"colour", quad.group_layout, {BindGroupEntry::of_buffer(0, uniform)}});
  CommandEncoder encoder = device.create_command_encoder("draw");
  // Cleared to zero, so a red of 0 in the result means the quad did not cover that pixel.
  RenderPass pass =
      encoder.begin_render_pass({"frame", {{target.view, LoadOp::Clear, {0, 0, 0, 0}}}});
  pass.set_pipeline(quad.pipeline);
  pass.set_bind_group(0, group);
  pass.set_vertex_buffer(0, instances);
  // Four strip vertices and one instance, for the one rectangle in the buffer.
  pass.draw(4, 1);
  pass.end();
  gpu.queue.submit(encoder.finish());
  return ::testing::read_texture(gpu, target.texture);
}

std::uint8_t red_at(const std::vector<std::byte>& pixels, int x, int y) {
  // Rows follow each other without padding: pixel (2, 3) starts at byte (3 * 8 + 2) * 4 = 104.
  return static_cast<std::uint8_t>(pixels[static_cast<std::size_t>((y * 8 + x) * 4)]);
}

TEST(GpuDraw, LavapipeIsTheCpuTypeAdapterAndAnswersOnlyAFallbackRequest) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr) << "no lavapipe device";
  EXPECT_EQ(gpu->adapter.info().device_type, DeviceType::Cpu);
  auto fallback = Instance::process().request_adapter({PowerPreference::None, true});
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(fallback->info().device_type, DeviceType::Cpu);
  auto plain = Instance::process().request_adapter({PowerPreference::LowPower, false});
  // A machine without a GPU may have no adapter for this request, and that passes. If there is
  // one, it must not be the CPU's.
  if (plain) {
    EXPECT_NE(plain->info().device_type, DeviceType::Cpu);
  }
}

TEST(GpuDraw, ClipSpaceHasYUpAndTheUpperHalfFillsTheTopRows) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  auto pixels = draw_quad(*gpu, {-1, 0, 1, 1}, {1, 0, 0, 1});
  // 256 bytes. An assertion, since red_at below would read past the end of a shorter result.
  ASSERT_EQ(pixels.size(), 8u * 8 * 4);
  struct Case {
    int y;
    std::uint8_t red;
  };
  // Clip-space y from 0 to 1 covers rows 0 to 3 of 8. Rows 3 and 4 lie on either side of the edge,
  // so an edge off by one row or a flipped axis shows.
  for (Case c : {Case{0, 255}, Case{3, 255}, Case{4, 0}, Case{7, 0}}) {
    EXPECT_EQ(red_at(pixels, 2, c.y), c.red) << "row " << c.y;
  }
}

TEST(GpuDraw, FragCoordIsThePixelCentre) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  // The quad covers the whole target. The colour is bound but this fragment shader does not read
  // it.
  auto pixels = draw_quad(*gpu, {-1, -1, 1, 1}, {0, 0, 0, 0}, kPixelCentreFragment);
  ASSERT_FALSE(pixels.empty());
  for (int i : {0, 1}) {
    // Pixel (5, 3) starts at byte (3 * 8 + 5) * 4 = 116, with green at 117. Half of 255 is 127.5,
    // which may round to 127 or 128, hence the tolerance of 1.
    int value = static_cast<int>(pixels[static_cast<std::size_t>((3 * 8 + 5) * 4 + i)]);
    EXPECT_NEAR(value, 128, 1) << "channel " << i;
  }
}

TEST(GpuDraw, QueueWritesReachABufferBeforeTheNextSubmission) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const Device& device = gpu->device;
  // The target is not mappable, so its content is checked through a copy into a second buffer that
  // is.
  Buffer target = device.create_buffer(
      {"target", 16, BufferUsageBit::CopyDst | BufferUsageBit::CopySrc, false});
  Buffer readback = device.create_buffer(
      {"readback", 16, BufferUsageBit::MapRead | BufferUsageBit::CopyDst, false});
  std::array<std::uint32_t, 4> words = {1, 2, 3, 4};
  // No wait follows: the copy submitted next must see these words by the queue's order alone.
  gpu->queue.write_buffer(target, 0, std::as_bytes(std::span(words)));
  CommandEncoder encoder = device.create_command_encoder("copy");
  encoder.copy_buffer_to_buffer(target, 0, readback, 0, 16);
  gpu->queue.submit(encoder.finish());
  // Starts as a failure, so a callback that never runs cannot pass for a success.
  MapStatus status = MapStatus::Aborted;
  readback.map_async(MapMode::Read, [&](MapStatus s) { status = s; });
  // The mapping must not complete inside map_async; the callback has run by the time wait_idle
  // returns.
  EXPECT_EQ(readback.map_state(), MapState::Pending);
  ASSERT_TRUE(::testing::wait_idle(device));
  ASSERT_EQ(status, MapStatus::Success);
  std::array<std::uint32_t, 4> read{};
  std::memcpy(read.data(), readback.mapped_range().data(), 16);
  EXPECT_EQ(read, words);
  readback.unmap();
}

// Encoders that ended after their work completed lend their reset command
// pools to the next few, whose commands then run as on new ones.
TEST(GpuDraw, FinishedEncodersLendTheirPoolsToTheNextFew) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const Device& device = gpu->device;
  Buffer source = device.create_buffer(
      {"source", 16, BufferUsageBit::CopyDst | BufferUsageBit::CopySrc, false});
  const std::array<std::uint32_t, 4> words = {7, 2, 3, 4};
  gpu->queue.write_buffer(source, 0, std::as_bytes(std::span(words)));
  // Two rounds of more copies at once than a device keeps pools for; the
  // buffers first, so that no queue write borrows a pool between them.
  constexpr std::size_t kCopies = detail::kSpareEncoders + 2;
  std::vector<Buffer> readbacks;
  // One buffer for each copy of both rounds, so no round can pass on words the other left behind.
  for (std::size_t i = 0; i < 2 * kCopies; ++i)
    readbacks.push_back(device.create_buffer(
        {"readback", 16, BufferUsageBit::MapRead | BufferUsageBit::CopyDst, false}));
  // Together with the wait, this finishes the write to source before the first round takes its
  // pools.
  gpu->queue.submit(std::span<const CommandBuffer>{});
  ASSERT_TRUE(::testing::wait_idle(device));
  const auto copy_round = [&](std::size_t round) {
    std::vector<CommandBuffer> buffers;
    std::set<const void*> pools;
    for (std::size_t i = round * kCopies; i < (round + 1) * kCopies; ++i) {
      CommandEncoder encoder = device.create_command_encoder("copy");
      encoder.copy_buffer_to_buffer(source, 0, readbacks[i], 0, 16);
      buffers.push_back(encoder.finish());
      // Pools are told apart by address. All buffers of a round are alive together here, so no two
      // of them can share a pool.
      pools.insert(buffers.back().state()->pool);
    }
    gpu->queue.submit(buffers);
    // Lets go of the command buffers, so nothing here holds their pools when the next round
    // begins.
    buffers.clear();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // its set.
    EXPECT_TRUE(::testing::wait_idle(device));
    for (std::size_t i = round * kCopies; i < (round + 1) * kCopies; ++i) {
      MapStatus status = MapStatus::Aborted;
      readbacks[i].map_async(MapMode::Read, [&](MapStatus s) { status = s; });
      EXPECT_TRUE(::testing::wait_idle(device));
      EXPECT_EQ(status, MapStatus::Success);
      std::uint32_t word = 0;
      // The first word, 7, is enough to show that the copy ran.
      std::memcpy(&word, readbacks[i].mapped_range().data(), sizeof word);
      EXPECT_EQ(word, words[0]) << "copy " << i;
      readbacks[i].unmap();
    }
    return pools;
  };
  const std::set<const void*> first = copy_round(0);
  const std::set<const void*> second = copy_round(1);
  EXPECT_EQ(first.size(), kCopies);
  std::size_t lent = 0;
  for (const void* pool : second)
    lent += first.contains(pool) ? 1 : 0;
  // The second round needs kSpareEncoders + 2 pools. The device kept kSpareEncoders of the first
  // round's, so exactly that many come back and the other two are new.
  EXPECT_EQ(lent, detail::kSpareEncoders);
}

}  // namespace
}  // namespace gpu
