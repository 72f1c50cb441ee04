#include "tarn/runtime/queries/selection_reads.h"

#include <algorithm>

#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/queries/text_rects.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/laid_out_text.h"

namespace tarn {
namespace {

bool answers_differ(const LayoutReadRequest& request, const LayoutAnswer& last,
                    const LayoutAnswer& now) {
  if (last.has_value() != now.has_value()) return true;
  if (!last) return false;
  if (request.mode == ReadCompare::Custom && request.same) return !request.same(*last, *now);
  return !within_half(*last, *now);
}

bool rect_lists_differ(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!within_half(a[i], b[i])) return true;
  return false;
}

std::vector<Rect> tree_selection_rects(const Runtime& runtime, const ReadTree& tree) {
  std::vector<Rect> rects;
  for (const PathSelectionRange& range : tree.selection) {
    const auto node = std::ranges::find(tree.nodes, range.path, &RetainedNode::path);
    if (node == tree.nodes.end()) continue;
    const auto index = static_cast<std::uint32_t>(node - tree.nodes.begin());
    node_selection_rects_in(runtime, tree.nodes, index, range.start, range.end, rects);
  }
  return rects;
}

// The answers of one refresh, in request order, and the selection
// rectangles when a request reads them.
struct ReadResults {
  std::vector<LayoutAnswer> answers;
  std::optional<std::vector<Rect>> selection;
};

ReadResults answer_reads(Runtime& runtime, const std::vector<LayoutReadRequest>& requests,
                         const ReadTree* tree) {
  KeyPathIndex fresh;
  const ReadNodes at{tree ? tree->nodes : std::span<const RetainedNode>(runtime.tree.nodes),
                     choose_read_index(runtime, tree, requests.size(), fresh)};
  ReadResults results;
  results.answers.reserve(requests.size());
  for (const LayoutReadRequest& request : requests)
    results.answers.push_back(answer_layout_read_in(runtime, at, request.key));
  const auto reads_selection = [](const LayoutReadRequest& r) {
    return r.key == kSelectionReadKey;
  };
  if (std::ranges::any_of(requests, reads_selection))
    results.selection = tree ? tree_selection_rects(runtime, *tree) : runtime.selection_rects();
  return results;
}

// A key answered for the first time, or a table without answers, counts as
// changed.
bool reads_changed(const LayoutReadTable& table, const std::vector<LayoutReadRequest>& requests,
                   const ReadResults& results) {
  if (table.answers.empty()) return true;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto last = table.answers.find(requests[i].key);
    if (last == table.answers.end() ||
        answers_differ(requests[i], last->second, results.answers[i]))
      return true;
  }
  return results.selection && rect_lists_differ(*results.selection, *table.selection_rects);
}

void store_reads(LayoutReadTable& table, const std::vector<LayoutReadRequest>& requests,
                 ReadResults results) {
  if (results.selection)
    table.selection_rects = base::Rc<std::vector<Rect>>::make(std::move(*results.selection));
  for (std::size_t i = 0; i < requests.size(); ++i)
    table.answers.insert_or_assign(requests[i].key, results.answers[i]);
}

}  // namespace

void node_selection_rects_in(const Runtime& runtime, std::span<const RetainedNode> nodes,
                             std::uint32_t index, std::uint64_t start, std::uint64_t end,
                             std::vector<Rect>& out) {
  if (!has_laid_out_text(nodes[index])) return;
  laid_text_rects(runtime.scroll.states, runtime.metrics, nodes, index, start, end, out);
}

void Runtime::node_selection_rects(std::uint32_t index, std::uint64_t start, std::uint64_t end,
                                   std::vector<Rect>& out) const {
  node_selection_rects_in(*this, tree.nodes, index, start, end, out);
}

std::vector<SelectionRange> Runtime::selection_ranges() const {
  return {};
}

std::vector<Rect> Runtime::selection_rects() const {
  std::vector<Rect> rects;
  for (const SelectionRange& range : selection_ranges())
    node_selection_rects(range.node, range.start, range.end, rects);
  return rects;
}

bool Runtime::refresh_reads_changed(const std::vector<LayoutReadRequest>* given,
                                    const ReadTree* tree, bool force) {
  const std::vector<LayoutReadRequest>& requests =
      given ? *given : layout_read.layout_reads.requests;
  ReadResults results = answer_reads(*this, requests, tree);
  const bool changed = reads_changed(layout_read.layout_reads, requests, results);
  if (changed || force) store_reads(layout_read.layout_reads, requests, std::move(results));
  return changed;
}

}  // namespace tarn
