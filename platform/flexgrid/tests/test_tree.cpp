/*
 * Gives the test tree its layout step: layout_child counts the request, hides the subtree if asked
 * to, measures a leaf as wrapped text, or passes a container to the block, grid or flex algorithm.
 * Those algorithms get the tree itself, through which they can ask for their children's layout.
 */
#include "platform/flexgrid/tests/test_tree.h"

#include <algorithm>
#include <cmath>

namespace flexgrid::testing {
namespace {

class TextMeasure final : public Measure {
 public:
  explicit TextMeasure(TextContent t) : t_(t) {}
  Size<float> measure(Size<std::optional<float>> known, Size<AvailableSpace> available) override {
    float full = static_cast<float>(t_.glyphs) * t_.glyph_width;
    float word = static_cast<float>(std::min(t_.word, t_.glyphs)) * t_.glyph_width;
    float width = full;
    if (known.width) {
      width = *known.width;
    } else if (available.width.kind == AvailableSpace::MinContent) {
      width = word;
    } else if (available.width.is_definite()) {
      // The text takes the offered width but never less than one word or more than the full line.
      width = std::min(full, std::max(available.width.value, word));
    }
    // Ten glyphs in words of five, 7 points each, offered 50 points: a word is 35 wide, one fits
    // per line, and two words make two lines, 36 points high. A line holds at least one word even
    // when the width is smaller.
    float words_per_line = word > 0 ? std::max(std::floor(width / word), 1.0f) : 1.0f;
    float words =
        t_.word > 0 ? std::ceil(static_cast<float>(t_.glyphs) / static_cast<float>(t_.word)) : 1.0f;
    float lines = t_.glyphs == 0 ? 0.0f : std::ceil(words / words_per_line);
    return {width, known.height.value_or(lines * t_.line_height)};
  }

 private:
  TextContent t_;
};

void hide(TestTree& tree, NodeId node) {
  // Writes an empty layout over the whole subtree, so no node keeps a position from an earlier
  // run.
  tree.set_layout(node, {});
  for (std::size_t i = 0; i < tree.child_count(node); ++i)
    hide(tree, tree.child_at(node, i));
}

}  // namespace

LayoutOutput TestTree::layout_child(NodeId node, const LayoutRequest& request) {
  ++asks;
  const Node& n = nodes_[node];
  if (n.style.display == Display::None || request.mode == RunMode::Hidden) {
    hide(*this, node);
    return {};
  }
  if (n.children.empty()) {
    // Declared outside the call so that the measurer outlives the pointer passed to layout_leaf.
    std::optional<TextMeasure> text;
    if (n.text) text.emplace(*n.text);
    return layout_leaf(n.style, request, text ? &*text : nullptr);
  }
  LayoutOutput out;
  switch (n.style.display) {
    case Display::Block:
      out = layout_block(*this, node, request);
      break;
    case Display::Grid:
      out = layout_grid(*this, node, request);
      break;
    case Display::FlowRoot: {
      // The request is const, so a copy carries the change: a flow root does not let its margins
      // collapse with those of its children.
      LayoutRequest own = request;
      own.collapse_margins = {false, false};
      out = layout_block(*this, node, own);
      break;
    }
    default:
      out = layout_flex(*this, node, request);
      break;
  }
  if (request.mode == RunMode::Full) finish_container(*this, n.style, out, request.parent.width);
  return out;
}

}  // namespace flexgrid::testing
