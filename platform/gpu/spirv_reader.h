#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

// What a pipeline needs to know of a SPIR-V module before a driver sees it:
// its entry points, the resources it binds and the locations it reads and
// writes. A driver takes a module as it is, so the layer reads it first.
namespace gpu {

enum class SpirvModel : std::uint8_t { Vertex, Fragment, Other };

enum class ResourceKind : std::uint8_t {
  UniformBuffer,
  StorageBuffer,
  FloatTexture,
  UintTexture,
  Sampler,
  CombinedImageSampler,
  Other,
};

struct SpirvEntryPoint {
  SpirvModel model = SpirvModel::Other;
  std::string name;
};

struct SpirvBinding {
  std::uint32_t set = 0;
  std::uint32_t binding = 0;
  ResourceKind kind = ResourceKind::Other;
};

struct SpirvInterface {
  std::vector<SpirvEntryPoint> entry_points;
  std::vector<SpirvBinding> bindings;
  std::vector<std::uint32_t> input_locations;
  std::vector<std::uint32_t> output_locations;
  std::vector<std::uint32_t> spec_ids;
};

// Fails on a malformed module (bad header, an instruction past the end, a
// zero word count, an id beyond the bound).
base::Result<SpirvInterface> read_spirv_interface(std::span<const std::uint32_t> words);

}  // namespace gpu
