// Trees of flex, grid, block and leaf boxes with styles read from the
// input, laid out by the engine: every box it places ends finite, with a
// size that is not negative, however odd the styles.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/flexgrid/layout.h"

namespace {

using namespace flexgrid;

// Reads the input a byte at a time; past its end every byte is 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool empty() const { return at_ >= size_; }
  // At the end the position stays put, so reading on is harmless and empty() stays true.
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool flag() { return (byte() & 1) != 0; }
  template <class E>
  E pick(std::uint8_t count) {
    // Count must be above zero and no larger than the number of enumerators, which must run from 0
    // without gaps; otherwise the cast gives a value with no name.
    return static_cast<E>(byte() % count);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Lengths an application may write, odd ones among them.
float number(Bytes& in) {
  static constexpr float kValues[] = {0.0f,    0.5f,   1.0f,   7.25f,    10.0f,  15.0f,
                                      33.333f, 50.0f,  100.0f, 250.0f,   999.9f, 4096.0f,
                                      -1.0f,   -20.0f, 1e-3f,  0.015625f};
  // Bytes 0 to 15 pick an entry, negative ones included; the others scale, so 16 gives 12.0 and
  // 255 gives 191.25.
  std::uint8_t b = in.byte();
  if (b < 16) return kValues[b];
  return static_cast<float>(b) * 0.75f;
}

// Flex factors and fr values come from here, so NaN and infinity reach the engine on purpose: it
// has to turn them into finite boxes too.
float factor(Bytes& in) {
  switch (in.byte() % 8) {
    case 0:
      return 0.0f;
    case 1:
      return 0.5f;
    case 2:
      return 1.0f;
    case 3:
      return 3.0f;
    case 4:
      return std::numeric_limits<float>::quiet_NaN();
    case 5:
      return std::numeric_limits<float>::infinity();
    case 6:
      return 1e-7f;
    default:
      return 0.25f;
  }
}

// Takes one byte for the kind and a second one for a percentage or points. Two of the six
// remainders give points, and exhausted input gives auto.
Length length(Bytes& in) {
  switch (in.byte() % 6) {
    case 0:
      return Length::auto_();
    case 1:
      // Percentages are stored as fractions: 50 becomes 0.5, and -20 becomes -0.2.
      return Length::percent(number(in) / 100.0f);
    case 2:
      return Length::min_content();
    case 3:
      return Length::max_content();
    default:
      return Length::points(number(in));
  }
}

// An even flag byte gives four zero sides and reads nothing more. In the other case the braces fix
// the reading order from left to right, which a plain function call would not.
Rect<Length> sides(Bytes& in) {
  if (!in.flag())
    return {Length::points(0), Length::points(0), Length::points(0), Length::points(0)};
  return {length(in), length(in), length(in), length(in)};
}

template <class Keyword>
Alignment<Keyword> alignment(Bytes& in, std::uint8_t keywords) {
  return {in.pick<OverflowPosition>(3), in.pick<Keyword>(keywords)};
}

// Half of the remainders give two independent lengths, so a track's minimum may well exceed its
// maximum. Exhausted input gives a track of 0fr.
TrackSize track(Bytes& in) {
  switch (in.byte() % 6) {
    case 0:
      return TrackSize::fr(factor(in));
    case 1:
      return {Length::auto_(), Length::fit_content_points(number(in))};
    case 2:
      return {length(in), Length::fr(factor(in))};
    default:
      return {length(in), length(in)};
  }
}

std::vector<TrackSize> tracks(Bytes& in) {
  // Zero to four tracks; an empty list is a valid outcome.
  std::vector<TrackSize> out(in.byte() % 5);
  for (TrackSize& t : out)
    t = track(in);
  return out;
}

GridPlacement placement(Bytes& in) {
  // The step through int8_t makes high bytes negative: 255 becomes -1 and 128 becomes -128. Lines
  // and spans of zero or below are therefore tried as well. The number is read before the kind, so
  // a placement takes two bytes even when it stays at its default.
  auto n = static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()));
  switch (in.byte() % 3) {
    case 0:
      return {};
    case 1:
      return GridPlacement::line(n);
    default:
      return GridPlacement::span(n);
  }
}

// The order of the reads is the input format. Adding, removing or moving one shifts the meaning of
// the bytes after it, so saved inputs would then build other trees. Fields behind a flag keep
// their defaults when the flag is even.
FullStyle style(Bytes& in) {
  FullStyle s;
  s.display = in.pick<Display>(5);
  s.position = in.pick<Position>(3);
  s.box_sizing = in.pick<BoxSizing>(2);
  s.direction = in.pick<Direction>(2);
  s.overflow_x = in.pick<Overflow>(4);
  s.overflow_y = in.pick<Overflow>(4);
  s.scrollbar_width = in.flag() ? 15.0f : 0.0f;
  s.size = {length(in), length(in)};
  if (in.flag()) s.min_size = {length(in), length(in)};
  if (in.flag()) s.max_size = {length(in), length(in)};
  // The ratio can be zero or negative: a number of -20 gives -1.25.
  if (in.flag()) s.aspect_ratio = number(in) / 16.0f;
  s.margin = sides(in);
  s.padding = sides(in);
  s.border = sides(in);
  if (in.flag()) s.inset = sides(in);
  s.gap = {length(in), length(in)};
  s.flex_direction = in.pick<FlexDirection>(4);
  s.flex_wrap = in.pick<FlexWrap>(3);
  s.flex_grow = factor(in);
  s.flex_shrink = factor(in);
  s.flex_basis = length(in);
  s.align_items = alignment<ItemAlign>(in, 8);
  if (in.flag()) s.align_self = alignment<ItemAlign>(in, 8);
  s.justify_items = alignment<ItemAlign>(in, 8);
  if (in.flag()) s.justify_self = alignment<ItemAlign>(in, 8);
  s.align_content = alignment<ContentAlign>(in, 10);
  s.justify_content = alignment<ContentAlign>(in, 10);
  // Track lists are read for grids alone, so other boxes spend no input on them.
  if (s.display == Display::Grid) {
    s.grid_template_columns = tracks(in);
    s.grid_template_rows = tracks(in);
    s.grid_auto_columns = tracks(in);
    s.grid_auto_rows = tracks(in);
    s.grid_auto_flow = in.pick<GridAutoFlow>(4);
    if (in.flag()) {
      s.grid_template_columns_repeat =
          AutoRepeat{in.pick<AutoRepeatKind>(2), in.byte(), tracks(in)};
    }
  }
  // Read whatever the box's own display is, because placement matters to the parent, which may be
  // a grid.
  s.grid_row = {placement(in), placement(in)};
  s.grid_column = {placement(in), placement(in)};
  return s;
}

// Text of fixed-width glyphs that wraps at words.
class Text final : public Measure {
 public:
  // The word length is raised to at least 1 because measure() divides by it.
  Text(int glyphs, int word) : glyphs_(glyphs), word_(std::max(word, 1)) {}
  // A known width wins; min-content takes one word, a definite space is held between one word and
  // the full line, and anything else takes the full line. With 20 glyphs in words of 5, the full
  // line is 140 and a word 35; a space of 100 gives width 100, two words a line, two lines and a
  // height of 36.
  Size<float> measure(Size<std::optional<float>> known, Size<AvailableSpace> available) override {
    float full = static_cast<float>(glyphs_) * 7.0f;
    float word = static_cast<float>(std::min(word_, glyphs_)) * 7.0f;
    float width = full;
    if (known.width) {
      width = *known.width;
    } else if (available.width.kind == AvailableSpace::MinContent) {
      width = word;
    } else if (available.width.is_definite()) {
      width = std::min(full, std::max(available.width.value, word));
    }
    // At least one word counts per line, so a width below one word does not lead to a division by
    // zero.
    float per_line = word > 0 ? std::max(std::floor(width / word), 1.0f) : 1.0f;
    float words = std::ceil(static_cast<float>(glyphs_) / static_cast<float>(word_));
    return {width, known.height.value_or(std::ceil(words / per_line) * 18.0f)};
  }

 private:
  int glyphs_;
  int word_;
};

// The engine reaches the boxes through this class: it asks for styles and children, and calls
// layout_child to lay out a child. That goes through the cache to compute(), which picks an
// algorithm and hands it the same tree, so the recursion passes through here at each level.
class Tree final : public LayoutTree {
 public:
  struct Node {
    FullStyle style;
    std::vector<NodeId> children;
    int glyphs = 0;
    int word = 0;
    Layout layout;
    bool placed = false;
  };
  // A NodeId is an index into this vector. It must not grow during layout, since style() and
  // compute() hold references into it.
  std::vector<Node> nodes;

  [[nodiscard]] std::size_t child_count(NodeId node) const override {
    return nodes[node].children.size();
  }
  [[nodiscard]] NodeId child_at(NodeId node, std::size_t i) const override {
    return nodes[node].children[i];
  }
  [[nodiscard]] const BoxStyle& style(NodeId node) const override { return nodes[node].style; }
  [[nodiscard]] const FullStyle& grid_style(NodeId node) const override {
    return nodes[node].style;
  }
  [[nodiscard]] Line<GridPlacement> grid_row(NodeId node) const override {
    return nodes[node].style.grid_row;
  }
  [[nodiscard]] Line<GridPlacement> grid_column(NodeId node) const override {
    return nodes[node].style.grid_column;
  }
  [[nodiscard]] bool snap() const override { return false; }
  // Results are kept, as the real tree keeps them, so that deep trees
  // take no exponential time.
  std::optional<LayoutOutput> cache_get(NodeId node, const LayoutRequest& request) override {
    // Hidden requests bypass the map here and in cache_store; compute() answers them at once with
    // an empty output, so there is little to save.
    if (request.mode == RunMode::Hidden) return std::nullopt;
    auto it = outputs_.find(key(node, request));
    if (it == outputs_.end()) return std::nullopt;
    return it->second;
  }
  void cache_store(NodeId node, const LayoutRequest& request, const LayoutOutput& output) override {
    if (request.mode != RunMode::Hidden) outputs_[key(node, request)] = output;
  }
  void set_layout(NodeId node, const Layout& layout) override {
    // A later call replaces the earlier box, so the final check sees the last one stored.
    nodes[node].layout = layout;
    nodes[node].placed = true;
  }
  void set_grid_detail(NodeId, GridDetail) override {}

  LayoutOutput layout_child(NodeId node, const LayoutRequest& request) override {
    return cached_layout(*this, node, request, [&] { return compute(node, request); });
  }

 private:
  static void put(std::string& key, std::optional<float> v) {
    // The marker keeps an absent value apart from a present 0. The four bytes of the float follow
    // in both cases, so later fields stay at the same offset.
    key.push_back(v ? '1' : '0');
    put(key, v.value_or(0.0f));
  }
  static void put(std::string& key, float v) {
    char bytes[sizeof v];
    // Copying the bits lets NaN serve in a map key, as comparing floats would break the map's
    // ordering. 0.0 and -0.0 get separate keys, which costs at most a second computation.
    std::memcpy(bytes, &v, sizeof v);
    key.append(bytes, sizeof v);
  }
  static void put(std::string& key, AvailableSpace a) {
    key.push_back(static_cast<char>(a.kind));
    put(key, a.value);
  }
  // Each request field that can change the result must be in the key, or one request would get the
  // output of another. The node number is exact as a float, as there are at most 24 nodes.
  static std::string key(NodeId node, const LayoutRequest& r) {
    std::string k;
    put(k, static_cast<float>(node));
    put(k, r.known.width);
    put(k, r.known.height);
    put(k, r.parent.width);
    put(k, r.parent.height);
    put(k, r.available.width);
    put(k, r.available.height);
    for (bool b : {r.indefinite.width, r.indefinite.height, r.collapse_margins.start,
                   r.collapse_margins.end})
      k.push_back(b ? '1' : '0');
    k.push_back(static_cast<char>(r.axis));
    k.push_back(static_cast<char>(r.mode));
    return k;
  }

  LayoutOutput compute(NodeId node, const LayoutRequest& request) {
    const Node& n = nodes[node];
    if (n.style.display == Display::None || request.mode == RunMode::Hidden) return {};
    // A box without children is a leaf whatever its display, so an empty grid never reaches
    // layout_grid. Without glyphs it has no measure function.
    if (n.children.empty()) {
      Text text(n.glyphs, n.word);
      return layout_leaf(n.style, request, n.glyphs > 0 ? &text : nullptr);
    }
    LayoutOutput out;
    switch (n.style.display) {
      case Display::Block:
        out = layout_block(*this, node, request);
        break;
      case Display::FlowRoot: {
        // Works on a copy with margin collapsing switched off at both ends, so the caller's
        // request stays unchanged.
        LayoutRequest own = request;
        own.collapse_margins = {false, false};
        out = layout_block(*this, node, own);
        break;
      }
      case Display::Grid:
        out = layout_grid(*this, node, request);
        break;
      default:
        out = layout_flex(*this, node, request);
        break;
    }
    // Requests in other modes return the algorithm's output as it is.
    if (request.mode == RunMode::Full) finish_container(*this, n.style, out, request.parent.width);
    return out;
  }

  std::map<std::string, LayoutOutput> outputs_;
};

// A definite space may be negative, since number() can give -1 or -20.
AvailableSpace space(Bytes& in) {
  switch (in.byte() % 3) {
    case 0:
      return AvailableSpace::min_content();
    case 1:
      return AvailableSpace::max_content();
    default:
      return AvailableSpace::definite(number(in));
  }
}

// Locations may be negative, sizes may not. NaN and infinity both fail isfinite.
bool finite_box(const Layout& l) {
  return std::isfinite(l.location.x) && std::isfinite(l.location.y) &&
         std::isfinite(l.size.width) && std::isfinite(l.size.height) && l.size.width >= 0 &&
         l.size.height >= 0;
}

}  // namespace

// Builds a tree of 1 to 24 boxes, lays it out once from the root and aborts if the root's output
// or a placed box breaks the size rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  Tree tree;
  // Node 0 is the root; every later node hangs under an earlier one.
  const std::size_t count = 1 + in.byte() % 24;
  // Stops early when the input runs out, but the root is built even from empty input, as
  // layout_root needs node 0.
  for (std::size_t i = 0; i < count && (i == 0 || !in.empty()); ++i) {
    Tree::Node node;
    node.style = style(in);
    node.glyphs = in.byte() % 40;
    node.word = 1 + in.byte() % 8;
    // The parent is drawn from the nodes already stored: for i = 3 it is 0, 1 or 2. Each later
    // node thus has one parent with a smaller number, and no cycle can form.
    if (i > 0) tree.nodes[in.byte() % i].children.push_back(static_cast<NodeId>(i));
    tree.nodes.push_back(std::move(node));
  }
  Size<AvailableSpace> available{space(in), space(in)};
  LayoutOutput out = layout_root(tree, 0, available);
  bool ok = std::isfinite(out.size.width) && std::isfinite(out.size.height) &&
            out.size.width >= 0 && out.size.height >= 0;
  // Boxes the engine never placed, such as those it may skip under a hidden parent, still hold
  // their default layout and are left out.
  for (const Tree::Node& n : tree.nodes)
    ok = ok && (!n.placed || finite_box(n.layout));
  // The abort turns a broken rule into a crash, which is how the fuzzer notices it and keeps the
  // input.
  if (!ok) std::abort();
  return 0;
}
