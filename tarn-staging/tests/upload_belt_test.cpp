/*
 * Checks where the belt places writes, when it submits by itself, which chunks it takes back or
 * counts as lost, and that bytes survive the trip through the GPU. The belt tests borrow one
 * shared device but build belts of their own, so counts and places start from nothing. Work is
 * submitted first and then waited for with settle(), since chunks return to the belt through map
 * callbacks. The expected numbers follow from the belt's constants and its rounding, so a change
 * to either needs new numbers here.
 */
#include "tarn-staging/upload_belt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "tarn-staging/device_poll.h"
#include "tarn-staging/readback.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

// Byte i is seed + 7i modulo 256, so seed 1 gives 1, 8, 15; the pattern repeats after 256 bytes,
// and different seeds give different bytes at the same index.
std::vector<std::byte> bytes_of(std::size_t size, std::uint8_t seed = 1) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = std::byte(static_cast<std::uint8_t>(seed + i * 7));
  return bytes;
}

gpu::Buffer destination(const gpu::Device& device, std::uint64_t size) {
  return device.create_buffer(
      {"destination", size, gpu::BufferUsageBit::CopyDst | gpu::BufferUsageBit::CopySrc, false});
}

// Four bytes a texel: 100 texels make a 400-byte row that needs padding to 512, while 64 texels
// make exactly 256 and need none.
gpu::Texture rgba_texture(const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  return device.create_texture({"page", width, height, gpu::TextureFormat::Rgba8Unorm,
                                gpu::TextureUsageBit::CopyDst | gpu::TextureUsageBit::CopySrc});
}

// ASSERT_TRUE returns from this helper alone; a failed wait marks the test as failed but the
// caller goes on.
void settle(const gpu::Device& device) {
  ASSERT_TRUE(std::holds_alternative<GpuPollDone>(poll_gpu_device(device, gpu::PollMode::Wait)));
}

TEST(UploadBelt, PlacesWritesByItsConstants) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const gpu::Device& device = gpu->device;
  gpu::Buffer target = destination(device, 1 << 20);
  gpu::Texture wide = rgba_texture(device, 100, 16);
  gpu::Texture narrow = rgba_texture(device, 64, 16);
  // `last` is the place of the case's final write; `pending` sums the reserved sizes, without the
  // alignment gaps between writes.
  struct Case {
    const char* name;
    std::function<void(UploadBelt&)> writes;
    BeltPlace last;
    std::uint64_t pending;
  };
  const std::vector<Case> cases = {
      {"a first write makes one 128 KiB chunk",
       [&](UploadBelt& b) { b.write_buffer(target, 0, bytes_of(16)); },
       {0x20000, 0},
       16},
      {"two 4-byte writes start at 0 and 8",
       [&](UploadBelt& b) {
         // The first write leaves the cursor at 4, which is rounded up to 8 for the second; the 4
         // skipped bytes are not in the pending total.
         b.write_buffer(target, 0, bytes_of(4));
         b.write_buffer(target, 4, bytes_of(4));
       },
       {0x20000, 8},
       8},
      {"200,000 bytes make a chunk of 262,144",
       [&](UploadBelt& b) { b.write_buffer(target, 0, bytes_of(200000)); },
       {262144, 0},
       200000},
      {"ten rows of 400 bytes take 5,120",
       [&](UploadBelt& b) { b.write_texture_rows(wide, 0, bytes_of(4000)); },
       {0x20000, 0},
       5120},
      {"rows of 256 bytes go in one piece",
       [&](UploadBelt& b) { b.write_texture_rows(narrow, 0, bytes_of(2560)); },
       {0x20000, 0},
       2560},
      {"two and a half rows write two",
       [&](UploadBelt& b) { b.write_texture_rows(narrow, 0, bytes_of(640)); },
       {0x20000, 0},
       512},
      {"rows after a 12-byte write start at 256",
       [&](UploadBelt& b) {
         // The cursor stands at 12 and texture rows start at a multiple of 256, so the offset is
         // 256 and the 244 bytes between stay unused.
         b.write_buffer(target, 0, bytes_of(12));
         b.write_texture_rows(narrow, 0, bytes_of(256));
       },
       {0x20000, 256},
       12 + 256},
  };
  for (const Case& c : cases) {
    UploadBelt belt = UploadBelt::make(device, gpu->queue);
    c.writes(belt);
    ASSERT_TRUE(belt.last_place().has_value()) << c.name;
    EXPECT_EQ(belt.last_place()->chunk_size, c.last.chunk_size) << c.name;
    EXPECT_EQ(belt.last_place()->offset, c.last.offset) << c.name;
    EXPECT_EQ(belt.pending_bytes(), c.pending) << c.name;
    EXPECT_EQ(belt.active_chunks(), 1u) << c.name;
    belt.flush();
  }
  settle(device);
}

// 255 bytes are one short of a 64-texel row, so no whole row remains. Neither write sets the
// pending flag, and finish_into() returns before it touches the encoder.
TEST(UploadBelt, ShortWritesDoNothingAndAnEmptyBeltLeavesTheEncoderUntouched) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  UploadBelt belt = UploadBelt::make(gpu->device, gpu->queue);
  belt.write_buffer(destination(gpu->device, 16), 0, {});
  belt.write_texture_rows(rgba_texture(gpu->device, 64, 4), 0, bytes_of(255));
  EXPECT_FALSE(belt.last_place().has_value());
  gpu::CommandEncoder encoder = gpu->device.create_command_encoder("caller");
  belt.finish_into(encoder);
  EXPECT_EQ(belt.active_chunks(), 0u);
}

TEST(UploadBelt, BytesReachBuffersAndTextureRowsThroughAFlush) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const gpu::Device& device = gpu->device;
  UploadBelt belt = UploadBelt::make(device, gpu->queue);
  gpu::Buffer target = destination(device, 64);
  gpu::Texture page = rgba_texture(device, 100, 4);
  std::vector<std::byte> words = bytes_of(24, 3);
  std::vector<std::byte> rows = bytes_of(400 * 2, 9);
  belt.write_buffer(target, 8, words);
  // The data goes to texture rows 1 and 2 of 4, so it is looked for 400 bytes into the tight
  // result.
  belt.write_texture_rows(page, 1, rows);
  belt.flush();
  EXPECT_EQ(belt.active_chunks(), 0u);

  gpu::Buffer readback = device.create_buffer(
      {"readback", 64, gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, false});
  gpu::Buffer texels = device.create_buffer(
      {"texels", 512 * 4, gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, false});
  gpu::CommandEncoder encoder = device.create_command_encoder("check");
  encoder.copy_buffer_to_buffer(target, 0, readback, 0, 64);
  encoder.copy_texture_to_buffer({page, 0, 0}, {texels, 0, 512}, {100, 4});
  // The callbacks do nothing, as the wait in settle() is what the test relies on before it reads
  // the mapped ranges.
  encoder.map_buffer_on_submit(readback, gpu::MapMode::Read, [](gpu::MapStatus) {});
  encoder.map_buffer_on_submit(texels, gpu::MapMode::Read, [](gpu::MapStatus) {});
  gpu->queue.submit(encoder.finish());
  settle(device);
  EXPECT_EQ(std::memcmp(readback.mapped_range().data() + 8, words.data(), words.size()), 0);
  auto tight = read_back_rows({texels, 100, 4, 4, 512});
  ASSERT_TRUE(tight.has_value());
  ASSERT_EQ(tight->size(), 1600u);
  EXPECT_EQ(std::memcmp(tight->data() + 400, rows.data(), rows.size()), 0);
  // read_back_rows() got the handle inside a struct of its own, yet the unmapping shows here
  // because both name one buffer.
  EXPECT_EQ(texels.map_state(), gpu::MapState::Unmapped);
  readback.unmap();
}

TEST(UploadBelt, RecalledChunksMeetTheKeepLimits) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const gpu::Device& device = gpu->device;
  // Each write takes a chunk of its own, closed by its frame's encoder.
  struct Case {
    const char* name;
    std::vector<std::uint64_t> writes;
    std::vector<std::uint64_t> kept;
  };
  // Four bytes over 0x40000 push the power-of-two rounding to 0x80000; likewise 0x80004 gives 1
  // MiB and 0x100004 gives 2 MiB.
  constexpr std::uint64_t kHalf = 0x40004;  // a 512 KiB chunk
  // In the last case seven 512 KiB chunks make 3.5 MiB, so the 1 MiB chunk would reach 4.5 MiB and
  // is dropped, while the eighth 512 KiB chunk lands exactly on the 4 MiB limit and stays.
  const std::vector<Case> cases = {
      {"a 2 MiB chunk is released", {0x100004}, {}},
      {"a 17 MiB write's 32 MiB chunk is released", {17 << 20}, {}},
      {"3.5 MiB free keeps 512 KiB, not 1 MiB",
       {kHalf, kHalf, kHalf, kHalf, kHalf, kHalf, kHalf, 0x80004, kHalf},
       {0x80000, 0x80000, 0x80000, 0x80000, 0x80000, 0x80000, 0x80000, 0x80000}},
  };
  for (const Case& c : cases) {
    UploadBelt belt = UploadBelt::make(device, gpu->queue);
    gpu::Buffer big = destination(device, 17 << 20);
    for (std::uint64_t size : c.writes) {
      belt.write_buffer(big, 0, bytes_of(static_cast<std::size_t>(size)));
      gpu::CommandEncoder encoder = device.create_command_encoder("frame");
      belt.finish_into(encoder);
      gpu->queue.submit(encoder.finish());
    }
    settle(device);
    // A write that finds no room takes the recalled chunks first.
    belt.write_buffer(big, 0, bytes_of(0x100000 + 4));
    // That write needs a 2 MiB chunk, more than any kept chunk holds, so it gets a new buffer and
    // leaves the free list as recalled.
    std::vector<std::uint64_t> free = belt.free_chunk_sizes();
    std::sort(free.begin(), free.end());
    EXPECT_EQ(free, c.kept) << c.name;
    belt.trim();
    EXPECT_TRUE(belt.free_chunk_sizes().empty()) << c.name;
    EXPECT_EQ(belt.active_chunks(), 1u) << c.name << ": trim keeps the active chunk";
    belt.flush();
    settle(device);
  }
}

// 12 MiB and 8 MiB pass 16 MiB together, so the second write submits the first, whose chunk leaves
// the active list; what remains pending is the 8 MiB alone.
TEST(UploadBelt, AWritePastSixteenMebibytesSubmitsWhatIsPendingFirst) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  gpu::Buffer target = destination(gpu->device, 16 << 20);
  UploadBelt belt = UploadBelt::make(gpu->device, gpu->queue);
  belt.write_buffer(target, 0, bytes_of(12 << 20));
  belt.write_buffer(target, 0, bytes_of(8 << 20));
  EXPECT_EQ(belt.pending_bytes(), std::uint64_t{8} << 20);
  EXPECT_EQ(belt.active_chunks(), 1u);
  belt.flush();
  settle(gpu->device);
}

TEST(UploadBelt, ADroppedEncoderLosesTheChunksItClosed) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  UploadBelt belt = UploadBelt::make(gpu->device, gpu->queue);
  gpu::Buffer target = destination(gpu->device, 1 << 20);
  belt.write_buffer(target, 0, bytes_of(16));
  // 200,000 bytes do not fit behind the first 16 in a 128 KiB chunk, so a second chunk opens and
  // both are closed by the encoder below.
  belt.write_buffer(target, 0, bytes_of(200000));
  {
    // Destroying the encoder unsubmitted destroys its map callbacks unrun, and their destructors
    // count the chunks.
    gpu::CommandEncoder encoder = gpu->device.create_command_encoder("dropped");
    belt.finish_into(encoder);
  }
  EXPECT_EQ(belt.lost_chunks(), 2u);
  belt.write_buffer(target, 0, bytes_of(16));
  EXPECT_EQ(belt.active_chunks(), 1u);
  belt.flush();
  settle(gpu->device);
}

TEST(DevicePoll, AnIdleDeviceIsDoneWithStatusZeroAndALostOneIsLost) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  settle(gpu->device);
  auto idle = poll_gpu_device(gpu->device, gpu::PollMode::Poll);
  ASSERT_TRUE(std::holds_alternative<GpuPollDone>(idle));
  EXPECT_EQ(std::get<GpuPollDone>(idle).status, 0);
  EXPECT_FALSE(gpu_device_removed(gpu->device));

  // A device of its own, since destroying the shared one would break the other tests.
  auto doomed = ::testing::lavapipe_adapter().request_device({"doomed", {}, std::nullopt});
  ASSERT_TRUE(doomed.has_value());
  doomed->destroy();
  EXPECT_TRUE(std::holds_alternative<GpuPollLost>(poll_gpu_device(*doomed, gpu::PollMode::Wait)));
}

TEST(ReadBackRows, TakesTightRowsAtThePitchAndAnEmptyImageStillUnmaps) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  gpu::Buffer padded = gpu->device.create_buffer(
      {"padded", 1024, gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, true});
  std::vector<std::byte> fill = bytes_of(1024, 5);
  std::memcpy(padded.mapped_range().data(), fill.data(), fill.size());
  // Two rows of 400 bytes at a pitch of 512: the second comes from byte 512, not 400.
  auto tight = read_back_rows({padded, 100, 2, 4, 512});
  ASSERT_TRUE(tight.has_value());
  ASSERT_EQ(tight->size(), 800u);
  EXPECT_EQ(std::memcmp(tight->data(), fill.data(), 400), 0);
  EXPECT_EQ(std::memcmp(tight->data() + 400, fill.data() + 512, 400), 0);
  EXPECT_EQ(padded.map_state(), gpu::MapState::Unmapped);
  EXPECT_FALSE(read_back_rows({padded, 100, 2, 4, 512}).has_value())
      << "an unmapped buffer gives nothing";

  gpu::Buffer empty = gpu->device.create_buffer(
      {"empty", 0, gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, true});
  auto none = read_back_rows({empty, 100, 0, 4, 512});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(empty.map_state(), gpu::MapState::Unmapped);
}

}  // namespace
}  // namespace tarn
