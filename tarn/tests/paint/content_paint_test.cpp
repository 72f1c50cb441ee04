#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/context.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/content/color_channel.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/paint/content/content_color.h"
#include "tarn/runtime/paint/content/glyph_runs.h"
#include "tarn/runtime/paint/content/overflow_box.h"
#include "tarn/runtime/paint/content/scaled_texts.h"
#include "tarn/runtime/paint/content/text_boxes.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

constexpr float kGlyph = static_cast<float>(InstanceKind::Glyph);

// A window of 400 × 200 device pixels at scale 1 with one text node.
class ContentPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    rt_ = std::make_unique<Runtime>(400, 200, 1, 0, TextContext::create({}, "Inter", "Inter"));
    RetainedNode node;
    node.path = "#0";
    node.node_id = 7;
    node.size = {200, 30};
    node.insets = {4, 2, 4, 2};
    rt_->tree.nodes.push_back(std::move(node));
  }

  // Sets the node's text, shaped as its layout.
  void set_text(TextSpec spec) {
    ShapeRequest request;
    request.text = spec.text;
    request.spans = spec.runs;
    request.style.font_size = spec.style.size;
    request.no_wrap = true;
    rt_->tree.nodes[0].measured_text = rt_->texts.text->shape(request);
    rt_->tree.nodes[0].text = base::Rc<TextSpec>::make(std::move(spec));
  }

  ContentPaintCx cx() const {
    ContentPaintCx c;
    c.box_min = {20, 30};
    c.box_max = {220, 60};
    c.content_min = {24, 32};
    c.content_max = {216, 58};
    c.clip = {0, 0, 400, 200};
    return c;
  }

  std::vector<Instance> paint(const ContentPaintCx& c,
                              std::span<const NodeTextRange> selection = {},
                              std::span<const NodeTextRange> marks = {}) {
    return paint_node(0, c, selection, marks);
  }

  std::vector<Instance> paint_node(std::uint32_t index, const ContentPaintCx& c,
                                   std::span<const NodeTextRange> selection = {},
                                   std::span<const NodeTextRange> marks = {}) {
    rt_->paint.display_list.instances.clear();
    draw_items_ = 0;
    paint_content(paint_records(*rt_), index, c, selection, marks, draw_items_);
    return rt_->paint.display_list.instances;
  }

  // What a frame pass does before its walk.
  void next_pass() { begin_scaled_texts_pass(rt_->paint.content.scaled_texts); }

  std::unique_ptr<Runtime> rt_;
  std::uint64_t draw_items_ = 0;
};

TextSpec label(std::string text) {
  TextSpec spec;
  spec.text = std::move(text);
  spec.style.size = 16;
  spec.color = {0.2f, 0.3f, 0.4f, 1};
  return spec;
}

std::size_t glyph_count(const std::vector<Instance>& list) {
  std::size_t n = 0;
  for (const Instance& r : list)
    n += r.params.y == kGlyph ? 1 : 0;
  return n;
}

// A text flight draws its destination's new text, so the walk leaves the
// destination's glyphs out and counts none of them.
TEST_F(ContentPaint, AFlightDestinationDrawsNoGlyphs) {
  rt_->tree.nodes[0].key = "title";
  rt_->tree.nodes[0].path = "#0/title";
  set_text(label("Title"));
  ASSERT_EQ(glyph_count(paint(cx())), 5u);
  TextFlight flight;
  flight.destination_path = "elsewhere/title";
  rt_->paint.text_flights.push_back(flight);
  EXPECT_EQ(glyph_count(paint(cx())), 5u) << "a flight to another element";
  rt_->paint.text_flights[0].destination_path = "title";
  EXPECT_EQ(glyph_count(paint(cx())), 0u);
  EXPECT_EQ(draw_items_, 0u);
}

// The glyph-run cache: a hit copies the run and credits its atlas pages;
// anything its records depend on, the atlas generation among them, misses.
TEST_F(ContentPaint, GlyphRunCacheHitsAndMisses) {
  set_text(label("Cached runs"));
  GlyphRunCache& cache = rt_->paint.content.glyph_runs;
  const std::vector<Instance> first = paint(cx());
  const std::uint64_t items = draw_items_;
  ASSERT_GT(glyph_count(first), 5u);
  EXPECT_EQ(items, glyph_count(first));
  EXPECT_EQ(cache.size(), 1u);

  struct Case {
    const char* what;
    std::function<void(ContentPaintCx&)> change;
    bool hit;
  } cases[] = {
      {"unchanged: copied", [](ContentPaintCx&) {}, true},
      {"moved by a pixel", [](ContentPaintCx& c) { c.box_min[0] += 1; }, false},
      {"another opacity", [](ContentPaintCx& c) { c.opacity = 0.5f; }, false},
      {"another clip", [](ContentPaintCx& c) { c.clip.z = 300; }, false},
      {"a recycled atlas page", [&](ContentPaintCx&) { ++rt_->texts.text->atlas.generation; },
       false},
      {"a moving node emits afresh",
       [](ContentPaintCx& c) {
         c.moving = true;
         c.box_min[0] += 0.5f;
       },
       false},
  };
  for (const Case& c : cases) {
    paint(cx());  // the run as first drawn is current
    ContentPaintCx changed = cx();
    c.change(changed);
    const std::uint64_t hits = cache.hits();
    const uint32_t area = rt_->texts.text->atlas.page(0).frame_area;
    const std::vector<Instance> again = paint(changed);
    EXPECT_EQ(cache.hits() > hits, c.hit) << c.what;
    EXPECT_EQ(draw_items_, items) << c.what;
    if (c.hit) {
      EXPECT_EQ(dumps::dump(again), dumps::dump(first)) << c.what;
      EXPECT_GT(rt_->texts.text->atlas.page(0).frame_area, area) << c.what;
    }
  }
}

std::size_t outline_glyph_count(const std::vector<Instance>& list) {
  std::size_t n = 0;
  for (const Instance& r : list)
    n += r.params.y == kGlyph && r.radii.w > 0.0f ? 1 : 0;
  return n;
}

// A text drawn under a changing scale draws its glyphs straight from their
// outlines, until a pass after its scale settles; only in the render
// modes that draw from outlines, and not when the renderer draws none.
TEST_F(ContentPaint, TextUnderAChangingScaleDrawsFromItsOutlines) {
  set_text(label("Scaled"));
  ContentPaintCx scaling = cx();
  scaling.scale = 1.3f;
  scaling.raster_mode = RasterMode::Fixed;
  struct Case {
    const char* name;
    TextRenderMode render_mode;
    GpuFillState fills;
    // Outline glyphs in a frame at rest, two changing, then three at rest.
    std::vector<bool> outlines;
  } cases[] = {
      {"an outline mode",
       TextRenderMode::Outline,
       GpuFillState::GpuFills,
       {false, true, true, true, false, false}},
      {"masks filled on the CPU",
       TextRenderMode::OutlineHinted,
       GpuFillState::CpuFills,
       {false, true, true, true, false, false}},
      {"a mode without outlines",
       TextRenderMode::Grey,
       GpuFillState::GpuFills,
       {false, false, false, false, false, false}},
      {"no outline glyphs drawn",
       TextRenderMode::Outline,
       GpuFillState::NoOutlines,
       {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    rt_->texts.text->set_text_render_mode(c.render_mode);
    const ContentPaintCx frames[] = {cx(), scaling, scaling, cx(), cx(), cx()};
    for (std::size_t i = 0; i < std::size(frames); ++i) {
      rt_->texts.text->atlas.gpu_fill_state = c.fills;
      const std::vector<Instance> list = paint(frames[i]);
      ASSERT_GT(glyph_count(list), 5u) << c.name << " frame " << i;
      EXPECT_EQ(outline_glyph_count(list) == glyph_count(list), c.outlines[i])
          << c.name << " frame " << i;
      EXPECT_TRUE(outline_glyph_count(list) == 0 || c.outlines[i]) << c.name << " frame " << i;
      (void)rt_->texts.text->frame_upkeep(true);
      next_pass();
    }
  }
  EXPECT_FALSE(rt_->texts.text->outline_glyphs);
}

// Two nodes drawing one laid-out text (an element and its leaving copy)
// each draw it by their own scale: the one at rest draws masks while the
// other scales, whichever is drawn first, and neither's glyphs depend on
// how often a pass draws them.
TEST_F(ContentPaint, EachNodeOfOneLayoutDrawsByItsOwnScale) {
  set_text(label("Shared"));
  RetainedNode copy = rt_->tree.nodes[0];
  copy.node_id = 8;
  copy.path = "#1";
  rt_->tree.nodes.push_back(std::move(copy));
  rt_->texts.text->set_text_render_mode(TextRenderMode::Outline);
  rt_->texts.text->atlas.gpu_fill_state = GpuFillState::GpuFills;
  ContentPaintCx scaling = cx();
  scaling.scale = 1.3f;
  scaling.raster_mode = RasterMode::Fixed;
  const auto outlines = [&](std::uint32_t index, const ContentPaintCx& c) {
    const std::vector<Instance> list = paint_node(index, c);
    EXPECT_GT(glyph_count(list), 5u);
    return outline_glyph_count(list) == glyph_count(list);
  };
  struct Pass {
    bool first_scales;   // node 0 scales, else node 1
    bool scaled_first;   // the scaling node is drawn first
    bool rest_outlines;  // the node at rest draws from outlines
  } passes[] = {
      {true, true, false},   {true, false, false}, {false, true, true},
      {false, false, false}, {true, true, true},   {true, true, false},
  };
  for (std::size_t i = 0; i < std::size(passes); ++i) {
    const Pass& p = passes[i];
    const std::uint32_t scaled = p.first_scales ? 0 : 1;
    const std::uint32_t rest = 1 - scaled;
    for (int twice = 0; twice < 2; ++twice) {
      const bool early = p.scaled_first && outlines(scaled, scaling);
      EXPECT_EQ(outlines(rest, cx()), p.rest_outlines) << "pass " << i;
      EXPECT_TRUE(early || outlines(scaled, scaling)) << "pass " << i;
    }
    next_pass();
  }
}

// A text whose lines the band misses draws no glyph and leaves no run record
// or glyph cache entry behind; what it draws besides its glyphs (span boxes,
// a selection) is still drawn. Once the band reaches it, it draws.
TEST_F(ContentPaint, TextOutsideTheBandDrawsNoGlyphs) {
  TextSpan background;
  background.start = 0, background.end = 5;
  background.background = SpanBackground{{0.9f, 0.8f, 0.2f, 0.5f}, 0};
  const std::vector<NodeTextRange> selection{{0, 0, 5}};
  struct Case {
    const char* what;
    std::vector<TextSpan> runs;
    std::uint8_t selectable;
    std::size_t records_below;  // drawn while the band lies below the text
  } cases[] = {
      {"glyphs alone", {}, 0, 0},
      {"a span background", {background}, 0, 1},
      {"a selection", {}, 1, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    TextSpec spec = label("Below the band");
    spec.runs = c.runs;
    spec.selectable = c.selectable;
    set_text(spec);
    ContentPaintCx below = cx();
    below.band_top = 500;
    below.band_bottom = 900;
    const std::vector<Instance> drawn = paint(below, selection);
    EXPECT_EQ(drawn.size(), c.records_below) << c.what;
    EXPECT_EQ(glyph_count(drawn), 0u) << c.what;
    EXPECT_EQ(draw_items_, 0u) << c.what;
    EXPECT_EQ(rt_->paint.content.glyph_runs.size(), 0u) << c.what;
    EXPECT_EQ(rt_->texts.text->glyph_cache().entry_count(), 0u) << c.what;
    EXPECT_EQ(glyph_count(paint(cx(), selection)), 12u) << c.what;  // "Belowtheband"
    EXPECT_EQ(draw_items_, 12u) << c.what;
  }
}

// A band reaches a layout's lines from their top at its origin to the last
// one's bottom, both ends included; a band that ends above the origin, or
// ends nowhere, reaches none.
TEST_F(ContentPaint, BandReachesTheLinesBetweenOriginAndLastBottom) {
  set_text(label("One line"));
  const textlayout::Layout& layout = *std::get<TextLayout>(*rt_->tree.nodes[0].measured_text);
  ASSERT_EQ(layout.lines.size(), 1u);
  const float bottom = layout.lines[0].metrics.bottom;
  ASSERT_GT(bottom, 0.0f);
  struct Case {
    const char* what;
    float top, bottom;
    bool reaches;
  } cases[] = {
      {"ends above the origin", -80.0f, -0.5f, false},
      {"ends at the origin", -80.0f, 0.0f, true},
      {"within the line", 1.0f, 2.0f, true},
      {"starts at the last bottom", bottom, bottom + 40.0f, true},
      {"starts below the last bottom", bottom + 0.5f, bottom + 40.0f, false},
      {"ends nowhere", -80.0f, std::nanf(""), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(band_reaches_lines(layout, c.top, c.bottom), c.reaches) << c.what;
}

// Glyphs that may take the selected-text colour are emitted every frame;
// runs not drawn for 64 passes are dropped.
TEST_F(ContentPaint, SelectedTextIsNeverCachedAndRunsAgeOut) {
  TextSpec spec = label("Selected");
  spec.selectable = 1;
  auto extras = base::Rc<TextExtras>::make();
  TextColors own;
  own.tag = 1;  // with a selected-text colour
  own.colors[2] = {1, 1, 1, 1};
  extras.make_mut().color_override = own;
  spec.extras = extras;
  set_text(spec);
  rt_->window.activity = WindowActivity::Active;
  const std::vector<NodeTextRange> selection{{0, 0, 3}};
  const std::vector<Instance> selected = paint(cx(), selection);
  EXPECT_EQ(rt_->paint.content.glyph_runs.size(), 0u);
  std::size_t white = 0;
  for (const Instance& r : selected)
    white += r.params.y == kGlyph && r.fill == Vec4{1, 1, 1, 1} ? 1 : 0;
  EXPECT_EQ(white, 3u);  // "Sel"
  paint(cx());
  EXPECT_EQ(rt_->paint.content.glyph_runs.size(), 1u);
  for (int i = 0; i < 63; ++i)
    rt_->paint.content.glyph_runs.begin_pass();
  EXPECT_EQ(rt_->paint.content.glyph_runs.size(), 1u);
  for (int i = 0; i < 64; ++i)
    rt_->paint.content.glyph_runs.begin_pass();
  EXPECT_EQ(rt_->paint.content.glyph_runs.size(), 0u);
}

// A label with a link over a background span, a selection and a mark.
TEST_F(ContentPaint, LabelWithLinkAndSelectionDump) {
  TextSpec spec = label("See the docs now");
  spec.selectable = 1;
  TextSpan background;
  background.start = 8, background.end = 12;
  background.background = SpanBackground{{0.9f, 0.8f, 0.2f, 0.5f}, 0};
  spec.runs = {background};
  auto extras = base::Rc<TextExtras>::make();
  TextLink link;
  link.target = "https://docs";
  link.start = 8, link.end = 12;
  link.hover_style = LinkStyle{.text_color = Color{0, 0, 1, 1},
                               .background = Color{0.2f, 0.4f, 1, 0.3f},
                               .border = std::nullopt,
                               .underline = Color{0, 0, 1, 1},
                               .border_width = 0};
  extras.make_mut().links.push_back(link);
  spec.extras = extras;
  set_text(spec);
  const std::vector<NodeTextRange> selection{{0, 4, 10}, {0, 0, 16}};
  const std::vector<NodeTextRange> marks{{0, 13, 16}, {1, 0, 3}};
  std::string made;
  for (SrgbColors frame : {SrgbColors::Off, SrgbColors::On}) {
    rt_->paint.srgb_colors = frame;
    made += frame == SrgbColors::On ? "srgb\n" : "linear\n";
    made += dumps::dump(paint(cx(), selection, marks));
  }
  dumps::expect_dump("label_link_selection", made);
}

// Rounded fill-only boxes, then rounded rings, then square boxes, each kind
// in the order the painters produced it: underlines draw over backgrounds.
TEST(TextBoxes, UnderlinesDrawOverBackgrounds) {
  auto box = [](float radius, std::uint32_t ring, std::uint32_t byte) {
    DecorationRect b;
    b.radius = radius;
    b.outline = ring;
    b.last_byte = byte;
    return b;
  };
  std::vector<DecorationRect> list{box(0, 0, 1), box(4, 1, 2), box(4, 0, 3), box(0, 1, 4),
                                   box(4, 0, 5)};
  sort_text_boxes(list);
  std::vector<std::uint32_t> order;
  for (const DecorationRect& b : list)
    order.push_back(b.last_byte);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 5, 2, 1, 4}));
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

constexpr NodeId kOwner = 9;
const Color kOld{1, 0, 0, 1};
const Color kNew{0, 0, 1, 1};

void add_owner(Scene& scene) {
  NodeInit init;
  init.frame = Rect{0, 0, 10, 10};
  scene.insert_node(kOwner, std::nullopt, init, PresenceRecord{}, 0);
}

TEST(AnimateColorChannel, PlainAndPerceptualChannels) {
  struct Case {
    const char* what;
    bool running;  // a track runs before the change
    std::optional<Color> previous;
    bool perceptual;
    bool track_after;
  } cases[] = {
      {"plain, unchanged: nothing", false, kNew, false, false},
      {"plain, no previous colour: nothing to start from", false, std::nullopt, false, false},
      {"plain: starts from the previous colour", false, kOld, false, true},
      {"plain: a running track is retargeted", true, std::nullopt, false, true},
      {"perceptual: no track, nothing", false, kOld, true, false},
      {"perceptual: a running track is retargeted", true, kOld, true, true},
  };
  for (const Case& c : cases) {
    Scene scene;
    add_owner(scene);
    if (c.running) scene.animate_color(kOwner, 64, ValueKind::Color, kOld, 0.3f, 0.0f);
    animate_color_channel(scene, kOwner, 64, c.previous, kNew, 0.3f, 0.0f, c.perceptual);
    EXPECT_EQ(scene.store().has_track(kOwner, 64), c.track_after) << c.what;
    if (!c.track_after) continue;
    // The track heads for the new colour and has not reached it.
    for (int i = 1; i <= 120; ++i) {
      scene.advance_time(i / 60.0);
      scene.step();
    }
    std::optional<Color> settled = scene.color(kOwner, 64);
    ASSERT_TRUE(settled) << c.what;
    EXPECT_NEAR(settled->b, 1.0f, 0.01f) << c.what;
    EXPECT_NEAR(settled->r, 0.0f, 0.01f) << c.what;
  }
}

TEST(ContentColor, ChannelThenHoverThenTint) {
  Scene scene;
  add_owner(scene);
  ContentPaintCx cx;
  EXPECT_EQ(content_color(scene, kOwner, kOld, kNew, cx), kOld);
  cx.hover_mix = 0.5f;
  EXPECT_EQ(content_color(scene, kOwner, kOld, kNew, cx), (Color{0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(content_color(scene, kOwner, kOld, std::nullopt, cx), kOld);
  cx.tint_on = true;
  cx.tint = {0, 1, 0, 1};
  cx.tint_amount = 1;
  EXPECT_EQ(content_color(scene, kOwner, kOld, kNew, cx), (Color{0, 1, 0, 1}));
  // A live track of the content channel stands in for the base colour,
  // even one that changed this frame.
  scene.animate_color(kOwner, kContentColorChannel, ValueKind::Color, kNew, 0.3f, 0.0f);
  for (int i = 1; i <= 120; ++i)
    scene.advance_time(i / 60.0);
  ContentPaintCx plain;
  const Color live = content_color(scene, kOwner, kOld, std::nullopt, plain);
  EXPECT_NEAR(live.b, 1.0f, 0.01f);
  EXPECT_NEAR(live.r, 0.0f, 0.01f);
}

// A live text whose layout is 120 pixels wide in a node of 100 with 5 of
// padding on each side, at device scale 1.
TEST(TextOverflowBox, FitsOverflowsAndNotText) {
  auto rt = std::make_unique<Runtime>(400, 200, 1, 0, TextContext::empty());
  auto node = [&](float layout_width, bool rtl, bool live, bool text) {
    RetainedNode n;
    n.size = {100, 20};
    n.insets = {5, 0, 5, 0};
    if (text) {
      TextSpec spec;
      if (live) {
        auto extras = base::Rc<TextExtras>::make();
        extras.make_mut().live_text = LiveText::make("live");
        spec.extras = extras;
      }
      n.text = base::Rc<TextSpec>::make(std::move(spec));
      textlayout::Layout layout;
      layout.width = layout_width;
      layout.rtl = rtl;
      n.measured_text = TextLayout::make(std::move(layout));
    }
    rt->tree.nodes.push_back(std::move(n));
    return static_cast<std::uint32_t>(rt->tree.nodes.size() - 1);
  };
  const OverflowQuery q{.rect = {10, 0, 110, 20},
                        .span_start = 10,
                        .span_end = 110,
                        .content_scale = 1,
                        .clip = {0, 0, 60, 200}};
  struct Case {
    const char* what;
    std::uint32_t node;
    TextOverflow state;
    Vec4 rect;
  } cases[] = {
      {"no text", node(0, false, false, false), TextOverflow::NotText, q.rect},
      {"a text that is not live", node(50, false, false, true), TextOverflow::NotText, q.rect},
      {"fits: the end edge reaches the box",
       node(50, false, true, true),
       TextOverflow::Fits,
       {15, 0, 105, 20}},
      {"within half a pixel of its box",
       node(90.4f, false, true, true),
       TextOverflow::Fits,
       {15, 0, 105.4f, 20}},
      {"wider than its box",
       node(120, false, true, true),
       TextOverflow::Overflows,
       {15, 0, 105, 20}},
      {"right to left: the start edge moves",
       node(90.4f, true, true, true),
       TextOverflow::Fits,
       {14.6f, 0, 105, 20}},
  };
  for (const Case& c : cases) {
    const OverflowBox box = text_overflow_box(paint_records(*rt), c.node, q);
    EXPECT_EQ(box.state, c.state) << c.what;
    EXPECT_NEAR(box.rect.x, c.rect.x, 1e-4f) << c.what;
    EXPECT_NEAR(box.rect.z, c.rect.z, 1e-4f) << c.what;
    if (c.state != TextOverflow::NotText) {
      EXPECT_EQ(box.clipped.z, 60.0f) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarn
