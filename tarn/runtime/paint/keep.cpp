/*
 * Hashes a node's keep values into a key, decides whether the node may be kept, and tells plain
 * nodes from those with richer records. The key and the eligibility test read the same
 * `paint_keep` arrays by node index, while the plain test reads the node alone.
 */
#include "tarn/runtime/paint/keep.h"

#include <algorithm>

#include "tarn/runtime/runtime.h"

namespace tarn {

void PaintKeepInputs::reset(std::size_t count) {
  values[0].assign(count, 0.0f);
  values[1].assign(count, -1.0f);
  // Negative lets a node pass the last test of `paint_keep_eligible`; zero or more bars it.
  values[2].assign(count, -1.0f);
}

PaintSignature& PaintSignature::add(std::span<const float> values) {
  for (float v : values)
    add(v);
  return *this;
}

std::uint64_t paint_keep_key(const Runtime& rt, std::uint32_t index) {
  const PaintKeepInputs& in = rt.paint_keep;
  // Raw bits tell 0.0f from -0.0f; an index past the array gives 0, unlike the -1.0f fill.
  const auto bits = [&](int k) -> std::uint64_t {
    return index < in.values[k].size() ? std::bit_cast<std::uint32_t>(in.values[k][index]) : 0u;
  };
  const std::uint64_t layer = index < in.layers.size() ? in.layers[index] : 0u;
  // Just after a reset the first word is 0xBF80000000000000: -1.0f above, 0.0f below.
  return base::fx_hash(bits(0) | bits(1) << 32, bits(2), layer);
}

std::uint64_t paint_signature(const PaintSignature& fields) {
  return fields.value();
}

bool paint_keep_eligible(const Runtime& rt, std::uint32_t index,
                         std::span<const std::uint32_t> listed_a,
                         std::span<const std::uint32_t> listed_b) {
  if (std::ranges::find(listed_a, index) != listed_a.end() ||
      std::ranges::find(listed_b, index) != listed_b.end()) {
    return false;
  }
  const PaintKeepInputs& in = rt.paint_keep;
  // `index` must lie within the nodes; the lists above go by index, the held tables by id.
  const std::uint64_t id = rt.nodes[index].node_id;
  if (auto it = in.held_values.find(id); it != in.held_values.end() && it->second) return false;
  if (in.held_ids[0].contains(id) || in.held_ids[1].contains(id)) return false;
  // An index past the array is refused.
  return index < in.values[2].size() && in.values[2][index] < 0.0f;
}

namespace {

bool plain_semantics(const Semantics& s) {
  return !s.edit_field && s.scroll == ScrollSetting::None && s.live_bindings.empty() && !s.memo;
}

bool plain_visual(const ElVisual& v) {
  return !v.gradient && !v.shape && !v.hover_style && v.edge_widths.flag == 0 &&
         v.edge_record.flag == 0;
}

}  // namespace

bool is_plain_node(const RetainedNode& node) {
  // A missing record counts as plain.
  if (node.semantics && !plain_semantics(**node.semantics)) return false;
  if (node.aux_factor != 1.0f) return false;
  if (node.visual && !plain_visual(**node.visual)) return false;
  if (node.decor && (*node.decor)->border_width > 0.0f) return false;
  return !node.text && !node.shaped_text;
}

}  // namespace tarn
