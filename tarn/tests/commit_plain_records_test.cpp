#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn-layout/store.h"
#include "tarn/el/el.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/commit/flatten.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/plain_records.h"
#include "tarn/runtime/tree/pointer_styling.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn::commit {
namespace {

struct FarPlainCommits {
  CommitState state;
  LayoutStore store;
  std::vector<RetainedNode> nodes;

  void commit(const El& root) {
    store.begin_frame();
    FlattenCx cx(state, nodes);
    std::vector<RetainedNode> list;
    flatten(root, std::nullopt, 0, Inherited{}, store, list, 1.0f, cx);
    if (store.seen != store.expected) store.sweep_unclaimed();
    nodes = std::move(list);
  }

  // Commits the elements of a table of cases as the root's children, in
  // order; node i + 1 is case i's.
  template <class Case>
  void commit_cases(const std::vector<Case>& table) {
    El root;
    for (const Case& c : table)
      root = std::move(root).child(c.element);
    commit(root);
    ASSERT_EQ(nodes.size(), table.size() + 1);
  }
};

struct FarPlainCase {
  const char* what;
  El element;
  bool far_plain;
  bool keep_plain;
};

// One child of each kind: whether its visit out of view writes more than
// its placement, and whether its paint is more than its box.
std::vector<FarPlainCase> far_plain_cases() {
  std::vector<FarPlainCase> out;
  out.push_back({"a bare box", El{}, true, true});
  out.push_back({"a text", el::text("label"), true, true});
  out.push_back({"a background", El{}.background(Color{0.2f, 0.3f, 0.4f, 1.0f}), true, true});
  out.push_back({"a clip", El{}.clip(), false, true});
  out.push_back({"rounded clip corners", El{}.clip_corners(1, 2, 3, 4), false, true});
  out.push_back({"a soft clip", El{}.soft_clip({1, 1, 1, 1}, {2, 2, 2, 2}), false, true});
  out.push_back({"a cutout", El{}.cutout_circle(5, 5, 2, 4), false, true});
  out.push_back({"an opacity group", El{}.opacity_group(), false, true});
  out.push_back({"a cache layer", El{}.cache_layer(), false, true});
  out.push_back({"a z index", El{}.z_index(2), false, true});
  out.push_back({"a shade when stuck", El{}.shaded_when_stuck(8), false, true});
  out.push_back({"a backdrop blur", El{}.backdrop_blur(4), false, false});
  out.push_back(
      {"a shadow", El{}.shadow(Shadow{.blur = 3.0f, .color = Color{0, 0, 0, 1}}), false, true});
  out.push_back({"a transition pair", El{}.transitions(0.2f, 0.0f, 0.3f, 0.0f), false, true});
  out.push_back({"a shape", El{}.shape(Shape{}), false, false});
  out.push_back({"a text grid", El{}.text_grid(TextGrid{}), false, true});
  out.push_back({"a scroll container", El{}.scroll_vertical(), true, false});
  out.push_back({"half opacity", El{}.opacity(0.5f), true, false});
  out.push_back({"a border", El{}.border(1, Color{0, 0, 0, 1}), true, false});
  out.push_back({"drawn on top", El{}.on_top(), false, true});
  out.push_back({"a text-input target", El{}.text_input_target(1), false, false});
  return out;
}

// The bytes the flatten writes answer what the records of each node
// answer, and are written again when a later commit changes them.
TEST(CommitPlainRecords, BytesAnswerTheNodesRecords) {
  const std::vector<FarPlainCase> table = far_plain_cases();
  FarPlainCommits f;
  ASSERT_NO_FATAL_FAILURE(f.commit_cases(table));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const RetainedNode& node = f.nodes[i + 1];
    EXPECT_EQ(node.far_plain, table[i].far_plain) << table[i].what;
    EXPECT_EQ(node.keep_plain, table[i].keep_plain) << table[i].what;
    EXPECT_EQ(node.far_plain, far_plain_of(node)) << table[i].what;
    EXPECT_EQ(node.keep_plain != 0, is_plain_node(node)) << table[i].what;
  }

  // The same view again, each child's kind swapped with a plain box's.
  El swapped;
  for (const FarPlainCase& c : table)
    swapped = std::move(swapped).child(c.far_plain ? El{}.on_top() : El{});
  f.commit(swapped);
  ASSERT_EQ(f.nodes.size(), table.size() + 1);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(f.nodes[i + 1].far_plain, !table[i].far_plain) << table[i].what;
    EXPECT_EQ(f.nodes[i + 1].keep_plain, 1) << table[i].what;
  }
}

struct GlyphLineCase {
  const char* what;
  El element;
  std::optional<float> line_height;  // points
};

El with_text(El e, void (*change)(TextSpec&)) {
  change(e.text_mut());
  return e;
}

// One node of each kind the content test tells apart: a text whose records
// draw its glyphs alone, at each rule of its line height, and those that
// draw more or are no text.
std::vector<GlyphLineCase> glyph_line_cases() {
  TextLink link;
  link.target = "a";
  link.end = 3;
  std::vector<GlyphLineCase> out;
  out.push_back({"a bare box", El{}, std::nullopt});
  out.push_back({"a text", el::text("label"), 13.0f * 1.5f});
  out.push_back({"a text at its font's height",
                 with_text(el::text("label"), [](TextSpec& s) { s.line_height = 0.0f; }),
                 13.0f * 1.25f});
  out.push_back({"lines closer than the font's size",
                 with_text(el::text("label"), [](TextSpec& s) { s.line_height = 0.5f; }), 13.0f});
  out.push_back({"a selectable text", el::text("label").selectable(), std::nullopt});
  out.push_back({"a link", el::text("label").text_link(link), std::nullopt});
  out.push_back({"an underlined run",
                 with_text(el::text("label"),
                           [](TextSpec& s) {
                             TextSpan run;
                             run.underline = SpanUnderline{};
                             run.end = 3;
                             s.runs.push_back(run);
                           }),
                 std::nullopt});
  out.push_back({"a background behind a run",
                 with_text(el::text("label"),
                           [](TextSpec& s) {
                             TextSpan run;
                             run.background = SpanBackground{};
                             run.end = 3;
                             s.runs.push_back(run);
                           }),
                 std::nullopt});
  return out;
}

// The line height the flatten writes is the one the text's records give,
// on exactly the texts whose records draw their glyphs alone.
TEST(CommitPlainRecords, GlyphLineHeightAnswersTheTextsRecords) {
  const std::vector<GlyphLineCase> table = glyph_line_cases();
  FarPlainCommits f;
  ASSERT_NO_FATAL_FAILURE(f.commit_cases(table));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const RetainedNode& node = f.nodes[i + 1];
    EXPECT_EQ(node.glyph_line_height, table[i].line_height) << table[i].what;
    EXPECT_EQ(node.glyph_line_height, glyph_line_height_of(node)) << table[i].what;
    if (!node.text) continue;
    EXPECT_EQ(node.glyph_line_height.has_value(), text_draws_glyphs_alone(**node.text))
        << table[i].what;
    if (node.glyph_line_height) {
      EXPECT_EQ(*node.glyph_line_height, text_line_height(**node.text)) << table[i].what;
    }
  }
}

// A node of one kind, and whether the byte under test calls it plain.
struct ByteCase {
  const char* what;
  El element;
  bool plain;
};

// The byte the flatten writes says whether anything of the node is drawn
// at its hover and press presences, as its records do.
TEST(CommitPlainRecords, PresenceByteAnswersTheNodesRecords) {
  const Color c{0.2f, 0.3f, 0.4f, 1.0f};
  std::vector<ByteCase> table;
  table.push_back({"a bare box", El{}, true});
  table.push_back({"a background", El{}.background(c), true});
  table.push_back({"a clear hover fill", El{}.hover_fill(Color{0, 0, 0, 0}), true});
  table.push_back({"a hover fill", El{}.hover_fill(c), false});
  table.push_back({"a press fill", El{}.press_fill(c), false});
  table.push_back({"a press wash", El{}.press_wash(c), false});
  FarPlainCommits f;
  ASSERT_NO_FATAL_FAILURE(f.commit_cases(table));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const RetainedNode& node = f.nodes[i + 1];
    EXPECT_EQ(node.presence_plain != 0, table[i].plain) << table[i].what;
    EXPECT_EQ(node.presence_plain != 0, !draws_at_presences(node)) << table[i].what;
  }
}

struct SummaryByteCase {
  const char* what;
  El element;
  bool pointer_plain;
  bool bare_text;
};

// The bytes the tree summary asks in place of the records: whether the
// hover styling looks at the node, and whether its text is bare of extras
// and secrecy. A summary gathered from the records alone, the bytes taken
// away, holds the same lists and features.
TEST(CommitPlainRecords, SummaryBytesAnswerTheNodesRecords) {
  const Color c{0.2f, 0.3f, 0.4f, 1.0f};
  TextLink link;
  link.target = "a";
  link.end = 3;
  std::vector<SummaryByteCase> table;
  table.push_back({"a bare box", El{}, true, false});
  table.push_back({"a background", El{}.background(c), true, false});
  table.push_back({"a clear hover fill", El{}.hover_fill(Color{0, 0, 0, 0}), true, false});
  table.push_back({"a hover fill", El{}.hover_fill(c), false, false});
  table.push_back({"a press fill", El{}.press_fill(c), false, false});
  table.push_back({"a press value", El{}.press_value(0.9f), false, false});
  table.push_back({"a hover group's name", El{}.hover_group("g", true), false, false});
  table.push_back({"a text", el::text("label"), true, true});
  table.push_back({"a text with a hover fill", el::text("label").hover_fill(c), false, true});
  table.push_back({"a link", el::text("label").text_link(link), true, false});
  table.push_back(
      {"a text revealing its words", el::text("label").reveal_words(0.2f), true, false});
  table.push_back({"a secure text", with_text(el::text("label"), [](TextSpec& s) { s.secure = 1; }),
                   true, false});
  FarPlainCommits f;
  ASSERT_NO_FATAL_FAILURE(f.commit_cases(table));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const RetainedNode& node = f.nodes[i + 1];
    EXPECT_EQ(node.pointer_plain != 0, table[i].pointer_plain) << table[i].what;
    EXPECT_EQ(node.pointer_plain != 0, !takes_pointer_styling(node)) << table[i].what;
    EXPECT_EQ(node.bare_text != 0, table[i].bare_text) << table[i].what;
    EXPECT_EQ(node.bare_text != 0, holds_bare_text(node)) << table[i].what;
  }

  RetainedTree tree;
  tree.nodes = f.nodes;
  const TreeSummary with_bytes = summarize_tree(tree);
  for (RetainedNode& node : tree.nodes) {
    node.pointer_plain = 0;
    node.bare_text = 0;
  }
  TreeSummary from_records = summarize_tree(tree);
  from_records.stamp = with_bytes.stamp;
  EXPECT_EQ(with_bytes, from_records);
  EXPECT_FALSE(with_bytes.pointer_styled.empty());
}

// The byte the flatten writes says whether the node's records ask its
// placement for a step of their own, as its records do; a transform
// origin or an opacity alone asks for none.
TEST(CommitPlainRecords, PlacementByteAnswersTheNodesRecords) {
  const Color c{0.2f, 0.3f, 0.4f, 1.0f};
  std::vector<ByteCase> table;
  table.push_back({"a bare box", El{}, true});
  table.push_back({"a text", el::text("label"), true});
  table.push_back({"a background", El{}.background(c), true});
  table.push_back({"half opacity", El{}.opacity(0.5f), true});
  table.push_back({"a transform origin", El{}.transform_origin(0.5f, 0.5f), true});
  table.push_back({"a hover fill", El{}.hover_fill(c), true});
  table.push_back({"an opacity pair", El{}.state_opacity(0.4f, 1.0f), false});
  table.push_back({"a press wash", El{}.press_wash(c), false});
  table.push_back({"a hover group", El{}.hover_group("cards"), false});
  table.push_back({"a shade when stuck", El{}.shaded_when_stuck(8), false});
  table.push_back({"a shadow", El{}.shadow(Shadow{.blur = 3.0f, .color = c}), false});
  table.push_back({"a stick", El{}.sticky(StickySpec{.inset = 4.0f}), false});
  table.push_back({"an anchor", El{}.anchor_to(AnchorSpec{.key = "a"}), false});
  FarPlainCommits f;
  ASSERT_NO_FATAL_FAILURE(f.commit_cases(table));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const RetainedNode& node = f.nodes[i + 1];
    EXPECT_EQ(node.placed_plain != 0, table[i].plain) << table[i].what;
    EXPECT_EQ(node.placed_plain != 0, placed_plain_of(node)) << table[i].what;
  }
}

}  // namespace
}  // namespace tarn::commit
