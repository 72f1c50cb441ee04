#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tarn-core/instance.h"

namespace testing {

// How far a GPU picture may differ from the CPU's picture of the same
// records, per kind: 1 for the flat shapes, 2 for the shadows' sums.
std::uint8_t gpu_kind_bound(tarn::InstanceKind kind);

struct KindDifference {
  tarn::InstanceKind kind = tarn::InstanceKind::Box;
  std::uint64_t differing = 0;
  std::uint64_t over_bound = 0;
  int largest = 0;
};

struct PictureComparison {
  // Kinds that cover some pixel, in kind order; a pixel counts for each.
  std::vector<KindDifference> kinds;
  // Pixels no record covers, held to an exact match.
  KindDifference uncovered;
  std::uint64_t over_bound = 0;
  std::string report() const;
};

// Compares two pictures of `instances`, 4 bytes a pixel in the same order,
// tight rows: each pixel takes the loosest bound of the kinds whose pixel
// bounds cover it.
PictureComparison compare_gpu_picture(std::span<const std::uint8_t> gpu,
                                      std::span<const std::uint8_t> cpu, std::uint32_t width,
                                      std::uint32_t height,
                                      std::span<const tarn::Instance> instances);

}  // namespace testing
