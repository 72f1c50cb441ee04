#include "tarn/runtime/paint/keep/keep.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>

#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

void PaintKeepInputs::take(const GrowthPaint& growth) {
  const std::span<const float> taken[3] = {growth.row_shift, growth.row_extent, growth.row_fade};
  // Defaults of one size hold the same bits: the rows are not read.
  const bool defaults_held =
      at_defaults && growth.at_defaults && values[0].size() == taken[0].size() &&
      values[1].size() == taken[1].size() && values[2].size() == taken[2].size();
  at_defaults = growth.at_defaults;
  if (defaults_held) return;
  // Compared as bytes: the keys read the values' bits, so 0 and -0 differ.
  const auto same = [](const std::vector<float>& held, std::span<const float> now) {
    return held.size() == now.size() &&
           (now.empty() || std::memcmp(held.data(), now.data(), now.size_bytes()) == 0);
  };
  bool changed = false;
  for (int k = 0; k < 3; ++k) {
    if (same(values[k], taken[k])) continue;
    values[k].assign(taken[k].begin(), taken[k].end());
    changed = true;
  }
  if (changed) ++values_stamp;
}

// Two floats a word: each step of the hash waits for the one before, so
// half as many steps take about half the time. A record is hashed at
// each visit of a node that may be kept.
PaintSignature& PaintSignature::add(std::span<const float> values) {
  const auto bits = [](float v) { return std::uint64_t{std::bit_cast<std::uint32_t>(v)}; };
  std::size_t i = 0;
  for (; i + 1 < values.size(); i += 2)
    add(bits(values[i]) | bits(values[i + 1]) << 32);
  if (i < values.size()) add(values[i]);
  return *this;
}

std::uint64_t paint_keep_key(const PaintCx& px, std::uint32_t index) {
  return keep_key(keep_key_tables(px.paint.keep), index);
}

std::uint64_t paint_signature(const PaintSignature& fields) {
  return fields.value();
}

bool paint_keep_eligible(const PaintCx& px, std::uint32_t index,
                         std::span<const std::uint32_t> listed_a,
                         std::span<const std::uint32_t> listed_b) {
  if (std::ranges::find(listed_a, index) != listed_a.end() ||
      std::ranges::find(listed_b, index) != listed_b.end()) {
    return false;
  }
  const PaintKeepInputs& in = px.paint.keep;
  const std::uint64_t id = px.tree.nodes[index].node_id;
  // Most frames hold none of these tables: a node asks them nothing then.
  const auto holds = [id](const auto& table) { return !table.empty() && table.contains(id); };
  if (!in.held_values.empty()) {
    if (auto it = in.held_values.find(id); it != in.held_values.end() && it->second) return false;
  }
  if (holds(in.held_ids[0]) || holds(in.held_ids[1])) return false;
  if (!px.paint.loops.loops.empty() && px.paint.loops.find(id) != nullptr) return false;
  return paint_stands(px, index, in.values[2]);
}

}  // namespace tarn
