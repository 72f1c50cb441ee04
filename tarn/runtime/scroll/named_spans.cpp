/*
 * Builds one box around the rich-text spans a key path names, across lines and nodes.
 * named_span_box picks candidate nodes, from the key path index when it is current and otherwise
 * the whole tree, and union_named_spans adds the matching marks of one node to the running box.
 * The result stays empty until a first rectangle turns up.
 */
#include "tarn/runtime/scroll/named_spans.h"

#include <cmath>
#include <numeric>
#include <span>
#include <vector>

#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/tree/text_marks.h"

namespace tarn {
namespace {

// Compares whole segments: "side/list" has "list" but not "lis".
bool has_segment(std::string_view path, std::string_view segment) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (path.substr(0, slash) == segment) return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

// Minima and maxima in which a NaN side takes the other value.
float smaller(float so_far, float edge) {
  // Comparisons with NaN are false, so a NaN edge leaves the value so far, and the isnan test
  // replaces a NaN value so far.
  return std::isnan(so_far) || edge < so_far ? edge : so_far;
}
float larger(float so_far, float edge) {
  return std::isnan(so_far) || edge > so_far ? edge : so_far;
}

bool parent_in_scope(const RetainedTree& tree, std::uint32_t index, std::string_view scope) {
  const std::optional<std::uint32_t> parent = tree.nodes[index].parent;
  return parent && has_segment(tree.nodes[*parent].path, scope);
}

void union_named_spans(const RetainedTree& tree, float scale_factor, std::string_view key_path,
                       const std::optional<std::string>& scope, std::uint32_t index,
                       std::optional<NamedSpanBox>& found) {
  const RetainedNode& node = tree.nodes[index];
  const std::span<const TextMark> marks = node_marks(node);
  // This test comes before measured_text is dereferenced below.
  if (!has_laid_out_text(node) || marks.empty()) return;
  // The scope is looked for in the parent's path. A node without a parent passes whatever the
  // scope.
  if (scope && node.parent && !parent_in_scope(tree, index, *scope)) return;
  const TextRef text = text_ref_of(*node.measured_text);
  // The text is laid out in device pixels inside the node's insets.
  const float x = node.laid_rect[0] + node.insets[0];
  const float y = node.laid_rect[1] + node.insets[1];
  for (const TextMark& mark : marks) {
    if (!mark.name || !span_name_matches(key_path, node.path, *mark.name)) continue;
    // A mark can give several rectangles, as when it wraps over lines, and each widens the box.
    for (const SelectionRect& r : paragraphs_selection_rects(text, mark.start, mark.end)) {
      // Selection rectangles come in device pixels and the box is in points: with x = 108, a left
      // edge of 30 and a scale of 2 the box starts at 123.
      const std::array<float, 4> rect = {
          x + static_cast<float>(r.x0) / scale_factor, y + static_cast<float>(r.y0) / scale_factor,
          x + static_cast<float>(r.x1) / scale_factor, y + static_cast<float>(r.y1) / scale_factor};
      if (!found) {
        // The node index is set here once; later nodes widen the box but do not replace it.
        found = NamedSpanBox{index, rect};
        continue;
      }
      std::array<float, 4>& b = found->box;
      b = {smaller(b[0], rect[0]), smaller(b[1], rect[1]), larger(b[2], rect[2]),
           larger(b[3], rect[3])};
    }
  }
}

}  // namespace

std::optional<NamedSpanBox> named_span_box(const RetainedTree& tree, NodeListStamp stamp,
                                           float scale_factor, std::string_view key_path,
                                           const std::optional<std::string>& scope) {
  std::vector<std::uint32_t> candidates;
  if (tree.key_path_index.valid_for(stamp)) {
    candidates = key_index_resolve_path(tree.key_path_index, key_path);
  } else {
    // Without a current index each node is a candidate, in ascending order. The name test in
    // union_named_spans applies either way.
    candidates.resize(tree.nodes.size());
    std::iota(candidates.begin(), candidates.end(), 0u);
  }
  std::optional<NamedSpanBox> found;
  for (const std::uint32_t i : candidates)
    union_named_spans(tree, scale_factor, key_path, scope, i, found);
  return found;
}

}  // namespace tarn
