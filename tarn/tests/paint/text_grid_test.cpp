#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/paint/content/text_grid.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

constexpr float kBox = static_cast<float>(InstanceKind::Box);
constexpr float kGlyph = static_cast<float>(InstanceKind::Glyph);

GridTextStyle style(Color color) {
  GridTextStyle s;
  s.font_size = 12;
  s.color = color;
  return s;
}

base::Rc<GridRow> row(std::string head, std::vector<GridRun> runs = {},
                      std::vector<GridBackground> backgrounds = {}) {
  GridRow r;
  r.text = std::move(head);
  r.style = style({0.8f, 0.8f, 0.8f, 1});
  r.runs = std::move(runs);
  r.backgrounds = std::move(backgrounds);
  return base::Rc<GridRow>::make(std::move(r));
}

// A grid of 10 columns of 8 points and rows of 16 points, the one content
// of a node in a 400 × 200 window at device scale 1.
class TextGridPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::use_private_font_folder();
    rt_ = std::make_unique<Runtime>(400, 200, 1, 0, TextContext::create({}, "Inter", "Inter"));
    RetainedNode node;
    node.path = "#0";
    node.node_id = 9;
    rt_->tree.nodes.push_back(std::move(node));
  }

  void set_grid(TextGrid grid) {
    El e = El{}.text_grid(std::move(grid));
    rt_->tree.nodes[0].visual = e.visual;
  }

  const TextGrid& grid() const { return **(*rt_->tree.nodes[0].visual)->grid; }

  static ContentPaintCx cx() {
    ContentPaintCx c;
    c.box_min = {10, 20};
    c.box_max = {110, 120};
    c.content_min = {12, 22};
    c.content_max = {108, 118};
    c.clip = {0, 0, 400, 200};
    return c;
  }

  std::vector<Instance> paint(const ContentPaintCx& c) {
    rt_->paint.display_list.instances.clear();
    draw_items_ = 0;
    paint_content(paint_records(*rt_), 0, c, {}, {}, draw_items_);
    return rt_->paint.display_list.instances;
  }

  std::unique_ptr<Runtime> rt_;
  std::uint64_t draw_items_ = 0;
};

TextGrid log_grid() {
  GridTextStyle marked = style({1, 1, 1, 1});
  TextSpan background;
  background.start = 0, background.end = 2;
  background.background = SpanBackground{{0.1f, 0.3f, 0.6f, 0.5f}, 0};
  marked.spans = {background};
  TextGrid g;
  g.column_width = 8;
  g.row_height = 16;
  g.column_count = 10;
  g.rows = {row("ok", {{4, 2, "42", marked}}, {{{0.2f, 0.6f, 0.2f, 1}, 0, 3}}),
            row("", {}, {{{0.9f, 0.1f, 0.1f, 0.5f}, 5, 5}}), row("late")};
  GridRow shaped = *g.rows[2];
  shaped.shape = base::Rc<Shape>::make(
      Shape{}.stroke({{0, 15}, {80, 15}}, false, 1, false, {0.5f, 0.5f, 0.5f, 1}));
  g.rows[2] = base::Rc<GridRow>::make(std::move(shaped));
  return g;
}

// Rows of a log: a background over three columns, a cell with a
// background span over its text, a background of no columns (one pixel
// wide) and a row with an underline shape.
TEST_F(TextGridPaintTest, LogRowsDump) {
  set_grid(log_grid());
  std::string made;
  for (SrgbColors frame : {SrgbColors::Off, SrgbColors::On}) {
    rt_->paint.srgb_colors = frame;
    made += frame == SrgbColors::On ? "srgb\n" : "linear\n";
    made += dumps::dump(paint(cx()));
  }
  dumps::expect_dump("text_grid", made);
  EXPECT_GT(draw_items_, 0u);
}

// Column and row edges sit on whole device pixels measured from the
// rounded content corner and placed at the drawn corner; a background of
// no columns is still one pixel wide; a row the clip cuts is drawn whole,
// rows outside it not at all.
TEST_F(TextGridPaintTest, GeometryAndCulling) {
  TextGrid g;
  g.column_width = 7.3f;
  g.row_height = 10.5f;
  g.column_count = 6;
  for (int i = 0; i < 4; ++i)
    g.rows.push_back(row("", {}, {{{1, 1, 1, 1}, 1, 3}, {{1, 1, 1, 1}, 4, 4}}));
  set_grid(std::move(g));
  rt_->metrics.scale_factor = 1.5f;
  ContentPaintCx c = cx();
  c.content_min = {12.4f, 22.6f};
  c.clip = {0, 30, 400, 40};  // cuts rows 0 and 1; rows 2 and 3 lie below
  const std::vector<Instance> out = paint(c);
  // dx = 10 - 12 = -2, dy = 20 - 23 = -3; x(c) = -2 + P(c × 7.3 + 12.4 / 1.5),
  // y(k) = -3 + P(k × 10.5 + 22.6 / 1.5).
  const std::vector<Vec4> expected = {
      {21, 20, 22, 15},
      {54, 20, 1, 15},  // row 0: columns 1-3, column 4
      {21, 35, 22, 16},
      {54, 35, 1, 16},  // row 1
  };
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].rect, expected[i]) << i;
    EXPECT_EQ(out[i].params.y, kBox) << i;
  }
}

// A row is copied from its last drawing while the clip, fade, opacity,
// scale, colour encoding and atlas generation stay; any of them redraws it.
TEST_F(TextGridPaintTest, RowsReplayUntilTheirKeyChanges) {
  set_grid(log_grid());
  const std::vector<Instance> first = paint(cx());
  const std::uint64_t items = draw_items_;
  const std::uint32_t shaped = rt_->texts.text->shaped_count();
  struct Case {
    const char* what;
    std::function<void(ContentPaintCx&)> change;
    bool replayed;
  } cases[] = {
      {"unchanged", [](ContentPaintCx&) {}, true},
      {"another opacity", [](ContentPaintCx& c) { c.opacity = 0.5f; }, false},
      {"another clip", [](ContentPaintCx& c) { c.clip.z = 300; }, false},
      {"another fade", [](ContentPaintCx& c) { c.clip_fade.widths[0] = 4; }, false},
      {"moved a pixel", [](ContentPaintCx& c) { c.box_min[0] += 1; }, false},
      {"sRGB frame", [&](ContentPaintCx&) { rt_->paint.srgb_colors = SrgbColors::On; }, false},
      {"a recycled atlas page", [&](ContentPaintCx&) { ++rt_->texts.text->atlas.generation; },
       false},
      {"the node draws with settings of its own",
       [&](ContentPaintCx&) { rt_->texts.text->node_render_modes[9] = TextRenderMode::SystemGrey; },
       false},
      {"settings of another node",
       [&](ContentPaintCx&) { rt_->texts.text->node_render_modes[8] = TextRenderMode::SystemGrey; },
       true},
  };
  constexpr float kMarker = 12345.0f;
  for (const Case& c : cases) {
    rt_->paint.srgb_colors = SrgbColors::Off;
    rt_->texts.text->node_render_modes.clear();
    paint(cx());  // the rows as first drawn are current
    for (const base::Rc<GridRow>& r : grid().rows)
      r->caches.caches->instances.front().uv.x = kMarker;
    ContentPaintCx changed = cx();
    c.change(changed);
    const std::uint32_t area = rt_->texts.text->atlas.page(0).frame_area;
    const std::vector<Instance> again = paint(changed);
    const bool marked = std::any_of(again.begin(), again.end(),
                                    [&](const Instance& r) { return r.uv.x == kMarker; });
    EXPECT_EQ(marked, c.replayed) << c.what;
    EXPECT_EQ(draw_items_, items) << c.what;
    EXPECT_FALSE(rt_->texts.text->node_draw) << "the per-node draw flag ends with the grid";
    if (c.replayed) {
      EXPECT_GT(rt_->texts.text->atlas.page(0).frame_area, area) << c.what;
    }
  }
  EXPECT_EQ(rt_->texts.text->shaped_count(), shaped) << "one shaping per row and scale";
  EXPECT_EQ(first.size(), paint(cx()).size());
}

std::vector<Instance> glyphs_of(const std::vector<Instance>& list) {
  std::vector<Instance> out;
  for (const Instance& r : list)
    if (r.params.y == kGlyph) out.push_back(r);
  return out;
}

// A head text more than half a pixel wider than the grid is cut at the
// grid's edges in its aligned place; one at most half a pixel wider runs
// on whole. Its decorations take the clip, not its own clip.
TEST_F(TextGridPaintTest, WideHeadTextClip) {
  ShapeRequest request;
  request.text = "Wide head";
  request.style.font_size = 12;
  request.no_wrap = true;
  const float width = rt_->texts.text->shape(request)->width;
  struct Case {
    const char* what;
    float grid_width;
    bool cut;
  } cases[] = {
      {"a pixel wider", width - 1.0f, true},
      {"a quarter pixel wider", width - 0.25f, false},
  };
  for (const Case& c : cases) {
    TextGrid g;
    g.column_width = c.grid_width;
    g.row_height = 16;
    g.column_count = 1;
    TextSpan background;
    background.start = 0, background.end = 4;
    background.background = SpanBackground{{0.1f, 0.3f, 0.6f, 1}, 0};
    base::Rc<GridRow> r = row("Wide head");
    r.make_mut().style.spans = {background};
    g.rows = {r};
    set_grid(std::move(g));
    const std::vector<Instance> out = paint(cx());
    const std::vector<Instance> glyphs = glyphs_of(out);
    ASSERT_FALSE(glyphs.empty()) << c.what;
    // The grid starts at x(0) = 10 + P(12) - 12 = 10.
    const float left = 10.0f;
    const float right = 10.0f + std::max(std::floor(12.0f + c.grid_width + 0.5f) - 12.0f, 1.0f);
    const float own_right = c.cut ? right : std::max(right, left + width);
    EXPECT_EQ(glyphs.front().clip, (Vec4{left, 20, own_right, 36})) << c.what;
    EXPECT_EQ(out.front().params.y, kBox) << c.what;
    EXPECT_EQ(out.front().clip, cx().clip) << c.what;
  }
}

// A cell's text starts at its column's left edge whatever its alignment;
// the head text's alignment places it in the grid.
TEST_F(TextGridPaintTest, AlignmentPlacesOnlyTheHeadText) {
  struct Case {
    const char* what;
    bool head;
    GridAlign align;
    float expected_left;  // of the text's first glyph box, within a pixel
  } cases[] = {
      {"cell at its end", false, GridAlign::End, 10.0f + 3 * 8.0f},
      {"cell at its centre", false, GridAlign::Center, 10.0f + 3 * 8.0f},
      {"head at its start", true, GridAlign::Start, 10.0f},
  };
  for (const Case& c : cases) {
    GridTextStyle s = style({1, 1, 1, 1});
    s.align = c.align;
    TextGrid g;
    g.column_width = 8;
    g.row_height = 16;
    g.column_count = 10;
    base::Rc<GridRow> r = c.head ? row("x") : row("", {{3, 1, "x", s}});
    if (c.head) r.make_mut().style = s;
    g.rows = {r};
    set_grid(std::move(g));
    const std::vector<Instance> glyphs = glyphs_of(paint(cx()));
    ASSERT_EQ(glyphs.size(), 1u) << c.what;
    EXPECT_NEAR(glyphs[0].rect.x, c.expected_left, 2.0f) << c.what;
  }
  GridTextStyle end = style({1, 1, 1, 1});
  end.align = GridAlign::End;
  TextGrid g;
  g.column_width = 8;
  g.row_height = 16;
  g.column_count = 10;
  base::Rc<GridRow> r = row("x");
  r.make_mut().style = end;
  g.rows = {r};
  set_grid(std::move(g));
  const std::vector<Instance> glyphs = glyphs_of(paint(cx()));
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_GT(glyphs[0].rect.x, 10.0f + 70.0f) << "the head text at the grid's end";
}

// A shown caret is a bar in its row's text colour at the left of its
// column, over the middle 0.8 of the row, after the rows; a hidden caret,
// one on a row the grid lacks and one on a row the clip leaves out draw
// nothing. x(c) = 10 + 8c and y(k) = 20 + 16k here.
TEST_F(TextGridPaintTest, AShownCaretIsABarAtTheLeftOfItsColumn) {
  struct Case {
    const char* what;
    std::optional<GridCaret> caret;
    Vec4 clip;
    std::optional<Vec4> bar;
  } cases[] = {
      {"no caret", std::nullopt, {0, 0, 400, 200}, std::nullopt},
      {"row 1, column 3", GridCaret{1, 3, true}, {0, 0, 400, 200}, Vec4{34, 38, 2, 12}},
      {"past its row's cells", GridCaret{0, 9, true}, {0, 0, 400, 200}, Vec4{82, 22, 2, 12}},
      {"hidden", GridCaret{1, 3, false}, {0, 0, 400, 200}, std::nullopt},
      {"on a row the grid lacks", GridCaret{3, 0, true}, {0, 0, 400, 200}, std::nullopt},
      {"on a row the clip leaves out", GridCaret{2, 0, true}, {0, 0, 400, 50}, std::nullopt},
  };
  for (const Case& c : cases) {
    TextGrid g = log_grid();
    g.caret = c.caret;
    set_grid(std::move(g));
    ContentPaintCx at = cx();
    at.clip = c.clip;
    const std::vector<Instance> out = paint(at);
    TextGrid without = log_grid();
    set_grid(std::move(without));
    const std::size_t rows = paint(at).size();
    ASSERT_EQ(out.size(), rows + (c.bar ? 1 : 0)) << c.what;
    if (!c.bar) continue;
    const Instance& bar = out.back();
    EXPECT_EQ(bar.rect, *c.bar) << c.what;
    EXPECT_EQ(bar.params.y, kBox) << c.what;
    EXPECT_EQ(bar.fill, (Vec4{0.8f, 0.8f, 0.8f, 1.0f})) << c.what;
  }
}

// A copy of a row, made to change it, draws afresh.
TEST(GridRowCaches, ACopiedRowStartsWithoutCaches) {
  GridRow r;
  r.caches.caches = std::make_shared<GridRowCaches>();
  GridRow copy = r;
  EXPECT_EQ(copy.caches.caches, nullptr);
  GridRow moved = std::move(r);
  EXPECT_NE(moved.caches.caches, nullptr);
}

}  // namespace
}  // namespace tarn
