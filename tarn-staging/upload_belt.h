#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/channel.h"
#include "platform/gpu/objects.h"

// The upload staging belt: CPU data is copied at once into chunks that stay
// mapped for writing, the GPU copies are recorded at the end of a frame, and
// each chunk comes back through a channel once the GPU is done with it. The
// CPU never waits for the GPU.
namespace tarn {

inline constexpr std::uint64_t kSmallestChunk = 0x20000;
inline constexpr std::uint64_t kEarlySubmitBytes = 0x1000000;
inline constexpr std::uint64_t kKeptChunkMost = 0x100000;
inline constexpr std::size_t kFreeChunksMost = 7;
inline constexpr std::uint64_t kFreeBytesMost = 0x400000;
inline constexpr const char* kUploadsLabel = "tarn uploads";
inline constexpr const char* kStagingLabel = "tarn staging";

struct StagingChunk {
  gpu::Buffer buffer;
  std::uint64_t size = 0;
  std::uint64_t cursor = 0;
  // Taken at the chunk's first write after it was made or mapped again.
  std::optional<std::span<std::byte>> view;
};

enum class PendingCopyKind : std::uint8_t { Buffer, TextureRows };

struct PendingCopy {
  PendingCopyKind kind = PendingCopyKind::Buffer;
  gpu::Buffer destination_buffer;
  std::uint64_t destination_offset = 0;
  gpu::Texture destination_texture;
  std::uint32_t first_row = 0;
  std::uint32_t rows = 0;
  std::uint32_t padded_bytes_per_row = 0;
  gpu::Buffer source;
  std::uint64_t source_offset = 0;
  std::uint64_t size = 0;
};

struct BeltState {
  gpu::Device device;
  gpu::Queue queue;
  std::vector<StagingChunk> active;
  std::vector<StagingChunk> free;
  std::vector<PendingCopy> pending;
  std::uint64_t pending_bytes = 0;
  base::Receiver<StagingChunk> recalled;
  base::Sender<StagingChunk> recall;
};

// Where the last write landed, for tests and diagnostics.
struct BeltPlace {
  std::uint64_t chunk_size = 0;
  std::uint64_t offset = 0;
};

class UploadBelt {
 public:
  static UploadBelt make(gpu::Device device, gpu::Queue queue);

  // Offsets and lengths are multiples of 4; the copy covers the length.
  void write_buffer(const gpu::Buffer& destination, std::uint64_t offset,
                    std::span<const std::byte> bytes);
  // Whole rows of the texture's full width, from `first_row` on; bytes
  // after the last whole row are ignored.
  void write_texture_rows(const gpu::Texture& texture, std::uint32_t first_row,
                          std::span<const std::byte> bytes);
  void flush();
  void finish_into(gpu::CommandEncoder& encoder);
  void trim();
  std::uint64_t lost_chunks() const;

  std::size_t active_chunks() const;
  std::vector<std::uint64_t> free_chunk_sizes() const;
  std::uint64_t pending_bytes() const;
  std::optional<BeltPlace> last_place() const;
  // The copies written since the last flush, in order.
  std::vector<PendingCopy> pending_copies() const;

 private:
  struct Shared;
  explicit UploadBelt(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace tarn
