/*
 * Lays out short strings with a text context and checks the rectangles that push_selection_rects
 * appends to a display list for a byte range. Most expected boxes come from the layout's own
 * selection rectangles, scaled, shifted and rounded by the fixture, so no glyph widths are written
 * into the tests. The other tests count boxes, because there the point is whether a piece of the
 * range gets one at all. Offsets are UTF-8 byte positions with an exclusive end.
 */
#include "tarn/runtime/paint/selection_rects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

class SelectionRects : public ::testing::Test {
 protected:
  // The font folder is chosen before the context is created, so the context starts with it in
  // place.
  void SetUp() override {
    ::testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }

  TextLayout lay_out(std::string text) {
    TextMeasureRequest r;
    r.style.font_size = 14;
    r.text = base::Rc<std::string>::make(std::move(text));
    MeasuredText m = cx_->measure_text(r, MeasureParams{false, 1, 0, 10000, 0}, nullptr);
    // This check does not stop the test; on another alternative std::get throws, so no caller
    // receives a bad layout.
    EXPECT_TRUE(std::holds_alternative<TextLayout>(m));
    return std::get<TextLayout>(m);
  }

  // The boxes the layout itself gives for [start, end), placed.
  static std::vector<Vec4> layout_boxes(const TextLayout& layout, uint64_t start, uint64_t end,
                                        const SelectionPlacement& at) {
    std::vector<Vec4> boxes;
    for (const SelectionRect& r : paragraphs_selection_rects({nullptr, &*layout}, start, end)) {
      // Edges are rounded, not sizes, so both sides land on whole pixels. With scale 1.25 and
      // origin 10.3, edges 8 and 21 become 20 and 37, a width of 17, while rounding the scaled
      // width 16.25 would give 16.
      const float x0 = std::round(static_cast<float>(r.x0) * at.scale + at.origin.x);
      const float y0 = std::round(static_cast<float>(r.y0) * at.scale + at.origin.y);
      const float x1 = std::round(static_cast<float>(r.x1) * at.scale + at.origin.x);
      const float y1 = std::round(static_cast<float>(r.y1) * at.scale + at.origin.y);
      boxes.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return boxes;
  }

  static std::vector<Vec4> rects_of(const DisplayList& list) {
    std::vector<Vec4> rects;
    for (const Instance& i : list.instances)
      rects.push_back(i.rect);
    return rects;
  }

  std::unique_ptr<TextContext> cx_;
};

TEST_F(SelectionRects, LineBreaksGetNoBoxes) {
  const std::string text = "ab\r\ncd";
  const TextLayout layout = lay_out(text);
  const SelectionPlacement at;
  DisplayList list;
  push_selection_rects(list, {nullptr, &*layout}, text, 0, text.size(), std::nullopt, at);
  // The carriage return and line feed are bytes 2 and 3, so the full range must equal the boxes of
  // [0, 2) followed by those of [4, 6), in that order.
  std::vector<Vec4> expected = layout_boxes(layout, 0, 2, at);
  const std::vector<Vec4> second = layout_boxes(layout, 4, 6, at);
  expected.insert(expected.end(), second.begin(), second.end());
  // Guards the indexing below and proves that the final comparison is not between empty lists.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_LT(expected[0].y, expected[1].y);
  DisplayList breaks;
  push_selection_rects(breaks, {nullptr, &*layout}, text, 2, 4, std::nullopt, at);
  EXPECT_TRUE(breaks.instances.empty());
  EXPECT_EQ(rects_of(list), expected);
}

TEST_F(SelectionRects, EmptyPiecesGetNoBoxes) {
  const std::string text = "ab\ncd";
  const TextLayout layout = lay_out(text);
  struct Case {
    const char* what;
    uint64_t start;
    uint64_t end;
    size_t boxes;
  };
  // The line feed is byte 2. Range 0 to 3 leaves [0, 2) and an empty piece after the break, hence
  // one box; 2 to 5 leaves an empty piece and [3, 5), again one.
  const Case cases[] = {
      {"collapsed", 1, 1, 0},
      {"only the line feed", 2, 3, 0},
      {"a line and its line feed", 0, 3, 1},
      {"from the line feed on", 2, 5, 1},
  };
  for (const Case& c : cases) {
    DisplayList list;
    push_selection_rects(list, {nullptr, &*layout}, text, c.start, c.end, std::nullopt, {});
    EXPECT_EQ(list.instances.size(), c.boxes) << c.what;
  }
}

TEST_F(SelectionRects, RangesOffCharacterBoundariesAppendNothing) {
  const std::string text = "a\xc3\xa9 b";  // é takes bytes 1 and 2
  const TextLayout layout = lay_out(text);
  struct Case {
    const char* what;
    uint64_t start;
    uint64_t end;
  };
  // The text is 5 bytes long. A bad end drops the whole range instead of being clamped: 0 to 6
  // gives nothing, although 0 to 5 is valid.
  const Case cases[] = {
      {"starts inside a character", 2, 5},
      {"ends inside a character", 0, 2},
      {"reversed", 3, 1},
      {"past the text", 0, 6},
  };
  for (const Case& c : cases) {
    DisplayList list;
    push_selection_rects(list, {nullptr, &*layout}, text, c.start, c.end, std::nullopt, {});
    EXPECT_TRUE(list.instances.empty()) << c.what;
  }
  // Counterpart to the cases above: both ends sit on the boundaries of the two-byte character, so
  // it gets its box.
  DisplayList whole;
  push_selection_rects(whole, {nullptr, &*layout}, text, 1, 3, std::nullopt, {});
  EXPECT_EQ(whole.instances.size(), 1u);
}

TEST_F(SelectionRects, ElidedBytesMapOntoTheMarker) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  // Bytes 10 to 30 are replaced by a three-byte marker at 10 to 13, so offsets past the cut move
  // back by 17: 40 becomes 23 and 35 becomes 18.
  const std::string shown = text.substr(0, 10) + "\xe2\x80\xa6" + text.substr(30);
  const TextLayout layout = lay_out(shown);
  const SelectionPlacement at;
  struct Case {
    uint64_t start;
    uint64_t end;
    uint64_t shown_start;
    uint64_t shown_end;
  };
  const Case cases[] = {
      {12, 40, 10, 23},  // from inside the cut: the marker's start
      {2, 8, 2, 8},      // before the cut
      {5, 20, 5, 13},    // ending inside the cut: through the marker
      {30, 35, 13, 18},  // after it
  };
  for (const Case& c : cases) {
    DisplayList list;
    // The range and the cut refer to the full text, while the layout holds the shortened one.
    push_selection_rects(list, {nullptr, &*layout}, text, c.start, c.end, ByteSpan{10, 30}, at);
    EXPECT_EQ(rects_of(list), layout_boxes(layout, c.shown_start, c.shown_end, at))
        << c.start << ".." << c.end;
  }
}

TEST_F(SelectionRects, BoxesLandOnWholePixels) {
  const std::string text = "selected words";
  const TextLayout layout = lay_out(text);
  SelectionPlacement at;
  // A fractional origin and scale make unrounded edges likely to miss whole pixels.
  at.origin = {10.3f, 20.5f};
  at.scale = 1.25f;
  at.fill = {0.1f, 0.2f, 0.3f, 0.4f};
  at.clip = {0, 0, 60, 300};
  at.fade = {{2, 0, 2, 0}, {0, 0, 60, 300}};
  DisplayList list;
  push_selection_rects(list, {nullptr, &*layout}, text, 2, 11, std::nullopt, at);
  ASSERT_EQ(list.instances.size(), 1u);
  const Instance& box = list.instances[0];
  EXPECT_EQ(box.rect, layout_boxes(layout, 2, 11, at)[0]);
  for (const float v : {box.rect.x, box.rect.y, box.rect.z, box.rect.w})
    EXPECT_EQ(v, std::round(v));
  EXPECT_EQ(box.radii, Vec4{});
  EXPECT_EQ(box.fill, at.fill);
  EXPECT_EQ(box.border, Vec4{});
  EXPECT_EQ(box.params, (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(box.uv, Vec4{});
  EXPECT_EQ(box.clip, at.clip);
  // The fade is stored packed, so the expected value is packed against the same clip.
  EXPECT_EQ(box.fade, pack_clip_fade(at.fade, at.clip));
}

}  // namespace
}  // namespace tarn
