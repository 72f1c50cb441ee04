#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"

namespace tarn {

// A GPU buffer of fixed-size records that grows to powers of two of its
// record count and never shrinks.
struct GrowableBuffer {
  gpu::Buffer buffer;
  std::string label;
  std::uint64_t stride = 128;
  std::uint64_t minimum = 0;
  std::uint64_t capacity = 0;
  gpu::BufferUsage usage;

  static GrowableBuffer make(const gpu::Device& device, std::string label, std::uint64_t capacity,
                             gpu::BufferUsage usage);
  // Contents are not carried over: the caller uploads again.
  void regrow(const gpu::Device& device, std::uint64_t records);
};

}  // namespace tarn
