/*
 * Pins down what a text field draws over its text: which overlays show, which byte ranges they
 * cover, and which quads they become. A small helper builds a focused buffer, and tests then
 * change its focus, security or composition as they need. Some tests ask only for a decision, such
 * as the selection, the overlay flags or the marked words. The others push into a DisplayList and
 * read the instances back as x, y, width and height, or hand a whole field to a named dump.
 */
#include "tarn/runtime/paint/content/edit_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/tests/paint/instance_dump.h"

namespace tarn {
namespace {

// Offsets count bytes and are stored just as given, so a test can pass one that lies past the end
// of the text or inside a character.
EditBuffer field(std::string text, uint32_t anchor, uint32_t caret) {
  EditBuffer b(std::move(text));
  b.anchor = anchor;
  b.head = caret;
  b.focused = true;
  return b;
}

TEST(FieldSelection, OrderedClampedAndOnCharacterStarts) {
  // The anchor at 2 lies after the caret at 1, and the span still comes out in ascending order.
  EXPECT_EQ(field_selection(field("abc", 2, 1)), (FieldSelection{1, 2}));
  EXPECT_EQ(field_selection(field("abc", 9, 0)), (FieldSelection{0, 3})) << "past the end";
  // "é" is two bytes: an end inside it moves back to its first byte.
  EXPECT_EQ(field_selection(field("a\xc3\xa9z", 2, 4)), (FieldSelection{1, 4}));
}

TEST(FieldOverlays, WhatAFieldShows) {
  // The flags in `shows` read placeholder, selection, underlines, caret, spelling.
  struct Case {
    const char* name;
    EditBuffer buffer;
    bool hidden, caret_on;
    FieldOverlays shows;
  };
  // The buffer's own text stays empty here, so only the composition can be what takes the
  // placeholder away.
  EditBuffer composing = field("", 0, 0);
  composing.composition = Composition{base::SecretText("ka"), std::nullopt, {}};
  EditBuffer secure = field("pass", 4, 4);
  secure.secure = true;
  EditBuffer unfocused = field("abc", 0, 3);
  unfocused.focused = false;
  const std::vector<Case> cases = {
      {"empty", field("", 0, 0), false, true, {true, false, false, true, true}},
      {"empty, caret off", field("", 0, 0), false, false, {true, false, false, false, true}},
      {"composing shows no placeholder", composing, false, true, {false, false, true, true, false}},
      {"a selection hides the caret",
       field("abc", 0, 2),
       false,
       true,
       {false, true, false, false, true}},
      {"secure fields are never marked", secure, false, true, {false, false, false, true, false}},
      {"unfocused", unfocused, false, true, {false, false, false, false, true}},
      {"hidden by a flight", field("", 0, 0), true, true, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    const FieldOverlays got = field_overlays(c.buffer, true, c.hidden, c.caret_on, true);
    EXPECT_EQ(got.placeholder, c.shows.placeholder) << c.name;
    EXPECT_EQ(got.selection, c.shows.selection) << c.name;
    EXPECT_EQ(got.underlines, c.shows.underlines) << c.name;
    EXPECT_EQ(got.caret, c.shows.caret) << c.name;
    EXPECT_EQ(got.spelling, c.shows.spelling) << c.name;
  }
  // The same field and caret as the first case, with only the second argument turned to false.
  EXPECT_FALSE(field_overlays(field("", 0, 0), false, false, true, true).placeholder);
}

TEST(SpellingMarks, AThirteenPixelWordZigzagsUnderItsBaseline) {
  DisplayList list;
  // The word runs from x 10 to x 23 with its baseline at 20, and 23 - 10 gives thirteen quads,
  // each one pixel wide.
  const MarkBox word{10, 23, 20};
  push_spelling_marks(list, {&word, 1}, OverlayFrame{}, {});
  ASSERT_EQ(list.instances.size(), 13u);
  std::vector<float> below;
  for (size_t i = 0; i < 13; ++i) {
    const Instance& r = list.instances[i];
    EXPECT_EQ(r.rect.x, 10 + static_cast<float>(i));
    EXPECT_EQ(r.rect.z, 1);
    EXPECT_EQ(r.rect.w, 1);
    below.push_back(r.rect.y - 21);  // the baseline plus one device pixel
  }
  // One wave takes six quads, 0 1 2 2 1 0, so the quad at index 12 begins a third wave.
  EXPECT_EQ(below, (std::vector<float>{0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0}));
  EXPECT_EQ(list.instances[0].fill, (Vec4{1, 0, 0, 1}));
}

TEST(SpellingMarks, TheWordBeingTypedIsNotMarked) {
  const ByteSpan words[] = {{0, 4}, {5, 9}};
  EditBuffer b = field("teh wrod", 9, 9);
  EXPECT_EQ(marked_misspellings(words, b), (std::vector<ByteSpan>{{0, 4}}));
  b.focused = false;
  EXPECT_EQ(marked_misspellings(words, b).size(), 2u) << "an inactive field marks every word";
}

TEST(CompositionUnderlines, InsetUnlessNarrowAndThickerUnderTheTarget) {
  DisplayList list;
  const ClauseBox clauses[] = {{0, 20, 16, true}, {20, 23, 16, false}};
  OverlayFrame at;
  at.text.x = 5;
  at.text.y = 2;
  push_composition_underlines(list, clauses, at, {0, 0, 0, 1}, {});
  ASSERT_EQ(list.instances.size(), 2u);
  // The target clause starts at 5 + 0 and is inset by one on both sides: x 6, width 20 - 2 = 18.
  // Both underlines end at y 2 + 16 = 18, so the one 2 thick starts at 16 and the one 1 thick at
  // 17.
  EXPECT_EQ(list.instances[0].rect, (Vec4{6, 16, 18, 2}));
  EXPECT_EQ(list.instances[1].rect, (Vec4{25, 17, 3, 1})) << "three pixels wide: not inset";
}

TEST(CompositionClauses, TheWholeCompositionIsOneClause) {
  EditBuffer b = field("ab", 1, 1);
  EXPECT_TRUE(composition_clauses(b).empty());
  b.composition = Composition{base::SecretText("kana"), std::nullopt, {}};
  const std::vector<CompositionClause> clauses = composition_clauses(b);
  ASSERT_EQ(clauses.size(), 1u);
  // The end is the byte length of "kana", counted from the start of the composition: counted from
  // the caret at 1 in "ab" it would be 5.
  EXPECT_EQ(clauses[0].end, 4u);
}

// A single-line field being composed into, at device scale 2: the clause
// underlines, then the caret in front of them.
TEST(PaintPrimitivesDump, FieldWithCaret) {
  const Vec4 clip{0, 0, 400, 100};
  const ClipFade fade{{0, 0, 6, 0}, {0, 0, 400, 100}};
  const UVec4 packed = pack_clip_fade(fade, clip);
  const OverlayFrame at{{12, 8, 1}, 2, clip, packed};
  // The last clause ends at 12 + 2 * 52 = 116 device pixels, which is the x of the caret pushed
  // below.
  const ClauseBox clauses[] = {{0, 30, 20, false}, {30, 52, 20, true}};
  dumps::expect_dump(
      "field_with_caret", dumps::both_frames([&](DisplayList& list, bool encode) {
        // The colors depend on `encode`, so they are built inside the callback rather than shared
        // between calls.
        const PaintColors colors{0.8f, encode};
        push_composition_underlines(list, clauses, at, {0.1f, 0.1f, 0.12f, 1}, colors);
        push_caret(list, {116, 12, 2, 32}, {0.2f, 0.4f, 0.9f, 1}, colors, clip, packed);
      }));
}

}  // namespace
}  // namespace tarn
