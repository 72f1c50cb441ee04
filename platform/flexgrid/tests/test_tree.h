#pragma once

#include <optional>
#include <vector>

#include "platform/flexgrid/layout.h"

namespace flexgrid::testing {

// A leaf's content as text of fixed-width glyphs that wraps at word breaks
// of `word` glyphs: max-content is all glyphs on one line, min-content one
// word.
struct TextContent {
  int glyphs = 0;
  int word = 0;
  float glyph_width = 7.0f;
  float line_height = 18.0f;
};

// An in-memory tree with the dispatch the tarn view makes, without a cache.
class TestTree final : public LayoutTree {
 public:
  struct Node {
    FullStyle style;
    std::vector<NodeId> children;
    std::optional<TextContent> text;
    Layout layout;
    std::optional<GridDetail> grid;
    // The node whose style object this node reads, as nodes of a real
    // tree share one style.
    std::optional<NodeId> style_of;
  };

  NodeId add(FullStyle style, std::vector<NodeId> children = {}) {
    nodes_.push_back(
        {std::move(style), std::move(children), std::nullopt, {}, std::nullopt, std::nullopt});
    return static_cast<NodeId>(nodes_.size() - 1);
  }
  NodeId add_text(FullStyle style, TextContent text) {
    NodeId id = add(std::move(style));
    nodes_[id].text = text;
    return id;
  }
  Node& node(NodeId id) { return nodes_[id]; }
  [[nodiscard]] const Layout& layout(NodeId id) const { return nodes_[id].layout; }

  [[nodiscard]] std::size_t child_count(NodeId node) const override {
    return nodes_[node].children.size();
  }
  [[nodiscard]] NodeId child_at(NodeId node, std::size_t i) const override {
    return nodes_[node].children[i];
  }
  [[nodiscard]] const BoxStyle& style(NodeId node) const override {
    const Node& n = nodes_[node];
    return n.style_of ? nodes_[*n.style_of].style : n.style;
  }
  [[nodiscard]] const FullStyle& grid_style(NodeId node) const override {
    return nodes_[node].style;
  }
  [[nodiscard]] Line<GridPlacement> grid_row(NodeId node) const override {
    return nodes_[node].style.grid_row;
  }
  [[nodiscard]] Line<GridPlacement> grid_column(NodeId node) const override {
    return nodes_[node].style.grid_column;
  }
  [[nodiscard]] bool snap() const override { return false; }
  std::optional<LayoutOutput> cache_get(NodeId, const LayoutRequest&) override {
    return std::nullopt;
  }
  void cache_store(NodeId, const LayoutRequest&, const LayoutOutput&) override {}
  void set_layout(NodeId node, const Layout& layout) override { nodes_[node].layout = layout; }
  void set_grid_detail(NodeId node, GridDetail detail) override {
    nodes_[node].grid = std::move(detail);
  }
  LayoutOutput layout_child(NodeId node, const LayoutRequest& request) override;
  [[nodiscard]] bool has_content(NodeId node) const override {
    return !tells_content || !nodes_[node].children.empty() || nodes_[node].text.has_value();
  }

  // A text leaf reads only the available width, a leaf without text no
  // space at all.
  [[nodiscard]] bool reads_available(NodeId node, bool horizontal) const override {
    const Node& n = nodes_[node];
    return !tells_available || !n.children.empty() || (horizontal && n.text.has_value());
  }

  // Off, the tree cannot tell which nodes have content, and the engine
  // lays every box out to learn what its content suggests.
  bool tells_content = true;
  // Off, the tree cannot tell which space a node reads.
  bool tells_available = true;
  // Every layout the engine asked of the tree.
  std::size_t asks = 0;

 private:
  std::vector<Node> nodes_;
};

}  // namespace flexgrid::testing
