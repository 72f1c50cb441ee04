/*
 * Runs the runtime's small text and event helpers on literal inputs and compares what comes back,
 * mostly through tables of cases. The tests share no state, so a failing row points at one
 * function. The label and composition tests differ in that they carry one object through several
 * calls, so the order of those calls is part of the test.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "tarn/runtime/a11y/a11y_texts.h"
#include "tarn/runtime/input/first_error_line.h"
#include "tarn/runtime/interaction/ime.h"
#include "tarn/runtime/tree/key_index.h"

namespace tarn {
namespace {

TEST(A11yLabel, PiecesAreTrimmedAndSpaced) {
  std::string label;
  a11y_label_append(label, "  hello \t");
  EXPECT_EQ(label, "hello");
  a11y_label_append(label, "world\u3000");
  EXPECT_EQ(label, "hello world");
  a11y_label_append(label, " \u00a0 ");
  EXPECT_EQ(label, "hello world") << "a piece of white space adds nothing";
}

TEST(A11yLabel, StaysWithinFourHundredBytes) {
  struct Case {
    std::size_t label_length;
    std::string piece;
    std::size_t length_after;
  };
  // A joining space counts towards the limit: 390 bytes plus the space leave room for 9 of the 16
  // letters. At 398 the space leaves one byte, too few for the two-byte character, so the space is
  // dropped as well.
  const Case cases[] = {
      {0, std::string(450, 'x'), 400},
      {390, "abcdefghijklmnop", 400},
      {398, "ab", 400},
      {399, "ab", 399},  // no room after the space: nothing, not even the space
      {400, "ab", 400},
      {420, "ab", 420},            // an over-long label grows no further
      {397, "\u00e9\u00e9", 400},  // é is two bytes: one fits after the space
      {398, "\u00e9", 398},        // a cut inside a character takes nothing of it
  };
  for (const Case& c : cases) {
    std::string label(c.label_length, 'l');
    a11y_label_append(label, c.piece);
    EXPECT_EQ(label.size(), c.length_after) << c.label_length;
    EXPECT_NE(label.back(), ' ') << c.label_length;
  }
}

TEST(A11yChangedFlags, NewAndChangedNodes) {
  const std::vector<A11yNodeStamp> nodes = {{1, 10}, {2, 20}, {3, 30}, {4, 40}};
  // Entries pair with the nodes by position. 20 against 21 is a change, and a missing entry marks
  // a new node.
  const std::vector<std::optional<std::uint64_t>> previous = {10, 21, std::nullopt, 40};
  EXPECT_EQ(a11y_changed_flags(nodes, previous, false, false),
            (std::vector<bool>{false, true, true, false}));
  // The last argument flags the first node although its stamp 10 is unchanged; the third, below,
  // flags them all.
  EXPECT_EQ(a11y_changed_flags(nodes, previous, false, true),
            (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(a11y_changed_flags(nodes, previous, true, false), std::vector<bool>(4, true));
  EXPECT_EQ(a11y_changed_flags(nodes, {}, false, false), std::vector<bool>(4, true));
}

TEST(FirstErrorLine, SkipsBlankLinesAndChainHeadings) {
  struct Case {
    const char* text;
    std::optional<std::string> line;
  };
  // A heading alone on its line is skipped, but one with words after it is kept whole.
  const Case cases[] = {
      {"\n   \nCaused by:\n    Surface lost\r\nmore", "Surface lost"},
      {"Validation error\n", "Validation error"},
      {"  Caused by: an adapter\n", "Caused by: an adapter"},
      {"\r\n\t\n", std::nullopt},
      {"", std::nullopt},
      {"Caused by:", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_error_line(c.text), c.line) << c.text;
}

TEST(PathEndsWithKey, WholeSegmentsOnly) {
  EXPECT_TRUE(path_ends_with_key("a/b/c", "b/c"));
  EXPECT_TRUE(path_ends_with_key("a/b/c", "c"));
  EXPECT_FALSE(path_ends_with_key("a/bc", "c"));
  EXPECT_FALSE(path_ends_with_key("a/b/c", "a/b/c")) << "the whole path is the caller's case";
  EXPECT_FALSE(path_ends_with_key("a/b/c", "d"));
}

TEST(ImeMirror, FollowsTheCompositionAndEndsWithACommit) {
  static_assert(std::is_same_v<decltype(ImeMirror::text), base::SecretText>,
                "the composition may be a secret and is wiped when given up");
  ImeMirror mirror;
  ime_mirror_update(mirror, ime::Preedit{"ab", std::nullopt, {}});
  // An update replaces the text: "ab" and then "abc" leaves "abc", not "ababc".
  ime_mirror_update(mirror, ime::Preedit{"abc", std::pair<std::uint32_t, std::uint32_t>{3, 3}, {}});
  EXPECT_EQ(mirror.text.view(), "abc");
  for (const ImeEvent& unchanged :
       {ImeEvent{ime::SelectRange{0, 1}}, ImeEvent{ime::Enabled{}}, ImeEvent{ime::Disabled{}}}) {
    ime_mirror_update(mirror, unchanged);
    EXPECT_EQ(mirror.text.view(), "abc");
  }
  ime_mirror_update(mirror, ime::Commit{"abc"});
  EXPECT_TRUE(mirror.text.empty());

  ime_mirror_update(mirror, ime::Preedit{"x", std::nullopt, {}});
  ime_mirror_update(mirror, ime::Preedit{"", std::nullopt, {}});
  EXPECT_TRUE(mirror.text.empty()) << "an empty composition ends it";
}

TEST(ImeRecordWords, FirstWordOfEveryWholeRecord) {
  // With 6-byte records the words start at bytes 0 and 6, low byte first, and the last two bytes
  // make no whole record. A 3-byte record cannot hold a four-byte word, so it yields nothing.
  const std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 9, 9, 0x78, 0x56, 0x34, 0x12, 9, 9, 7, 7};
  EXPECT_EQ(ime_record_words(bytes, 6), (std::vector<std::uint32_t>{1, 0x12345678}));
  EXPECT_EQ(ime_record_words(bytes, 4), (std::vector<std::uint32_t>{1, 0x56780909, 0x09091234}));
  EXPECT_TRUE(ime_record_words(bytes, 3).empty());
  EXPECT_TRUE(ime_record_words({}, 4).empty());
}

}  // namespace
}  // namespace tarn
