#include "tarn/runtime/text_fill/text_fill.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tarn-text/lazy_paragraphs.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/text_fill/text_record.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The stretch of a text a fill shapes: the band and the margin around it.
struct FillReach {
  ParagraphBand band;
  float margin = 0.0f;

  [[nodiscard]] bool meets(const Paragraph& p) const {
    return p.top <= band.bottom + margin && p.top + p.height >= band.top - margin;
  }
};

template <class Node>
auto* lazy_list(Node& node) {
  auto* list = node.measured_text ? std::get_if<SharedParagraphs>(&*node.measured_text) : nullptr;
  return list && (*list)->lazy ? list : nullptr;
}

// A text shaped whole reaches over all of it, except for input, which only
// needs what is shown; a text without a band is shaped only when whole.
std::optional<FillReach> fill_reach(const ParagraphBands& bands, const RetainedNode& node,
                                    bool near_band_only) {
  ParagraphBand band;
  if (const auto found = bands.find(node.node_id); found != bands.end()) {
    band = found->second;
  } else if (!node.lay_out_all) {
    return std::nullopt;
  }
  const float margin = !node.lay_out_all || near_band_only
                           ? std::max(band.bottom - band.top, 0.0f) + 1.0f
                           : std::numeric_limits<float>::infinity();
  return FillReach{band, margin};
}

}  // namespace

bool fill_text_runs(RetainedTree& tree, TextRecord& texts, ParagraphBands& bands,
                    std::chrono::nanoseconds budget, bool near_band_only, TextClock now) {
  bool waiting = false;
  // A fill only shapes what a commit left lazy: the summary lists those.
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> lazy =
      summary_nodes(tree.summary, tree.summary.lazy_texts,
                    std::span<const RetainedNode>(tree.nodes), has_lazy_paragraphs, walked);
  for (const std::uint32_t i : lazy) {
    RetainedNode& node = tree.nodes[i];
    SharedParagraphs* list = lazy_list(node);
    if (!list) continue;
    const std::optional<FillReach> reach = fill_reach(bands, node, near_band_only);
    if (!reach) continue;
    VisibleLayout laid = layout_visible(*texts.text, *list, budget, reach->band.top,
                                        reach->band.bottom, reach->margin, now);
    if (SharedParagraphs::ptr_eq(laid.list, *list)) continue;
    *list = std::move(laid.list);
    node.text_generation = commit::next_text_generation();
    // What was read of the nodes at the summary's stamp no longer holds.
    ++tree.summary.stamp;
    const bool pending = (*list)->lazy.has_value();
    if (pending) texts.text_redraw = true;
    const auto unshaped_near = [&](const Paragraph& p) { return !p.laid_out && reach->meets(p); };
    if (node.lay_out_all ? pending : std::ranges::any_of((*list)->paragraphs, unshaped_near))
      waiting = true;
  }
  std::erase_if(bands, [&](const auto& entry) { return !tree.node_ids.contains(entry.first); });
  return waiting;
}

bool band_text_waiting(const RetainedTree& tree, const ParagraphBands& bands) {
  const auto waits = [&](const RetainedNode& node, const auto& band) {
    const SharedParagraphs* list = lazy_list(node);
    if (list == nullptr) return false;
    const FillReach reach{band, 0.0f};
    return std::ranges::any_of((*list)->paragraphs,
                               [&](const Paragraph& p) { return !p.laid_out && reach.meets(p); });
  };
  // Only a node with a band can wait: the bands are looked at, each node
  // found through the id table while it matches the nodes.
  if (bands.empty()) return false;
  if (tree.node_ids.size() == tree.nodes.size()) {
    return std::ranges::any_of(bands, [&](const auto& entry) {
      const std::optional<std::uint32_t> i = node_index_of(tree, entry.first);
      return i && tree.nodes[*i].node_id == entry.first && waits(tree.nodes[*i], entry.second);
    });
  }
  return std::ranges::any_of(tree.nodes, [&](const RetainedNode& node) {
    const auto band = bands.find(node.node_id);
    return band != bands.end() && waits(node, band->second);
  });
}

}  // namespace tarn
