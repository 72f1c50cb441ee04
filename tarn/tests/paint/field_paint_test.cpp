#include "tarn/runtime/paint/content/field_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn-text/context.h"
#include "tarn/runtime/field/field_caret.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

constexpr float kBox = static_cast<float>(InstanceKind::Box);
constexpr float kGlyphKind = static_cast<float>(InstanceKind::Glyph);
constexpr Color kHint{0.5f, 0.5f, 0.5f, 0.4f};
constexpr Color kAccent{0.1f, 0.3f, 0.9f, 1};
constexpr Vec4 kCaret{30, 33, 2, 13};

EditBuffer buffer(std::string text, std::uint32_t anchor, std::uint32_t caret) {
  EditBuffer b(std::move(text));
  b.anchor = anchor;
  b.head = caret;
  b.focused = true;
  return b;
}

std::size_t count_kind(const std::vector<Instance>& list, float kind) {
  return static_cast<std::size_t>(std::count_if(
      list.begin(), list.end(), [&](const Instance& r) { return r.params.y == kind; }));
}

std::vector<Instance> of_kind(const std::vector<Instance>& list, float kind) {
  std::vector<Instance> out;
  std::copy_if(list.begin(), list.end(), std::back_inserter(out),
               [&](const Instance& r) { return r.params.y == kind; });
  return out;
}

// One edit field of 200 × 20 device pixels in a 400 × 200 window at scale 1.
class FieldPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    rt_ = std::make_unique<Runtime>(400, 200, 1, 0, TextContext::create({}, "Inter", "Inter"));
    RetainedNode node;
    node.path = "#0/field";
    node.key = "field";
    node.node_id = 11;
    node.insets = {4, 2, 4, 2};
    rt_->tree.nodes.push_back(std::move(node));
  }

  // The field shows `b`: its text as the node's laid-out text.
  void set_field(const EditBuffer& b, LineMode mode = LineMode::MultiLine) {
    EditField field;
    field.placeholder = "Search";
    field.placeholder_color = kHint;
    field.accent_colors = {kAccent, Color{kAccent.r, kAccent.g, kAccent.b, 0.3f}};
    field.accent_colors_set = 1;
    field.display_buffer = b;
    field.display_buffer.line_mode = mode;
    Semantics semantics;
    semantics.edit_field = std::move(field);
    RetainedNode& n = rt_->tree.nodes[0];
    n.semantics = base::Rc<Semantics>::make(std::move(semantics));
    TextSpec spec;
    spec.text = b.display_text().text;
    spec.style.size = 14;
    spec.color = {0.9f, 0.9f, 0.9f, 1};
    ShapeRequest request;
    request.text = spec.text;
    request.style.font_size = spec.style.size;
    request.no_wrap = true;
    n.measured_text = rt_->texts.text->shape(request);
    n.text = base::Rc<TextSpec>::make(std::move(spec));
  }

  static ContentPaintCx cx() {
    ContentPaintCx c;
    c.box_min = {20, 30};
    c.box_max = {220, 50};
    c.content_min = {24, 32};
    c.content_max = {216, 48};
    c.clip = {0, 0, 400, 200};
    c.caret_on = true;
    c.caret_rect = kCaret;
    return c;
  }

  // As the walk settles the field's shift and draws its caret: the caret
  // placed once for both.
  float shift_at(const Vec4& edges, float zoom, float scale, FieldScrollMemory& memory) {
    const std::optional<LaidCaret> caret = CaretPlacement().place(rt_->tree.nodes[0], scale);
    return settle_field_shift(rt_->tree.nodes[0], caret ? &*caret : nullptr, edges, zoom, scale,
                              memory);
  }
  std::optional<FieldCaretRect> caret_at(const Vec4& edges, float zoom, float scale, bool snap,
                                         float shift) {
    return field_caret_rect(rt_->tree.nodes[0], CaretPlacement().place(rt_->tree.nodes[0], scale),
                            edges, zoom, scale, snap, shift);
  }

  // As the walk paints the node: its field's shift settled first.
  std::vector<Instance> paint(ContentPaintCx c = cx()) {
    rt_->paint.display_list.instances.clear();
    draw_items_ = 0;
    const Vec4 edges{c.box_min[0], c.box_min[1], c.box_max[0], c.box_max[1]};
    c.field_shift = shift_at(edges, c.scale, 1.0f, rt_->paint.content.field_scroll);
    paint_content(paint_records(*rt_), 0, c, {}, {}, draw_items_);
    return rt_->paint.display_list.instances;
  }

  std::unique_ptr<Runtime> rt_;
  std::uint64_t draw_items_ = 0;
};

// An empty field with its hint and caret, a field with a selection, and a
// field an input method composes into.
TEST_F(FieldPaintTest, FieldOverlaysDump) {
  EditBuffer composing = buffer("ab", 2, 2);
  composing.composition = Composition{base::SecretText("kana"), std::nullopt, {}};
  const EditBuffer fields[] = {buffer("", 0, 0), buffer("Hello world", 6, 11), composing};
  std::string made;
  for (SrgbColors frame : {SrgbColors::Off, SrgbColors::On}) {
    rt_->paint.srgb_colors = frame;
    made += frame == SrgbColors::On ? "srgb\n" : "linear\n";
    for (const EditBuffer& b : fields) {
      set_field(b);
      made += dumps::dump(paint());
    }
  }
  dumps::expect_dump("field_overlays", made);
}

// What each state of a field draws besides its text's glyphs.
TEST_F(FieldPaintTest, WhatEachStateDraws) {
  EditBuffer composing = buffer("", 0, 0);
  composing.composition = Composition{base::SecretText("ka"), std::nullopt, {}};
  EditBuffer unfocused = buffer("", 0, 0);
  unfocused.focused = false;
  struct Case {
    const char* what;
    EditBuffer b;
    bool caret_on;
    bool hint;  // the placeholder's glyphs are drawn
    std::size_t boxes;
    bool caret;  // the last record is the caret
  } cases[] = {
      {"empty: hint and caret", buffer("", 0, 0), true, true, 1, true},
      {"empty, the caret blinked off", buffer("", 0, 0), false, true, 0, false},
      {"unfocused: hint only", unfocused, true, true, 0, false},
      {"typed: no hint", buffer("abc", 3, 3), true, false, 1, true},
      {"a selection: highlight, no caret", buffer("abc", 0, 2), true, false, 1, false},
      {"composing: no hint, underline and caret", composing, true, false, 2, true},
  };
  for (const Case& c : cases) {
    set_field(c.b);
    ContentPaintCx at = cx();
    at.caret_on = c.caret_on;
    const std::vector<Instance> out = paint(at);
    // Every character drawn is a letter: one glyph each.
    const std::size_t glyphs =
        c.hint ? std::string("Search").size() : c.b.display_text().text.size();
    EXPECT_EQ(count_kind(out, kGlyphKind), glyphs) << c.what;
    EXPECT_EQ(count_kind(out, kBox), c.boxes) << c.what;
    ASSERT_FALSE(out.empty()) << c.what;
    EXPECT_EQ(out.back().rect == kCaret, c.caret) << c.what;
    if (c.caret) {
      EXPECT_EQ(out.back().fill, (Vec4{kAccent.r, kAccent.g, kAccent.b, 1})) << c.what;
    }
    if (c.hint) {
      const Instance glyph = of_kind(out, kGlyphKind).front();
      EXPECT_FLOAT_EQ(glyph.fill.w, kHint.a) << c.what;
      EXPECT_FLOAT_EQ(glyph.fill.x, kHint.r * kHint.a) << c.what;
    }
  }
}

// A flight still carrying the field's old text holds back its hint,
// selection and caret.
TEST_F(FieldPaintTest, AFlightFromTheFieldHidesItsOverlays) {
  set_field(buffer("", 0, 0));
  TextFlight flight;
  flight.source_path = "field";
  flight.goal = 0.0f;  // just taken off: the old text shows whole
  rt_->paint.text_flights.push_back(flight);
  const std::vector<Instance> out = paint();
  EXPECT_TRUE(out.empty()) << dumps::dump(out);
  rt_->paint.text_flights.front().source_path = "other";
  EXPECT_FALSE(paint().empty());
}

// Glyphs inside a field's selection take the field's selected-text colour.
TEST_F(FieldPaintTest, SelectedGlyphsTakeTheFieldsSelectedTextColour) {
  set_field(buffer("abcdef", 0, 3));
  rt_->window.activity = WindowActivity::Active;
  TextColors own;
  own.tag = 1;
  own.colors[0] = {0.2f, 0.2f, 0.8f, 1};
  own.colors[2] = {1, 1, 0, 1};
  TextSpec spec = **rt_->tree.nodes[0].text;
  spec.extras = base::Rc<TextExtras>::make();
  spec.extras->make_mut().color_override = own;
  rt_->tree.nodes[0].text = base::Rc<TextSpec>::make(spec);
  const std::vector<Instance> glyphs = of_kind(paint(), kGlyphKind);
  ASSERT_EQ(glyphs.size(), 6u);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i].fill.z == 0, i < 3) << "glyph " << i;
  }
  EXPECT_EQ(of_kind(paint(), kBox).front().fill, (Vec4{0.2f, 0.2f, 0.8f, 1})) << "highlight";
}

// A single-line field wider than its text's box moves its text left to
// keep the caret in view and culls the glyphs outside it; unfocused, it
// shows the start of its text and forgets the shift.
TEST_F(FieldPaintTest, SingleLineFieldScrollsToItsCaret) {
  const std::string text = "The quick brown fox jumps over the lazy dog again";
  set_field(buffer(text, 0, 0), LineMode::SingleLine);
  const std::vector<Instance> at_start = of_kind(paint(), kGlyphKind);
  ASSERT_FALSE(at_start.empty());
  EXPECT_FLOAT_EQ(at_start.front().rect.x, of_kind(paint(), kGlyphKind).front().rect.x);

  const auto end = static_cast<std::uint32_t>(text.size());
  set_field(buffer(text, end, end), LineMode::SingleLine);
  const std::vector<Instance> at_end = of_kind(paint(), kGlyphKind);
  ASSERT_FALSE(at_end.empty());
  EXPECT_TRUE(rt_->paint.content.field_scroll.holds("#0/field"));
  for (const Instance& g : at_end) {
    EXPECT_LE(g.rect.x, 216.0f) << "culled at the field's right limit";
    EXPECT_GE(g.rect.x + g.rect.z, 24.0f) << "culled at the field's left edge";
  }
  EXPECT_GT(at_end.back().rect.x + at_end.back().rect.z, 190.0f) << "the text's end is in view";

  EditBuffer left = buffer(text, end, end);
  left.focused = false;
  set_field(left, LineMode::SingleLine);
  EXPECT_FLOAT_EQ(of_kind(paint(), kGlyphKind).front().rect.x, at_start.front().rect.x);
  EXPECT_FALSE(rt_->paint.content.field_scroll.holds("#0/field"));
}

// One placement asked through every change a caret's place reads, and
// through none: it always gives what a fresh placement gives.
TEST_F(FieldPaintTest, AKeptCaretIsPlacedAgainWhenWhatItReadsChanges) {
  struct Step {
    const char* what;
    std::string text;
    std::uint32_t caret;
    bool upstream = false;
    bool secure = false;
    float scale = 1.0f;
  };
  const std::vector<Step> steps = {
      {"first placement", "hello world", 5},
      {"nothing changed", "hello world", 5},
      {"the caret moved", "hello world", 2},
      {"a new layout of the same length", "jello world", 2},
      {"the text grew", "hello, world", 2},
      {"upstream", "hello, world", 2, true},
      {"another scale", "hello, world", 2, true, false, 2.0f},
      {"secure bullets", "hello, world", 2, false, true, 2.0f},
      {"back to the first", "hello world", 5},
  };
  CaretPlacement kept;
  for (const Step& step : steps) {
    EditBuffer b = buffer(step.text, step.caret, step.caret);
    b.caret_upstream = step.upstream;
    if (step.secure) b.set_secure(true);
    set_field(b, LineMode::SingleLine);
    const std::optional<LaidCaret> fresh = CaretPlacement().place(rt_->tree.nodes[0], step.scale);
    const std::optional<LaidCaret> got = kept.place(rt_->tree.nodes[0], step.scale);
    ASSERT_TRUE(fresh && got) << step.what;
    EXPECT_EQ(got->at.x0, fresh->at.x0) << step.what;
    EXPECT_EQ(got->at.x1, fresh->at.x1) << step.what;
    EXPECT_EQ(got->at.y0, fresh->at.y0) << step.what;
    EXPECT_EQ(got->at.y1, fresh->at.y1) << step.what;
    EXPECT_EQ(got->scroll_x, fresh->scroll_x) << step.what;
  }
  rt_->tree.nodes[0].semantics = std::nullopt;
  EXPECT_FALSE(kept.place(rt_->tree.nodes[0], 1.0f)) << "no longer a field";
}

TEST(SingleLineScroll, KeepsTheCaretInView) {
  testing::use_private_font_folder();
  auto text = TextContext::create({}, "Inter", "Inter");
  auto shaped = [&](const std::string& s) {
    ShapeRequest request;
    request.text = s;
    request.style.font_size = 20;
    request.no_wrap = true;
    return text->shape(request);
  };
  const std::string wide = "abcdefghijklmnopqrstuvwxyz";
  const TextLayout layout = shaped(wide);
  ASSERT_GT(layout->width, 150.0f);
  const auto end = static_cast<std::uint32_t>(wide.size());
  const float w = 2;  // 1.5 rounded
  // The downstream caret's x, as the field places it for its shift.
  const auto caret_x = [&](const TextLayout& l, std::uint32_t at) {
    return static_cast<float>(paragraphs_caret_rect({nullptr, &*l}, at, false, w).x0);
  };
  EXPECT_EQ(single_line_scroll(0, caret_x(layout, 0), *layout, 1, 100), 0.0f);
  EXPECT_FLOAT_EQ(single_line_scroll(0, caret_x(layout, end), *layout, 1, 100),
                  layout->width - 100 + w)
      << "the caret past the right edge";
  EXPECT_EQ(single_line_scroll(50, caret_x(layout, 0), *layout, 1, 100), 0.0f)
      << "back to the start";
  const TextLayout narrow = shaped("ab");
  EXPECT_EQ(single_line_scroll(0, caret_x(narrow, 2), *narrow, 1, 100), 0.0f);

  const std::string hebrew =
      "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd "
      "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd";
  const TextLayout rtl = shaped(hebrew);
  ASSERT_TRUE(rtl->rtl);
  const auto hend = static_cast<std::uint32_t>(hebrew.size());
  if (rtl->width > 60) {
    EXPECT_LT(single_line_scroll(0, caret_x(rtl, hend), *rtl, 1, 50), 0.0f)
        << "right-to-left text shifts the other way";
  }

  FieldScrollMemory memory;
  const LaidCaret at_end{.at = {}, .scroll_x = caret_x(layout, end)};
  const float shift = memory.update("a", &at_end, *layout, 2, 100);
  EXPECT_GT(shift, 0.0f);
  EXPECT_TRUE(memory.holds("a"));
  EXPECT_EQ(memory.update("a", nullptr, *layout, 2, 100), 0.0f) << "no longer edited";
  EXPECT_FALSE(memory.holds("a"));
}

float leftmost_glyph(const std::vector<Instance>& out) {
  float x = 1e9f;
  for (const Instance& g : of_kind(out, kGlyphKind))
    x = std::min(x, g.rect.x);
  return x;
}

std::size_t glyph_rows(const std::vector<Instance>& out) {
  std::vector<float> tops;
  for (const Instance& g : of_kind(out, kGlyphKind))
    tops.push_back(g.rect.y + g.rect.w);
  std::sort(tops.begin(), tops.end());
  std::size_t rows = 0;
  for (std::size_t i = 0; i < tops.size(); ++i)
    rows += i == 0 || tops[i] - tops[i - 1] > 8.0f ? 1 : 0;
  return rows;
}

// A selectable field whose hint runs the other way than the field mirrors
// its paddings (left 30, right 8: the hint moves 22 pixels left); a hint
// that runs the field's way, or a field that is not selectable, keeps them.
TEST_F(FieldPaintTest, AHintOfTheOtherDirectionMirrorsThePaddings) {
  rt_->tree.nodes[0].insets = {30, 2, 8, 2};
  const std::string hebrew = "\u05d7\u05d9\u05e4\u05d5\u05e9";
  struct Case {
    const char* what;
    std::string hint;
    std::uint8_t node_rtl;
    LineMode mode;
    float shift;
  };
  const Case cases[] = {
      {"left-to-right hint in a right-to-left field", "Search", 1, LineMode::MultiLine, -22},
      {"wrapped right-to-left hint", hebrew, 0, LineMode::MultiLine, -22},
      {"unwrapped right-to-left hint", hebrew, 0, LineMode::SingleLine, -22},
      {"the field's own direction", "Search", 0, LineMode::MultiLine, 0},
  };
  for (const Case& c : cases) {
    rt_->tree.nodes[0].rtl = c.node_rtl;
    float x[2] = {};
    for (const std::uint8_t selectable : {0, 1}) {
      set_field(buffer("", 0, 0), c.mode);
      auto& field = *rt_->tree.nodes[0].semantics->make_mut().edit_field;
      field.placeholder = c.hint;
      rt_->tree.nodes[0].text->make_mut().selectable = selectable;
      x[selectable] = leftmost_glyph(paint());
    }
    ASSERT_LT(x[0], 1e9f) << c.what;
    EXPECT_FLOAT_EQ(x[1] - x[0], c.shift) << c.what;
  }
}

// An empty field whose first paragraph is a list item, a quote or a code
// block indents its hint as that paragraph's text would be (font size 14,
// device scale 1).
TEST_F(FieldPaintTest, AHintIsIndentedByTheFirstParagraphsBlock) {
  struct Case {
    const char* what;
    BlockStyle block;
    float indent;
  };
  const Case cases[] = {
      {"a plain paragraph", BlockStyle{}, 0},
      {"a bullet item: one step of round(1.45 x 14)", BlockStyle{BlockKind::BulletItem, 0}, 20},
      {"a numbered item two levels in", BlockStyle{BlockKind::NumberedItem, 2}, 60},
      {"a deep item stops at four steps", BlockStyle{BlockKind::BulletItem, 7}, 80},
      {"a quote: round(1.1 x 14)", BlockStyle{BlockKind::Quote, 0}, 15},
      {"a code block: round(0.75 x 14)", BlockStyle{BlockKind::CodeBlock, 0}, 11},
  };
  set_field(buffer("", 0, 0));
  const float plain = leftmost_glyph(paint());
  ASSERT_LT(plain, 1e9f);
  for (const Case& c : cases) {
    EditBuffer b = buffer("", 0, 0);
    b.blocks = {c.block};
    set_field(b);
    EXPECT_FLOAT_EQ(leftmost_glyph(paint()) - plain, c.indent) << c.what;
  }
}

// A hint that wraps to several lines keeps the text's line limit unless the
// text can be selected.
TEST_F(FieldPaintTest, AHintKeepsTheLineLimitOfATextThatCannotBeSelected) {
  struct Case {
    std::uint8_t limit;
    std::uint8_t selectable;
    std::size_t rows;
  };
  for (const Case c : {Case{0, 0, 3}, Case{1, 0, 1}, Case{2, 0, 2}, Case{1, 1, 3}}) {
    set_field(buffer("", 0, 0));
    rt_->tree.nodes[0].semantics->make_mut().edit_field->placeholder =
        "Type a champion, a player or a game to look for in the match history";
    TextSpec& spec = rt_->tree.nodes[0].text->make_mut();
    spec.line_limit = c.limit;
    spec.selectable = c.selectable;
    EXPECT_EQ(glyph_rows(paint()), c.rows) << int{c.limit} << " " << int{c.selectable};
  }
}

// The caret of a field being edited: a bar at least a pixel wide over the
// middle 0.8 of its line, at the caret's place in the text; the input
// method's rectangle is the whole line at the caret, in logical units. A
// single-line field's scroll keeps the caret inside the field.
TEST_F(FieldPaintTest, TheCaretOfAFieldBeingEdited) {
  const Vec4 edges{20, 30, 220, 50};
  FieldScrollMemory scroll;
  set_field(buffer("Hello", 0, 0));
  const std::optional<FieldCaretRect> start = caret_at(edges, 1, 1, true, 0.0f);
  ASSERT_TRUE(start);
  EXPECT_FLOAT_EQ(start->draw.x, 24) << "after the left padding";
  EXPECT_FLOAT_EQ(start->draw.z, 2) << "1.5 pixels, rounded";
  const Vec4& line = start->input_area;
  ASSERT_GT(line.w, 10);
  EXPECT_FLOAT_EQ(start->draw.y, line.y + 0.1f * line.w);
  EXPECT_FLOAT_EQ(start->draw.w, 0.8f * line.w);

  set_field(buffer("Hello", 5, 5));
  const std::optional<FieldCaretRect> end = caret_at(edges, 1, 2, true, 0.0f);
  ASSERT_TRUE(end);
  EXPECT_GT(end->draw.x, 40) << "after the word";
  EXPECT_FLOAT_EQ(end->draw.z, 3) << "1.5 pixels at device scale 2";
  EXPECT_NEAR(end->input_area.x, end->draw.x / 2, 0.25f) << "logical units, before snapping";

  const std::string text = "The quick brown fox jumps over the lazy dog again";
  const auto past = static_cast<std::uint32_t>(text.size());
  set_field(buffer(text, past, past), LineMode::SingleLine);
  const float shift = shift_at(edges, 1, 1, scroll);
  EXPECT_GT(shift, 0.0f);
  const std::optional<FieldCaretRect> scrolled = caret_at(edges, 1, 1, true, shift);
  ASSERT_TRUE(scrolled);
  EXPECT_LE(scrolled->draw.x + scrolled->draw.z, 216.0f) << "inside the right padding";
  EXPECT_GT(scrolled->draw.x, 190.0f);

  EditBuffer left = buffer("Hello", 5, 5);
  left.focused = false;
  set_field(left);
  EXPECT_FALSE(caret_at(edges, 1, 1, true, 0.0f)) << "not being edited";
}

// Unzoomed, the caret bar lands on whole pixels counted from the box's own
// fraction when snapping is asked; zoomed, it keeps its place and takes
// the zoom in its width.
TEST_F(FieldPaintTest, TheCaretSnapsOnlyWhenUnzoomed) {
  set_field(buffer("Hello", 3, 3));
  const struct {
    const char* what;
    float left;
    float zoom;
    float scale;
    bool snap;
    float fraction;  // of the bar's x; -1: not snapped
    float width;
  } cases[] = {
      {"whole pixels", 20.3f, 1.0f, 1.0f, false, 0.0f, 2.0f},
      {"the box's fraction", 20.3f, 1.0f, 1.0f, true, 0.3f, 2.0f},
      {"a fraction below 1/64 is none", 20.01f, 1.0f, 1.0f, true, 0.0f, 2.0f},
      {"next to no zoom", 20.3f, 1.0000001f, 1.0f, true, 0.3f, 2.0f},
      {"zoomed", 20.3f, 1.5f, 1.0f, true, -1.0f, 2.25f},
      {"unzoomed at scale 2", 20.3f, 1.0f, 2.0f, true, 0.3f, 3.0f},
      {"zoomed at scale 2", 20.3f, 1.5f, 2.0f, true, -1.0f, 4.5f},
  };
  for (const auto& c : cases) {
    const std::optional<FieldCaretRect> at =
        caret_at(Vec4{c.left, 30, c.left + 200, 50}, c.zoom, c.scale, c.snap, 0.0f);
    ASSERT_TRUE(at) << c.what;
    EXPECT_FLOAT_EQ(at->draw.z, c.width) << c.what;
    // The input method's area is in logical units, the bar in device pixels.
    const float area_x = at->input_area.x * c.scale;
    if (c.fraction < 0) {
      EXPECT_FLOAT_EQ(at->draw.x, area_x) << c.what << ": unsnapped";
    } else {
      EXPECT_NEAR(at->draw.x - std::floor(at->draw.x), c.fraction, 0.001f) << c.what;
      EXPECT_NEAR(at->draw.x, area_x, 0.5f) << c.what;
    }
  }
}

// The input method's rectangle: over the clause it converts when there is
// one, else a two-pixel stroke at the caret; a line high either way.
TEST_F(FieldPaintTest, TheInputMethodAreaCoversTheConvertedClause) {
  const Vec4 edges{20, 30, 220, 50};
  EditBuffer composing = buffer("ab", 1, 1);
  composing.composition = Composition{base::SecretText("xyz"), std::nullopt, {}};
  set_field(composing);
  const std::optional<FieldCaretRect> stroke = caret_at(edges, 1, 1, true, 0.0f);
  ASSERT_TRUE(stroke);
  EXPECT_FLOAT_EQ(stroke->input_area.z, 2) << "no clause is converted";

  composing.composition->clauses = {{0, 1, 0}, {1, 3, 1}};
  set_field(composing);
  const std::optional<FieldCaretRect> clause = caret_at(edges, 1, 1, true, 0.0f);
  ASSERT_TRUE(clause);
  const float a = clause->input_area.x;
  composing.composition->clauses = {{0, 3, 1}};
  set_field(composing);
  const std::optional<FieldCaretRect> whole = caret_at(edges, 1, 1, true, 0.0f);
  ASSERT_TRUE(whole);
  EXPECT_LT(whole->input_area.x, a) << "the whole composition starts before its second clause";
  EXPECT_NEAR(whole->input_area.x + whole->input_area.z, a + clause->input_area.z, 0.01f)
      << "both end after z";
  EXPECT_GT(clause->input_area.z, 2);
  EXPECT_FLOAT_EQ(clause->input_area.w, stroke->input_area.w) << "a line high";
}

}  // namespace
}  // namespace tarn
