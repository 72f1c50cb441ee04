/*
 * Tests how selected pieces of several texts join into one copied string, using hand-made nodes
 * with fixed rectangles, so no layout or fonts are involved. copy_nodes turns each CopyNode into a
 * RetainedNode at the same index, and the pieces refer to nodes by that index. Separate tests
 * cover the cut at a byte limit and the check for elements lying side by side.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// One text element of the copy fixtures: its text, where it lies, and its
// copy extras.
struct CopyNode {
  CopyNode(std::string text, std::array<float, 4> rect, std::string prefix = {},
           std::uint8_t before = 0, std::uint8_t after = 0, std::vector<ByteSpan> excluded = {})
      : text(std::move(text)),
        rect(rect),
        prefix(std::move(prefix)),
        before(before),
        after(after),
        excluded(std::move(excluded)) {}

  std::string text;
  std::array<float, 4> rect{};
  std::string prefix;
  std::uint8_t before = 0;
  std::uint8_t after = 0;
  std::vector<ByteSpan> excluded;
};

std::vector<RetainedNode> copy_nodes(const std::vector<CopyNode>& specs) {
  std::vector<RetainedNode> nodes(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    TextSpec spec;
    spec.text = specs[i].text;
    spec.selectable = 1;
    TextExtras x;
    x.copy_prefix = specs[i].prefix;
    x.newlines_before = specs[i].before;
    x.newlines_after = specs[i].after;
    x.copy_excluded = specs[i].excluded;
    spec.extras = base::Rc<TextExtras>::make(std::move(x));
    nodes[i].text = base::Rc<TextSpec>::make(std::move(spec));
    nodes[i].laid_rect = specs[i].rect;
  }
  return nodes;
}

// Edges are left, top, right, bottom. kLine1Right starts 20 past the right edge of kLine1, and
// kLine2 begins at y 20, exactly where kLine1 ends, so those two touch without sharing a line.
constexpr std::array<float, 4> kLine1{0, 0, 100, 20};
constexpr std::array<float, 4> kLine1Right{120, 0, 220, 20};
constexpr std::array<float, 4> kLine2{0, 20, 100, 40};
constexpr std::array<float, 4> kLine3{0, 40, 100, 60};

TEST(CopyJoin, PiecesJoinAsAReaderExpects) {
  struct Case {
    const char* name;
    std::vector<CopyNode> nodes;
    std::vector<SelectionPiece> pieces;
    std::string text;
  };
  // A piece is a node index and a byte range with an exclusive end: {0, 1, 3} of "one" gives "ne".
  // Newlines asked for after one text and before the next are not added up: 2 and 1 give two, and
  // newlines the text already ends in count towards them. In these cases a prefix appears only
  // when several pieces are selected and its own piece starts at the first copyable byte.
  const Case cases[] = {
      {"two cells of a row: one tab",
       {{"left", kLine1}, {"right", kLine1Right}},
       {{0, 0, 4}, {1, 0, 5}},
       "left\tright"},
      {"two paragraphs: a line break",
       {{"one", kLine1}, {"two", kLine2}},
       {{0, 1, 3}, {1, 0, 2}},
       "ne\ntw"},
      {"spacing asking for two newlines after",
       {{"one", kLine1, "", 0, 2}, {"two", kLine2, "", 0, 1}},
       {{0, 0, 3}, {1, 0, 3}},
       "one\n\ntwo"},
      {"a text already ending in two newlines",
       {{"one\n\n", kLine1, "", 0, 2}, {"two", kLine2}},
       {{0, 0, 5}, {1, 0, 3}},
       "one\n\ntwo"},
      {"part of one bulleted item: no bullet", {{"item", kLine1, "- "}}, {{0, 0, 4}}, "item"},
      {"two bulleted items keep their bullets",
       {{"first", kLine1, "- "}, {"second", kLine2, "- "}},
       {{0, 0, 5}, {1, 0, 6}},
       "- first\n- second"},
      {"a piece after the first copyable byte gets no bullet",
       {{"first", kLine1, "- "}, {"second", kLine2, "- "}},
       {{0, 2, 5}, {1, 0, 6}},
       "rst\n- second"},
      {"copy-excluded bytes are left out",
       {{"a [x] b", kLine1, "", 0, 0, {{2, 5}}}},
       {{0, 0, 7}},
       "a  b"},
      {"three lines",
       {{"a", kLine1}, {"b", kLine2}, {"c", kLine3}},
       {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
       "a\nb\nc"},
  };
  for (const Case& c : cases) {
    const std::vector<RetainedNode> nodes = copy_nodes(c.nodes);
    EXPECT_EQ(copy_join_pieces(nodes, c.pieces), c.text) << c.name;
  }
}

TEST(CopyJoin, ALimitCutsOnACharacterBoundary) {
  const std::vector<RetainedNode> nodes = copy_nodes({{"h\xc3\xa9llo", kLine1}});
  CopyJoin join;
  // The accented letter takes bytes 1 and 2, so a limit of 2 bytes falls inside it and only "h" is
  // kept.
  EXPECT_TRUE(selection_text_join(join, **nodes[0].text, 0, 6, "h\xc3\xa9llo", false, 2));
  EXPECT_EQ(join.text, "h");
}

TEST(CopyJoin, SideBySideNeedsAStartAboveTheBottomAndNoOverlap) {
  const std::vector<RetainedNode> nodes =
      copy_nodes({{"a", kLine1}, {"b", kLine1Right}, {"c", kLine2}, {"d", {50, 0, 150, 20}}});
  // b starts at x 120, past a's right edge at 100, and its top 0 is above a's bottom 20. c fails
  // because its top equals that bottom, d because it shares x 50 to 100 with a.
  EXPECT_TRUE(elements_side_by_side(nodes, 0, 1));
  EXPECT_FALSE(elements_side_by_side(nodes, 0, 2)) << "the next line";
  EXPECT_FALSE(elements_side_by_side(nodes, 0, 3)) << "overlapping across";
}

}  // namespace
}  // namespace tarn
