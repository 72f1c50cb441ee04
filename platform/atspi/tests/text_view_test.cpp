/*
 * Builds small trees by hand, applies them to a fresh TreeCopy and checks the text that text_view
 * reads from it. The text comes from one of three sources: text runs, the field's plain value, or
 * that value with line pieces that add boxes. Offsets in a view count code points, while
 * selections in the tree count run entries or UTF-8 bytes, so many checks convert between them.
 * The last two tests apply a second update and look at the text events it returns. Tests reach
 * into the builders' node lists by position, so the order there matters.
 */
#include "platform/atspi/text_view.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/atspi/tree_copy.h"

namespace atspi {
namespace {

constexpr std::uint64_t kField = 65536;
constexpr std::uint64_t kRun1 = kField + 1;
constexpr std::uint64_t kRun2 = kField + 2;

// Makes a run whose entries are each 10 wide, entry i starting at 10 * i. The lengths are the
// UTF-8 bytes of each entry, and the caller's bounds should be 10 wide per entry: four entries
// span 10 to 50.
Node text_run(std::string value, std::vector<std::uint8_t> lengths, Rect bounds,
              TextDirection direction = TextDirection::LeftToRight) {
  Node n;
  n.role = Role::TextRun;
  n.value = std::move(value);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    n.char_positions.push_back(10.0f * static_cast<float>(i));
    n.char_widths.push_back(10.0f);
  }
  // Moved only after the loop, which still needs its size.
  n.char_lengths = std::move(lengths);
  n.bounds = bounds;
  n.text_direction = direction;
  return n;
}

// A window at scale 2 holding a field whose text «aé😀b» (1 + 2 + 4 + 1
// bytes) is one run, and a right-to-left run «אב» after it on its line.
TreeUpdate field_tree(std::optional<TextSelection> selection = std::nullopt) {
  Node window;
  window.role = Role::Window;
  window.children = {kField};
  window.transform = Affine::scale(2);
  window.bounds = Rect{0, 0, 400, 300};
  Node field;
  field.role = Role::TextInput;
  field.children = {kRun1, kRun2};
  field.value = "aé😀bאב";
  field.bounds = Rect{10, 10, 200, 30};
  field.text_selection = selection;
  Node ltr = text_run("aé😀b", {1, 2, 4, 1}, Rect{10, 10, 50, 30});
  // An index into the entries, not a byte offset: entry 3 is the «b».
  ltr.word_starts = {3};
  Node rtl = text_run("אב", {2, 2}, Rect{50, 10, 70, 30}, TextDirection::RightToLeft);
  // Ties the second run to the first one's line; the line check on code point 5 rests on it.
  rtl.previous_on_line = kRun1;
  TreeUpdate u;
  // Tests use this order: index 1 is the field, and cutting the list to two drops the runs.
  u.nodes = {{1, window}, {kField, field}, {kRun1, ltr}, {kRun2, rtl}};
  u.tree = TreeInfo{.root = 1, .toolkit_name = "Tarn", .toolkit_version = "0.0.1"};
  return u;
}

TEST(TextView, CodePointsOfEveryEntryGetTheEntrysBoxInWindowPixels) {
  TreeCopy copy;
  (void)copy.apply(field_tree());
  const TextView view = text_view(copy, kField);
  ASSERT_TRUE(view.from_runs);
  // Four entries of the first run and two of the second, although the text takes 12 bytes.
  EXPECT_EQ(view.count(), 6);
  EXPECT_EQ(view.slice(1, 3), "é😀");
  EXPECT_EQ(view.slice(4, 6), "אב");
  // The emoji is entry 2 at 20 along the run, doubled by the window.
  EXPECT_EQ(view.boxes[2], (Rect{60, 20, 80, 60}));
  // Right-to-left entries count from the run's right edge: the first at
  // 70 − 0 − 10.
  EXPECT_EQ(view.boxes[4], (Rect{120, 20, 140, 60}));
  // One entry further left: 70 − 10 − 10 = 50, doubled to 100. Code point 5 therefore lies to the
  // left of code point 4.
  EXPECT_EQ(view.boxes[5], (Rect{100, 20, 120, 60}));
  // Both runs lie on one line.
  EXPECT_EQ(view.line_of[5], 0u);
  EXPECT_TRUE(view.word_start[3]);
}

TEST(TextView, ClientOffsetsAreClampedAndNeverCutACharacter) {
  TreeCopy copy;
  (void)copy.apply(field_tree());
  const TextView view = text_view(copy, kField);
  struct Case {
    std::int32_t offset;
    std::int32_t clamped;
  };
  // With six code points, -1 stands for the end, -7 gives 0 and 99 is cut to 6; an offset in range
  // stays as it is.
  for (const Case& c : {Case{-1, 6}, Case{-7, 0}, Case{99, 6}, Case{3, 3}}) {
    EXPECT_EQ(clamp_offset(view, c.offset), c.clamped) << c.offset;
  }
  // A range whose end comes before its start is empty, not swapped.
  EXPECT_EQ(view.slice(3, 1), "");
  EXPECT_EQ(view.slice(2, 3), "😀");
  EXPECT_EQ(text_unit_at(view, 99, TextGranularity::Char).start, 6);
}

TEST(TextView, SelectionsMapBetweenRunEntriesAndCodePoints) {
  TreeCopy copy;
  (void)copy.apply(field_tree(TextSelection{{kRun1, 1}, {kRun2, 1}}));
  const TextView view = text_view(copy, kField);
  EXPECT_EQ(view.anchor, 1);
  // Entry 1 of the second run comes after the four entries of the first: 4 + 1.
  EXPECT_EQ(view.caret, 5);
  struct Case {
    std::int32_t offset;
    TextPosition at;
  };
  // Offset 4 is both the end of the first run and the start of the second, and the start is
  // expected. Offset 6 has no run after it, so it stays at the end of the last one.
  for (const Case& c :
       {Case{0, {kRun1, 0}}, Case{3, {kRun1, 3}}, Case{4, {kRun2, 0}}, Case{6, {kRun2, 2}}}) {
    EXPECT_EQ(text_position_of(copy, kField, view, c.offset), c.at) << c.offset;
  }
}

TEST(TextView, AFieldWithoutRunsCountsItsValueAndSelectsByBytes) {
  TreeCopy copy;
  TreeUpdate u = field_tree();
  u.nodes[1].second.children.clear();
  // Without runs the selection sits on the field itself and counts bytes: «a» and «é» take 3, so
  // byte 3 is code point 2, and the emoji's 4 more make byte 7 code point 3.
  u.nodes[1].second.text_selection = TextSelection{{kField, 3}, {kField, 7}};
  // Drops the runs, which no node lists any more.
  u.nodes.resize(2);
  (void)copy.apply(u);
  const TextView view = text_view(copy, kField);
  EXPECT_FALSE(view.from_runs);
  EXPECT_EQ(view.count(), 6);
  EXPECT_EQ(view.anchor, 2);
  EXPECT_EQ(view.caret, 3);
  EXPECT_FALSE(view.boxes[0]);
  EXPECT_EQ(text_position_of(copy, kField, view, 3), (TextPosition{kField, 7}));
}

TEST(TextView, UnitsByWordLineAndSentence) {
  TreeCopy copy;
  TreeUpdate u = field_tree();
  u.nodes[1].second.children.clear();
  u.nodes[1].second.value = "One two. Three\nfour";
  u.nodes.resize(2);
  (void)copy.apply(u);
  const TextView view = text_view(copy, kField);
  struct Case {
    TextGranularity granularity;
    std::int32_t offset;
    std::string text;
  };
  // Each unit keeps what trails it: the word at 5 covers 4 to 9 with its full stop and space, and
  // the paragraph keeps its newline. The line at 16 is the last one and ends with the text.
  for (const Case& c :
       {Case{TextGranularity::Word, 5, "two. "}, Case{TextGranularity::Sentence, 2, "One two. "},
        Case{TextGranularity::Line, 16, "four"},
        Case{TextGranularity::Paragraph, 3, "One two. Three\n"}}) {
    const TextSpan span = text_unit_at(view, c.offset, c.granularity);
    EXPECT_EQ(view.slice(span.start, span.end), c.text) << static_cast<int>(c.granularity);
  }
}

// A long field «ab\ncé\nxyz» whose line container holds pieces for its
// second and third lines only, the field's selection on its own node in
// bytes.
TreeUpdate long_field_tree() {
  constexpr std::uint64_t kLines = kField + 0x7FFF;
  Node window;
  window.role = Role::Window;
  window.children = {kField};
  window.transform = Affine::scale(2);
  Node field;
  field.role = Role::MultilineTextInput;
  field.children = {kLines};
  field.value = "ab\ncé\nxyz";
  // Bytes 4 to 6 are exactly the «é»: "ab\n" fills 0 to 2 and «c» is byte 3.
  field.text_selection = TextSelection{{kField, 4}, {kField, 6}};
  Node lines;
  lines.role = Role::GenericContainer;
  lines.class_name =
      "\x1f"
      "tarn-lines";
  lines.children = {kRun1, kRun2};
  Node second = text_run("", {1, 2, 1}, Rect{10, 30, 40, 50}, TextDirection::RightToLeft);
  // A piece holds no text of its own. Clearing the value and changing the role keep it from being
  // taken for a text run.
  second.value.reset();
  second.role = Role::GenericContainer;
  second.class_name =
      "\x1f"
      "tarn-line";
  // The piece's byte range in the field's value, end excluded: 7 − 3 = 4 bytes, the sum of its
  // lengths 1 + 2 + 1 for «c», «é» and the newline.
  second.author_id = "3:7";
  Node third = text_run("", {1, 1, 1}, Rect{10, 50, 40, 70});
  third.value.reset();
  third.role = Role::GenericContainer;
  third.class_name =
      "\x1f"
      "tarn-line";
  third.author_id = "7:10";
  TreeUpdate u;
  u.nodes = {{1, window}, {kField, field}, {kLines, lines}, {kRun1, second}, {kRun2, third}};
  u.tree = TreeInfo{.root = 1, .toolkit_name = "Tarn", .toolkit_version = "0.0.1"};
  return u;
}

TEST(TextView, ALongFieldReadsItsValueWithBoxesOnlyForItsPieces) {
  TreeCopy copy;
  (void)copy.apply(long_field_tree());
  const TextView view = text_view(copy, kField);
  EXPECT_FALSE(view.from_runs);
  EXPECT_TRUE(view.from_pieces);
  EXPECT_EQ(view.count(), 9);
  // The first line has no piece: no boxes.
  EXPECT_FALSE(view.boxes[0]);
  EXPECT_FALSE(view.boxes[2]);
  // «c» at 0 from the piece's left edge, whatever its direction; «é» at
  // 10; all doubled by the window.
  EXPECT_EQ(view.boxes[3], (Rect{20, 60, 40, 100}));
  EXPECT_EQ(view.boxes[4], (Rect{40, 60, 60, 100}));
  // The «z» is entry 2 of the third line: (10 + 20) * 2 = 60.
  EXPECT_EQ(view.boxes[8], (Rect{60, 100, 80, 140}));
  // Bytes 4 and 6 of the field are code points 4 and 5.
  EXPECT_EQ(view.anchor, 4);
  EXPECT_EQ(view.caret, 5);
  EXPECT_EQ(text_position_of(copy, kField, view, 5), (TextPosition{kField, 6}));
  const TextSpan line = text_unit_at(view, 4, TextGranularity::Line);
  // The second line covers code points 3 to 5, its newline included.
  EXPECT_EQ(line.start, 3);
  EXPECT_EQ(line.end, 6);
  // Folded away: neither the container nor its pieces are objects.
  EXPECT_TRUE(is_folded(*copy.find(kField + 0x7FFF)));
  EXPECT_TRUE(is_folded(*copy.find(kRun1)));
}

TEST(TextView, PiecesWithBrokenAuthorIdsGiveNoBoxes) {
  // In turn: empty, no colon, not a number, end before start, end past the 10 bytes, a start
  // inside the two bytes of «é», and a number too big for 64 bits.
  for (const char* id : {"", "7", "x:9", "9:7", "3:99", "5:7", "99999999999999999999:1"}) {
    SCOPED_TRACE(id);
    TreeUpdate u = long_field_tree();
    for (auto& [node_id, node] : u.nodes) {
      if (node_id == kRun1) node.author_id = id;
    }
    TreeCopy copy;
    (void)copy.apply(std::move(u));
    const TextView view = text_view(copy, kField);
    EXPECT_FALSE(view.boxes[3]);
    // One bad piece costs only its own line's boxes; the third line keeps them.
    EXPECT_TRUE(view.boxes[8]);
  }
}

TEST(TreeCopy, TextChangesRaiseTheCommonPrefixAndSuffixAndFoldTheirRuns) {
  TreeCopy copy;
  (void)copy.apply(field_tree(TextSelection{{kRun1, 4}, {kRun1, 4}}));
  TreeUpdate next = field_tree(TextSelection{{kRun1, 5}, {kRun1, 5}});
  next.tree.reset();
  // Removes the window, which moves the field to index 0 and the first run to index 1, the one
  // replaced below.
  next.nodes.erase(next.nodes.begin());
  // The field's value stays the old text, so the insertion can be found only by reading the runs.
  next.nodes[1].second = text_run("aé😀xb", {1, 2, 4, 1, 1}, Rect{10, 10, 60, 30});
  const auto events = copy.apply(next);
  const auto inserted = std::find_if(events.begin(), events.end(), [](const TreeEvent& e) {
    return e.kind == EventKind::TextInserted;
  });
  ASSERT_NE(inserted, events.end());
  EXPECT_EQ(inserted->node, kField);
  // Old and new share «aé😀» in front, three code points, and «bאב» behind, which leaves the «x».
  EXPECT_EQ(inserted->index, 3);
  EXPECT_EQ(inserted->length, 1);
  EXPECT_EQ(inserted->text, "x");
  const auto caret = std::find_if(events.begin(), events.end(), [](const TreeEvent& e) {
    return e.kind == EventKind::TextCaretMoved;
  });
  ASSERT_NE(caret, events.end());
  EXPECT_EQ(caret->index, 5);
  // Clients never hear of the runs themselves.
  EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                           [](const TreeEvent& e) { return e.node == kRun1 || e.child == kRun1; }));
}

TEST(TreeCopy, ADeletionAcrossRepeatedLettersNamesWhatWent) {
  TreeCopy copy;
  TreeUpdate u = field_tree();
  u.nodes[1].second.children.clear();
  u.nodes[1].second.value = "aaab";
  u.nodes.resize(2);
  (void)copy.apply(u);
  u.tree.reset();
  u.nodes[1].second.value = "aab";
  const auto events = copy.apply(u);
  const auto deleted = std::find_if(events.begin(), events.end(), [](const TreeEvent& e) {
    return e.kind == EventKind::TextDeleted;
  });
  ASSERT_NE(deleted, events.end());
  // The shared prefix «aa» is taken first, and the suffix may not overlap it, so only «b» is left
  // for it. Of three equal letters the last is named as deleted.
  EXPECT_EQ(deleted->index, 2);
  EXPECT_EQ(deleted->text, "a");
}

}  // namespace
}  // namespace atspi
