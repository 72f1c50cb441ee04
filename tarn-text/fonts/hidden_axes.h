#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/textlayout/style.h"

namespace tarn {

using VariationSetting = textlayout::FontVariation;

struct AxisEntry {
  uint32_t tag = 0;
  float default_value = 0;
  bool hidden = false;
};

struct WeightedInstance {
  float weight = 0;
  std::vector<float> coords;  // at the hidden indices
};

// The axis records of an `fvar` table, up to the first that is cut off.
std::vector<AxisEntry> read_variation_axes(std::span<const uint8_t> fvar);
// Indices of hidden axes in axis order, the weight axis left out.
std::vector<size_t> hidden_axis_indices(std::span<const AxisEntry> axes, size_t weight_axis);
// One named instance's 16.16 coordinate array as floats.
std::vector<float> named_instance_coords(std::span<const uint8_t> coordinates);
// The coordinates of every named instance with one value per axis.
std::vector<std::vector<float>> named_instances(std::span<const uint8_t> fvar);
std::vector<float> coords_at(std::span<const size_t> indices, std::span<const float> values);

std::vector<WeightedInstance> instances_at_default_axes(
    std::span<const std::vector<float>> instances, std::span<const AxisEntry> axes,
    size_t weight_axis, std::span<const size_t> hidden);
std::vector<WeightedInstance> all_instances_weighted(std::span<const std::vector<float>> instances,
                                                     size_t weight_axis,
                                                     std::span<const size_t> hidden);

// The "less than" of the stable sort of weighted instances: by weight, then
// by the distance of the hidden coordinates from the axis defaults, both in
// the IEEE total order.
struct NamedInstanceOrder {
  std::span<const size_t> hidden;
  std::span<const AxisEntry> axes;
  bool operator()(const WeightedInstance& a, const WeightedInstance& b) const;
};
bool compare_named_instances(const NamedInstanceOrder& order, const WeightedInstance& a,
                             const WeightedInstance& b);

void dedup_instances_by_weight(std::vector<WeightedInstance>& instances);
std::vector<VariationSetting> hidden_axis_settings(std::span<const size_t> hidden,
                                                   std::span<const float> values,
                                                   std::span<const AxisEntry> axes);

// The settings of a variable font's hidden axes at a weight, interpolated
// between its named instances; none when there is nothing to set.
std::optional<std::vector<VariationSetting>> resolve_hidden_axes(std::span<const uint8_t> data,
                                                                 uint32_t face_offset,
                                                                 float weight);

}  // namespace tarn
