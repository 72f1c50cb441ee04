#pragma once

// What a node's keep answer reads of its own inputs: inlined into the
// decision's loops over the tree and into the walk's entry of each node.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/plain_records.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

// The builder's keep tables as the key of each node reads them.
inline KeepKeyTables keep_key_tables(const PaintKeepInputs& in) {
  return {{in.values[0], in.values[1], in.values[2]}, in.layers};
}

// `paint_keep_key`, inlined into the decision of every node.
[[gnu::always_inline]] inline std::uint64_t keep_key(const KeepKeyTables& in, std::uint32_t index) {
  const auto bits = [&](int k) -> std::uint64_t {
    return index < in.values[k].size() ? std::bit_cast<std::uint32_t>(in.values[k][index]) : 0u;
  };
  const std::uint64_t layer = index < in.layers.size() ? in.layers[index] : 0u;
  return base::fx_hash(bits(0) | bits(1) << 32, bits(2), layer);
}

// The key `keep_key` gives every node while the builder's values are the
// growth tables' defaults, 0, -1 and -1, and no layer bytes are kept.
inline constexpr std::uint64_t kDefaultsKeepKey =
    base::fx_hash(std::uint64_t{std::bit_cast<std::uint32_t>(-1.0f)} << 32,
                  std::uint64_t{std::bit_cast<std::uint32_t>(-1.0f)}, std::uint64_t{0});

// Whether each of `nodes` nodes has `kDefaultsKeepKey` and is left
// unmarked: the values are the defaults, a row for every node, and no
// layer bytes are kept. A pass asks it once rather than each node reading
// three tables.
inline bool keys_at_defaults(const PaintKeepInputs& in, std::size_t nodes) {
  return in.at_defaults && in.layers.empty() &&
         std::ranges::all_of(in.values,
                             [nodes](const std::vector<float>& v) { return v.size() == nodes; });
}

// Whether a text's paint this pass follows from its layout, colour and box
// alone: a long text shapes its paragraphs as they scroll into view and a
// text revealing its words moves by itself, so both are painted every pass.
// Inlined, as `unmarked` and `paint_stands`, into the checks of every
// text.
[[gnu::always_inline]] inline bool text_paint_stands(const PaintCx& px, const RetainedNode& node) {
  if (node.measured_text && std::holds_alternative<SharedParagraphs>(*node.measured_text))
    return false;
  const auto& reveals = px.paint.loops.reveals;
  if (reveals.empty()) return true;
  const auto reveal = reveals.find(node.node_id);
  return reveal == reveals.end() || !reveal->second.words;
}

// Whether the builder left node `index` unmarked in `marked`, its third
// keep value by node.
[[gnu::always_inline]] inline bool unmarked(std::uint32_t index, std::span<const float> marked) {
  return index < marked.size() && marked[index] < 0.0f;
}

// What of a node's eligibility its own paint answers, the rest being
// asked of tables most frames hold nothing in. Inlined into the loops over
// the tree, which ask it once a node.
[[gnu::always_inline]] inline bool paint_stands(const PaintCx& px, std::uint32_t index,
                                                std::span<const float> marked) {
  const RetainedNode& node = px.tree.nodes[index];
  if (node.text && !text_paint_stands(px, node)) return false;
  return unmarked(index, marked);
}

// The layout the text of `node` is drawn from and the bytes its ellipsis
// stands for.
[[gnu::always_inline]] inline std::uint64_t add_layout_of_text(std::uint64_t h,
                                                               const RetainedNode& node) {
  const TextLayout* layout =
      node.measured_text ? std::get_if<TextLayout>(&*node.measured_text) : nullptr;
  h = base::fx_hash(h, layout ? reinterpret_cast<std::uintptr_t>(layout->get()) : 0,
                    node.text_generation, node.text_cut ? 1 : 0);
  if (node.text_cut) h = base::fx_hash(h, node.text_cut->start, node.text_cut->end);
  return h;
}

// The layout of the node's text, when it has one.
[[gnu::always_inline]] inline std::uint64_t add_text_layout(std::uint64_t h,
                                                            const RetainedNode& node) {
  return node.text ? add_layout_of_text(h, node) : h;
}

// A node's row hash: its own inputs joined with its scene inputs.
inline std::uint64_t join_row_hash(std::uint64_t own, std::uint64_t scene) {
  return base::fx_add(own, scene);
}

// Whether the node may be kept at all: the selection reaches it not, and
// nothing the builder or the pass holds apart lists it.
inline bool node_fit(const PaintCx& px, std::uint32_t i, std::span<const NodeTextRange> selection) {
  const bool selected =
      std::ranges::any_of(selection, [i](const NodeTextRange& r) { return r.node == i; });
  return !selected && paint_keep_eligible(px, i, {}, {});
}

// Whether the motion scene reported node `i` changed since the last pass.
inline bool scene_changed(const KeepFrame& frame, std::uint32_t i) {
  return frame.scene_changed_all || (i < frame.scene_changed.size() && frame.scene_changed[i] != 0);
}

// A node keeps the answer its last entry holds while it keeps its revision;
// its records are read only when neither the entry nor the node's byte
// answers.
inline bool keepable_at(const PaintCx& px, std::uint32_t index, std::uint32_t revision,
                        const KeepEntry* prev) {
  if (prev && prev->generation == revision) return prev->keepable != 0;
  const RetainedNode& node = px.tree.nodes[index];
  return node.keep_plain != 0 || is_plain_node(node);
}

}  // namespace tarn
