/*
 * Answers layout reads, works out the rectangles of the text selection, and tells whether either
 * changed since they were last stored. A checked refresh answers the requests, compares the
 * results with the table, then stores them if they differ or if forced; the refresh after a commit
 * overwrites the stored answers without comparing. The selection is read through a key of its own,
 * and its rectangles are kept beside the answers rather than among them.
 */
#include "tarn/runtime/queries/selection_reads.h"

#include <algorithm>

#include "tarn/runtime/anchor/text_rects.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/key_index.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// An answer that appears or disappears is a change, and two missing answers are equal. A custom
// request without a comparison function falls back to the common tolerance.
bool answers_differ(const LayoutReadRequest& request, const LayoutAnswer& last,
                    const LayoutAnswer& now) {
  if (last.has_value() != now.has_value()) return true;
  if (!last) return false;
  if (request.mode == ReadCompare::Custom && request.same) return !request.same(*last, *now);
  return !within_half(*last, *now);
}

// Rectangles are compared pair by pair, so the same ones in another order count as different.
bool rect_lists_differ(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!within_half(a[i], b[i])) return true;
  return false;
}

std::vector<Rect> tree_selection_rects(const LayoutReadCx& cx, const ReadTree& tree) {
  std::vector<Rect> rects;
  for (const PathSelectionRange& range : tree.selection) {
    // A range whose path the given tree lacks adds nothing; when several nodes share the path, the
    // first is taken.
    const auto node = std::ranges::find(tree.nodes, range.path, &RetainedNode::path);
    if (node == tree.nodes.end()) continue;
    const auto index = static_cast<std::uint32_t>(node - tree.nodes.begin());
    node_selection_rects_in(cx.states, cx.metrics, tree.nodes, index, range.start, range.end,
                            rects);
  }
  return rects;
}

// The answers of one refresh, in request order, and the selection
// rectangles when a request reads them.
struct ReadResults {
  std::vector<LayoutAnswer> answers;
  std::optional<std::vector<Rect>> selection;
};

ReadResults answer_reads(const ReadRefreshCx& cx, const std::vector<LayoutReadRequest>& requests,
                         const ReadTree* tree) {
  // Declared before the nodes and index below so that an index built into it lasts until the last
  // read is answered.
  KeyPathIndex fresh;
  const ReadNodes at{tree ? tree->nodes : std::span<const RetainedNode>(cx.reads.tree.nodes),
                     choose_read_index(cx.reads, cx.index, tree, requests.size(), fresh)};
  ReadResults results;
  results.answers.reserve(requests.size());
  for (const LayoutReadRequest& request : requests)
    results.answers.push_back(answer_layout_read_in(cx.reads, at, request.key));
  const auto reads_selection = [](const LayoutReadRequest& r) {
    return r.key == kSelectionReadKey;
  };
  // Without a request for the selection the result stays empty, and store_reads then leaves the
  // stored rectangles alone.
  if (std::ranges::any_of(requests, reads_selection))
    results.selection =
        tree ? tree_selection_rects(cx.reads, *tree) : selection_rects(cx.reads, cx.selection);
  return results;
}

// A key answered for the first time, or a table without answers, counts as
// changed.
bool reads_changed(const LayoutReadTable& table, const std::vector<LayoutReadRequest>& requests,
                   const ReadResults& results) {
  if (table.answers.empty()) return true;
  // Requests and answers run in parallel: answer i belongs to request i.
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto last = table.answers.find(requests[i].key);
    if (last == table.answers.end() ||
        answers_differ(requests[i], last->second, results.answers[i]))
      return true;
  }
  // Getting here means each request already had a stored answer, the selection key included, and
  // the rectangles are stored along with that key.
  return results.selection && rect_lists_differ(*results.selection, *table.selection_rects);
}

void store_reads(LayoutReadTable& table, const std::vector<LayoutReadRequest>& requests,
                 ReadResults results) {
  // A new list takes the place of the old one instead of being edited, so whoever still holds the
  // earlier list keeps it as it was.
  if (results.selection)
    table.selection_rects = base::Rc<std::vector<Rect>>::make(std::move(*results.selection));
  // Answers to keys outside these requests stay in the table.
  for (std::size_t i = 0; i < requests.size(); ++i)
    table.answers.insert_or_assign(requests[i].key, results.answers[i]);
}

}  // namespace

void node_selection_rects_in(const ScrollTable& states, const WindowMetrics& metrics,
                             std::span<const RetainedNode> nodes, std::uint32_t index,
                             std::uint64_t start, std::uint64_t end, std::vector<Rect>& out) {
  // A node without laid-out text adds nothing, and rectangles already in the output are kept.
  if (!has_laid_out_text(nodes[index])) return;
  laid_text_rects(states, metrics, nodes, index, start, end, out);
}

void node_selection_rects(const LayoutReadCx& cx, std::uint32_t index, std::uint64_t start,
                          std::uint64_t end, std::vector<Rect>& out) {
  node_selection_rects_in(cx.states, cx.metrics, cx.tree.nodes, index, start, end, out);
}

std::vector<Rect> selection_rects(const LayoutReadCx& cx, const SelectionStore& selection) {
  std::vector<Rect> rects;
  // Layout reads answer between paint passes, over every node the tree
  // holds.
  const std::vector<std::uint8_t> live(cx.tree.nodes.size(), 1);
  for (const SelectionPiece& range :
       selection_pieces(SelectableView{cx.tree.nodes, live, {}}, selection))
    node_selection_rects(cx, static_cast<std::uint32_t>(range.node), range.start, range.end, rects);
  return rects;
}

bool refresh_reads_changed(const ReadRefreshCx& cx, const std::vector<LayoutReadRequest>* given,
                           const ReadTree* tree, bool force) {
  const std::vector<LayoutReadRequest>& requests = given ? *given : cx.table.requests;
  ReadResults results = answer_reads(cx, requests, tree);
  const bool changed = reads_changed(cx.table, requests, results);
  // When nothing counts as changed, the old answers stay. The next comparison is thus made against
  // the last stored value, so small shifts add up until they pass the tolerance.
  if (changed || force) store_reads(cx.table, requests, std::move(results));
  return changed;
}

void refresh_layout_reads(const ReadRefreshCx& cx) {
  // With no stored answers there is nothing to renew, and no index needs to be chosen.
  if (cx.table.answers.empty()) return;
  KeyPathIndex fresh;
  const ReadNodes at{cx.reads.tree.nodes, choose_read_index(cx.reads, cx.index, nullptr,
                                                            cx.table.answers.size(), fresh)};
  // Goes by the stored keys, not the table's request list, and replaces values only, so the map
  // isn't restructured during the loop.
  for (auto& [key, answer] : cx.table.answers)
    answer = answer_layout_read_in(cx.reads, at, key);
  if (cx.table.answers.contains(kSelectionReadKey))
    cx.table.selection_rects =
        base::Rc<std::vector<Rect>>::make(selection_rects(cx.reads, cx.selection));
}

}  // namespace tarn
