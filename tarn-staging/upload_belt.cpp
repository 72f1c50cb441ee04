/*
 * Copies upload data into mapped staging chunks and queues a GPU copy for it, then records the
 * queued copies into an encoder. A write picks a place with find_room(), fills it with copy_in()
 * and appends a PendingCopy; flush() or finish_into() records those, unmaps the chunks and asks
 * for them to be mapped again on submit. ChunkRecall then sends the mapped chunk through the
 * channel, and the next find_room() that lacks room sorts what came back into the free list or
 * drops it. BeltStep does this work under the mutex that the public methods take.
 */
#include "tarn-staging/upload_belt.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/fatal.h"
#include "platform/gpu/descriptors.h"

namespace tarn {

// The mutex covers state and last_place. The lost counter has its own shared_ptr because recall
// callbacks may outlive the belt and still add to it.
struct UploadBelt::Shared {
  explicit Shared(BeltState s) : state(std::move(s)) {}
  std::mutex mutex;
  BeltState state;
  std::shared_ptr<std::atomic<std::uint64_t>> lost =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  // Lets flush() and finish_into() return without the lock when nothing was written; writes set it
  // and record_into() clears it.
  std::atomic<bool> pending_work{false};
  std::optional<BeltPlace> last_place;
};

namespace {

std::uint64_t round_up(std::uint64_t value, std::uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// The next power of two, at least kSmallestChunk: 200,000 gives 262,144, and 16 is raised to
// 131,072.
std::uint64_t chunk_size_for(std::uint64_t need) {
  return std::max(std::bit_ceil(std::max<std::uint64_t>(need, 1)), kSmallestChunk);
}

// Owns a closed chunk until its write mapping completes: back through the
// channel when it succeeds, counted lost when it fails or never runs.
class ChunkRecall {
 public:
  ChunkRecall(StagingChunk chunk, base::Sender<StagingChunk> recall,
              std::shared_ptr<std::atomic<std::uint64_t>> lost)
      : chunk_(std::move(chunk)), recall_(std::move(recall)), lost_(std::move(lost)) {}
  // Disarms the source; otherwise the destructor of a moved-from object would count the chunk as
  // lost.
  ChunkRecall(ChunkRecall&& other) noexcept
      : chunk_(std::move(other.chunk_)),
        recall_(std::move(other.recall_)),
        lost_(std::move(other.lost_)),
        armed_(std::exchange(other.armed_, false)) {}
  ChunkRecall(const ChunkRecall&) = delete;
  ~ChunkRecall() {
    if (armed_) lost_->fetch_add(1);
  }

  void operator()(gpu::MapStatus status) {
    // Disarmed first, so that a failed mapping is counted once here and not again by the
    // destructor.
    armed_ = false;
    if (status != gpu::MapStatus::Success) {
      lost_->fetch_add(1);
      return;
    }
    chunk_.cursor = 0;
    chunk_.view.reset();
    // A belt that is gone has no receiver: the chunk is released here.
    recall_.send(std::move(chunk_));
  }

 private:
  StagingChunk chunk_;
  base::Sender<StagingChunk> recall_;
  std::shared_ptr<std::atomic<std::uint64_t>> lost_;
  bool armed_ = true;
};

// `chunk` points into the active vector, so it is valid until that vector next grows or is
// cleared.
struct Room {
  StagingChunk* chunk;
  std::uint64_t start;
};

// Holds references and takes no lock: make one with the belt's mutex held and let it go before the
// lock ends.
class BeltStep {
 public:
  BeltStep(BeltState& state, std::atomic<bool>& pending_work,
           const std::shared_ptr<std::atomic<std::uint64_t>>& lost)
      : state_(state), pending_work_(pending_work), lost_(lost) {}

  void record_into(gpu::CommandEncoder& encoder) {
    for (const PendingCopy& copy : state_.pending) {
      if (copy.kind == PendingCopyKind::Buffer) {
        encoder.copy_buffer_to_buffer(copy.source, copy.source_offset, copy.destination_buffer,
                                      copy.destination_offset, copy.size);
      } else {
        encoder.copy_buffer_to_texture({copy.source, copy.source_offset, copy.padded_bytes_per_row},
                                       {copy.destination_texture, 0, copy.first_row},
                                       {copy.destination_texture.width(), copy.rows});
      }
    }
    state_.pending.clear();
    state_.pending_bytes = 0;
    // Active chunks close even if half empty, since a buffer must be unmapped before the GPU may
    // copy from it. The view goes first, as unmapping ends the range it points to.
    for (StagingChunk& chunk : state_.active) {
      chunk.view.reset();
      gpu::Buffer buffer = chunk.buffer;
      buffer.unmap();
      encoder.map_buffer_on_submit(buffer, gpu::MapMode::Write,
                                   ChunkRecall(std::move(chunk), state_.recall, lost_));
    }
    state_.active.clear();
    pending_work_.store(false);
  }

  void submit_own() {
    gpu::CommandEncoder encoder = state_.device.create_command_encoder(kUploadsLabel);
    record_into(encoder);
    state_.queue.submit(encoder.finish());
  }

  // With 12 MiB pending, 8 MiB more passes the 16 MiB limit and the 12 go out first. With nothing
  // pending a write of any size goes ahead, as there is nothing to submit.
  void early_submit(std::uint64_t need) {
    if (state_.pending_bytes + need > kEarlySubmitBytes && !state_.pending.empty()) submit_own();
  }

  void take_recalled() {
    while (auto chunk = state_.recalled.try_recv()) {
      std::uint64_t free_bytes = 0;
      for (const StagingChunk& f : state_.free)
        free_bytes += f.size;
      // The count is tested before the push, so up to kFreeChunksMost + 1 chunks are kept; a chunk
      // that fails a test is released when `chunk` goes out of scope.
      bool keep = chunk->size <= kKeptChunkMost && state_.free.size() <= kFreeChunksMost &&
                  free_bytes + chunk->size <= kFreeBytesMost;
      if (keep) {
        chunk->cursor = 0;
        state_.free.push_back(std::move(*chunk));
      }
    }
  }

  // Tries the open chunks first, then the free list, then a new buffer; the latter two start at 0,
  // which meets any alignment. The caller must move the cursor past its data, or the next write
  // gets the same place.
  Room find_room(std::uint64_t need, std::uint64_t alignment) {
    for (StagingChunk& chunk : state_.active) {
      std::uint64_t start = round_up(chunk.cursor, alignment);
      if (start + need <= chunk.size) return {&chunk, start};
    }
    take_recalled();
    auto fits = std::find_if(state_.free.begin(), state_.free.end(),
                             [&](const StagingChunk& c) { return c.size >= need; });
    if (fits != state_.free.end()) {
      StagingChunk taken = std::move(*fits);
      *fits = std::move(state_.free.back());
      state_.free.pop_back();
      state_.active.push_back(std::move(taken));
    } else {
      std::uint64_t size = chunk_size_for(need);
      // Mapped at creation, so copy_in() can write to it at once.
      gpu::Buffer buffer = state_.device.create_buffer(
          {kStagingLabel, size, gpu::BufferUsageBit::MapWrite | gpu::BufferUsageBit::CopySrc,
           true});
      state_.active.push_back({buffer, size, 0, std::nullopt});
    }
    return {&state_.active.back(), 0};
  }

  // Copies `bytes` into the chunk's view at `start`, `rows` rows of `row`
  // bytes `pitch` apart; without a view nothing is copied.
  void copy_in(StagingChunk& chunk, std::uint64_t start, std::span<const std::byte> bytes,
               std::uint64_t row, std::uint64_t rows, std::uint64_t pitch) {
    if (!chunk.view) {
      std::span<std::byte> view = chunk.buffer.mapped_range();
      if (view.empty()) return;
      chunk.view = view;
    }
    std::byte* to = chunk.view->data() + start;
    // Without padding the rows lie end to end and one copy does; 64 RGBA8 texels make such a
    // 256-byte row.
    if (row == pitch) {
      std::memcpy(to, bytes.data(), row * rows);
      return;
    }
    for (std::uint64_t i = 0; i < rows; ++i)
      std::memcpy(to + i * pitch, bytes.data() + i * row, row);
  }

 private:
  BeltState& state_;
  std::atomic<bool>& pending_work_;
  const std::shared_ptr<std::atomic<std::uint64_t>>& lost_;
};

}  // namespace

UploadBelt UploadBelt::make(gpu::Device device, gpu::Queue queue) {
  auto [sender, receiver] = base::channel<StagingChunk>();
  auto shared = std::make_shared<Shared>(BeltState{
      std::move(device), std::move(queue), {}, {}, {}, 0, std::move(receiver), std::move(sender)});
  return UploadBelt(std::move(shared));
}

void UploadBelt::write_buffer(const gpu::Buffer& destination, std::uint64_t offset,
                              std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  std::lock_guard lock(shared_->mutex);
  BeltState& state = shared_->state;
  BeltStep step(state, shared_->pending_work, shared_->lost);
  std::uint64_t need = round_up(bytes.size(), 4);
  // Must come before find_room(): submitting clears the active chunks and would leave room.chunk
  // dangling.
  step.early_submit(need);
  Room room = step.find_room(need, 8);
  room.chunk->cursor = room.start + need;
  step.copy_in(*room.chunk, room.start, bytes, bytes.size(), 1, bytes.size());
  state.pending_bytes += need;
  shared_->pending_work.store(true);
  PendingCopy copy;
  copy.kind = PendingCopyKind::Buffer;
  copy.destination_buffer = destination;
  copy.destination_offset = offset;
  copy.source = room.chunk->buffer;
  copy.source_offset = room.start;
  copy.size = bytes.size();
  state.pending.push_back(std::move(copy));
  shared_->last_place = BeltPlace{room.chunk->size, room.start};
}

void UploadBelt::write_texture_rows(const gpu::Texture& texture, std::uint32_t first_row,
                                    std::span<const std::byte> bytes) {
  std::uint32_t texel = gpu::texel_block_copy_size(texture.format());
  if (texel == 0) base::fatal("a color format");
  std::uint32_t row = texture.width() * texel;
  if (row == 0) return;
  // Whole rows: 640 bytes at 256 a row give 2, and the last 128 are dropped.
  auto rows = static_cast<std::uint32_t>(bytes.size() / row);
  if (rows == 0) return;
  // Buffer-to-texture copies need a row pitch that is a multiple of 256, so 400 becomes 512, and
  // ten rows reserve 5,120 bytes.
  std::uint32_t padded = static_cast<std::uint32_t>(round_up(row, 256));
  std::uint64_t total = std::uint64_t{padded} * rows;
  std::lock_guard lock(shared_->mutex);
  BeltState& state = shared_->state;
  BeltStep step(state, shared_->pending_work, shared_->lost);
  step.early_submit(total);
  Room room = step.find_room(total, 256);
  room.chunk->cursor = room.start + total;
  step.copy_in(*room.chunk, room.start, bytes, row, rows, padded);
  state.pending_bytes += total;
  shared_->pending_work.store(true);
  PendingCopy copy;
  copy.kind = PendingCopyKind::TextureRows;
  copy.destination_texture = texture;
  copy.first_row = first_row;
  copy.rows = rows;
  copy.padded_bytes_per_row = padded;
  copy.source = room.chunk->buffer;
  copy.source_offset = room.start;
  copy.size = total;
  state.pending.push_back(std::move(copy));
  shared_->last_place = BeltPlace{room.chunk->size, room.start};
}

void UploadBelt::flush() {
  if (!shared_->pending_work.load()) return;
  std::lock_guard lock(shared_->mutex);
  BeltStep step(shared_->state, shared_->pending_work, shared_->lost);
  if (!shared_->state.pending.empty()) step.submit_own();
}

// The caller submits the encoder; if it is dropped instead, the closed chunks count as lost and
// their copies never run.
void UploadBelt::finish_into(gpu::CommandEncoder& encoder) {
  if (!shared_->pending_work.load()) return;
  std::lock_guard lock(shared_->mutex);
  BeltStep step(shared_->state, shared_->pending_work, shared_->lost);
  if (!shared_->state.pending.empty() || !shared_->state.active.empty()) step.record_into(encoder);
}

// Empties the channel as well as the free list; chunks the GPU still holds arrive later and are
// unaffected.
void UploadBelt::trim() {
  std::lock_guard lock(shared_->mutex);
  while (shared_->state.recalled.try_recv()) {
  }
  shared_->state.free.clear();
}

std::uint64_t UploadBelt::lost_chunks() const {
  return shared_->lost->load();
}

std::size_t UploadBelt::active_chunks() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.active.size();
}

std::vector<std::uint64_t> UploadBelt::free_chunk_sizes() const {
  std::lock_guard lock(shared_->mutex);
  std::vector<std::uint64_t> sizes;
  for (const StagingChunk& chunk : shared_->state.free)
    sizes.push_back(chunk.size);
  return sizes;
}

std::uint64_t UploadBelt::pending_bytes() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.pending_bytes;
}

std::vector<PendingCopy> UploadBelt::pending_copies() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.pending;
}

std::optional<BeltPlace> UploadBelt::last_place() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->last_place;
}

}  // namespace tarn
