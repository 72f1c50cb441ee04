/*
 * Works out the values of a variable font's hidden axes at a given weight, using the font's named
 * instances as samples. resolve_hidden_axes drives the rest: it reads axes and instances from
 * fvar, turns instances into pairs of weight and hidden coordinates, sorts them, drops repeated
 * weights and interpolates between two neighbours. The order matters, since dropping repeats needs
 * sorted samples and interpolation needs distinct weights. Axes are referred to by their index in
 * fvar order.
 */
#include "tarn-text/fonts/hidden_axes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/fatal.h"
#include "tarn-text/fonts/font_tables.h"

namespace tarn {

namespace {

constexpr uint32_t kWeightTag = tag_of("wght");

// 16.16 fixed point: 0x00018000 becomes 1.5, and the signed cast keeps negative coordinates
// negative.
float fixed(uint32_t v) {
  return static_cast<float>(static_cast<int32_t>(v)) * (1.0f / 65536.0f);
}

// IEEE 754 total order: the bits as a sign-magnitude integer.
int32_t total_order_key(float v) {
  auto bits = std::bit_cast<int32_t>(v);
  // Negative floats have their other bits flipped so that larger magnitudes sort lower; -0.0
  // becomes -1, just under +0.0 at 0.
  return bits < 0 ? static_cast<int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

bool total_less(float a, float b) {
  return total_order_key(a) < total_order_key(b);
}

}  // namespace

std::vector<AxisEntry> read_variation_axes(std::span<const uint8_t> fvar) {
  std::vector<AxisEntry> axes;
  std::optional<uint16_t> axes_offset = read_u16(fvar, 4);
  std::optional<uint16_t> count = read_u16(fvar, 8);
  std::optional<uint16_t> size = read_u16(fvar, 10);
  if (!axes_offset || !count || !size) return axes;
  for (size_t i = 0; i < *count; ++i) {
    size_t at = *axes_offset + i * *size;
    // A record holds its tag at byte 0, the default at 8 and the flags at 16, whose lowest bit
    // means hidden. All 20 bytes must be present, which also makes the unchecked dereferences
    // below valid.
    if (at + 20 > fvar.size()) break;
    axes.push_back(
        {*read_u32(fvar, at), fixed(*read_u32(fvar, at + 8)), (*read_u16(fvar, at + 16) & 1) != 0});
  }
  return axes;
}

std::vector<size_t> hidden_axis_indices(std::span<const AxisEntry> axes, size_t weight_axis) {
  std::vector<size_t> hidden;
  for (size_t i = 0; i < axes.size(); ++i) {
    if (axes[i].hidden && i != weight_axis) hidden.push_back(i);
  }
  return hidden;
}

std::vector<float> named_instance_coords(std::span<const uint8_t> coordinates) {
  std::vector<float> values;
  for (size_t at = 0; at + 4 <= coordinates.size(); at += 4)
    values.push_back(fixed(*read_u32(coordinates, at)));
  return values;
}

std::vector<std::vector<float>> named_instances(std::span<const uint8_t> fvar) {
  std::vector<std::vector<float>> instances;
  std::optional<uint16_t> axes_offset = read_u16(fvar, 4);
  std::optional<uint16_t> axis_count = read_u16(fvar, 8);
  std::optional<uint16_t> axis_size = read_u16(fvar, 10);
  std::optional<uint16_t> count = read_u16(fvar, 12);
  std::optional<uint16_t> size = read_u16(fvar, 14);
  if (!axes_offset || !axis_count || !axis_size || !count || !size) return instances;
  // Instance records follow the axis records directly.
  size_t start = *axes_offset + size_t{*axis_count} * *axis_size;
  size_t coords_bytes = 4 * size_t{*axis_count};
  for (size_t i = 0; i < *count; ++i) {
    // Each record opens with 4 bytes that are not coordinates. With two axes the coordinates take
    // 8 bytes, so a declared size under 12 ends the loop.
    size_t at = start + i * *size + 4;
    if (*size < coords_bytes + 4 || at + coords_bytes > fvar.size()) break;
    instances.push_back(named_instance_coords(fvar.subspan(at, coords_bytes)));
  }
  return instances;
}

std::vector<float> coords_at(std::span<const size_t> indices, std::span<const float> values) {
  std::vector<float> out;
  for (size_t index : indices) {
    if (index >= values.size()) base::fatal("coords_at: axis index outside the instance");
    out.push_back(values[index]);
  }
  return out;
}

// Keeps the instances that differ from the defaults only in weight and hidden axes, so one that is
// condensed on a visible width axis is left out. Every instance must hold one value per axis.
std::vector<WeightedInstance> instances_at_default_axes(
    std::span<const std::vector<float>> instances, std::span<const AxisEntry> axes,
    size_t weight_axis, std::span<const size_t> hidden) {
  std::vector<WeightedInstance> out;
  for (const std::vector<float>& coords : instances) {
    bool at_defaults = true;
    for (size_t i = 0; i < axes.size() && at_defaults; ++i) {
      if (i == weight_axis || axes[i].hidden) continue;
      at_defaults = std::fabs(coords[i] - axes[i].default_value) < 0.001f;
    }
    if (at_defaults) out.push_back({coords[weight_axis], coords_at(hidden, coords)});
  }
  return out;
}

std::vector<WeightedInstance> all_instances_weighted(std::span<const std::vector<float>> instances,
                                                     size_t weight_axis,
                                                     std::span<const size_t> hidden) {
  std::vector<WeightedInstance> out;
  for (const std::vector<float>& coords : instances)
    out.push_back({coords[weight_axis], coords_at(hidden, coords)});
  return out;
}

bool compare_named_instances(const NamedInstanceOrder& order, const WeightedInstance& a,
                             const WeightedInstance& b) {
  if (total_order_key(a.weight) != total_order_key(b.weight)) return total_less(a.weight, b.weight);
  auto distance = [&](const WeightedInstance& w) {
    // Negative zero is the value that leaves any float unchanged when added to it.
    float sum = -0.0f;
    for (size_t k = 0; k < w.coords.size() && k < order.hidden.size(); ++k) {
      sum += std::fabs(w.coords[k] - order.axes[order.hidden[k]].default_value);
    }
    return sum;
  };
  return total_less(distance(a), distance(b));
}

bool NamedInstanceOrder::operator()(const WeightedInstance& a, const WeightedInstance& b) const {
  return compare_named_instances(*this, a, b);
}

// Only neighbours are compared, so the input must be sorted; of equal weights the first stays, the
// one nearest the defaults under NamedInstanceOrder.
void dedup_instances_by_weight(std::vector<WeightedInstance>& instances) {
  auto last = std::unique(
      instances.begin(), instances.end(),
      [](const WeightedInstance& a, const WeightedInstance& b) { return a.weight == b.weight; });
  instances.erase(last, instances.end());
}

std::vector<VariationSetting> hidden_axis_settings(std::span<const size_t> hidden,
                                                   std::span<const float> values,
                                                   std::span<const AxisEntry> axes) {
  std::vector<VariationSetting> settings;
  for (size_t k = 0; k < hidden.size() && k < values.size(); ++k) {
    const AxisEntry& axis = axes[hidden[k]];
    // Values within 0.001 of the default are left out, so the result may be empty.
    if (std::fabs(values[k] - axis.default_value) >= 0.001f)
      settings.push_back({axis.tag, values[k]});
  }
  return settings;
}

std::optional<std::vector<VariationSetting>> resolve_hidden_axes(std::span<const uint8_t> data,
                                                                 uint32_t face_offset, float w) {
  auto fvar = find_table(data, face_offset, tag_of("fvar"));
  if (!fvar) return std::nullopt;
  std::vector<AxisEntry> axes = read_variation_axes(*fvar);
  auto weight_axis = std::find_if(axes.begin(), axes.end(),
                                  [](const AxisEntry& a) { return a.tag == kWeightTag; });
  if (weight_axis == axes.end()) return std::nullopt;
  auto weight_index = static_cast<size_t>(weight_axis - axes.begin());
  std::vector<size_t> hidden = hidden_axis_indices(axes, weight_index);
  if (hidden.empty()) return std::nullopt;
  std::vector<std::vector<float>> instances = named_instances(*fvar);
  // Later steps index the coordinates by axis, so an instance with another count must go first.
  std::erase_if(instances, [&](const std::vector<float>& c) { return c.size() != axes.size(); });
  std::vector<WeightedInstance> samples =
      instances_at_default_axes(instances, axes, weight_index, hidden);
  // When no instance sits at the visible defaults, all of them serve as samples.
  if (samples.empty()) samples = all_instances_weighted(instances, weight_index, hidden);
  std::stable_sort(samples.begin(), samples.end(), NamedInstanceOrder{hidden, axes});
  dedup_instances_by_weight(samples);
  if (samples.empty()) return std::nullopt;
  std::vector<float> values;
  // Outside the sampled range the nearest end is used as it is, without extrapolation.
  if (w <= samples.front().weight) {
    values = samples.front().coords;
  } else if (w >= samples.back().weight) {
    values = samples.back().coords;
  } else {
    size_t k = 0;
    while (!(w <= samples[k].weight))
      ++k;
    // The first weight already failed the test against w, so k is at least 1, and neighbouring
    // weights differ, so the divisor is not zero. With samples 400 at 0 and 700 at 30, w = 460
    // gives f = 0.2 and a value of 6.
    const WeightedInstance& a = samples[k - 1];
    const WeightedInstance& b = samples[k];
    float f = (w - a.weight) / (b.weight - a.weight);
    for (size_t i = 0; i < std::min(a.coords.size(), b.coords.size()); ++i) {
      values.push_back((b.coords[i] - a.coords[i]) * f + a.coords[i]);
    }
  }
  return hidden_axis_settings(hidden, values, axes);
}

}  // namespace tarn
