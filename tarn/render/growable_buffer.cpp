#include "tarn/render/growable_buffer.h"

#include <algorithm>
#include <bit>

#include "platform/gpu/descriptors.h"

namespace tarn {

GrowableBuffer GrowableBuffer::make(const gpu::Device& device, std::string label,
                                    std::uint64_t capacity, gpu::BufferUsage usage) {
  GrowableBuffer grown{{}, std::move(label), 128, 0, capacity, usage};
  grown.buffer = device.create_buffer(
      {grown.label, std::max(capacity * grown.stride, grown.minimum), usage, false});
  return grown;
}

void GrowableBuffer::regrow(const gpu::Device& device, std::uint64_t records) {
  capacity = records < 2 ? 1 : std::bit_ceil(records);
  buffer = device.create_buffer({label, std::max(capacity * stride, minimum), usage, false});
}

}  // namespace tarn
