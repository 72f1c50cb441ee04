#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-text/icon/records.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/shape.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/plain_records.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

// The keep values of a one-node tree at their frame defaults, as the
// growth tables give them when no row grows.
void default_keep_values(Runtime& rt) {
  GrowthPaint growth;
  growth.reset(1);
  rt.paint.keep.take(growth);
}

// The same but for the node's value `value`, which a growing row set.
void keep_value_set(Runtime& rt, int value, float set) {
  GrowthPaint growth;
  growth.reset(1);
  growth.at_defaults = false;
  std::vector<float>* const rows[3] = {&growth.row_shift, &growth.row_extent, &growth.row_fade};
  (*rows[value])[0] = set;
  rt.paint.keep.take(growth);
}

TEST(PaintKeep, KeyFollowsTheKeepValuesBitForBit) {
  auto rt = make_runtime();
  add_node(*rt, std::nullopt, "a");
  default_keep_values(*rt);
  const std::uint64_t first = paint_keep_key(paint_records(*rt), 0);
  default_keep_values(*rt);
  EXPECT_EQ(paint_keep_key(paint_records(*rt), 0), first) << "a new frame with the same values";

  struct Case {
    int value;
    float set;
  };
  for (const Case c : {Case{1, 0.0f}, Case{0, -0.0f}, Case{2, 3.0f}}) {
    default_keep_values(*rt);
    keep_value_set(*rt, c.value, c.set);
    EXPECT_NE(paint_keep_key(paint_records(*rt), 0), first) << c.value;
    default_keep_values(*rt);
    EXPECT_EQ(paint_keep_key(paint_records(*rt), 0), first)
        << "the defaults again after " << c.value;
  }
  default_keep_values(*rt);
  rt->paint.keep.layers = {2};
  EXPECT_NE(paint_keep_key(paint_records(*rt), 0), first) << "the layer byte joins the key";
}

// A pass whose keep values are the growth tables' defaults for every node,
// with no layer bytes, knows each node's key and mark without its tables:
// the key is the one the tables give. A value off the defaults, a layer
// byte or tables sized for another tree are read again.
TEST(PaintKeep, DefaultValuesGiveEveryNodeTheirKey) {
  auto rt = make_runtime();
  add_node(*rt, std::nullopt, "a");
  default_keep_values(*rt);
  EXPECT_TRUE(keys_at_defaults(rt->paint.keep, 1));
  EXPECT_EQ(paint_keep_key(paint_records(*rt), 0), kDefaultsKeepKey);
  struct Case {
    const char* what;
    void (*change)(Runtime&);
    std::size_t nodes;
  } cases[] = {
      {"a value set", [](Runtime& r) { keep_value_set(r, 1, 0.0f); }, 1},
      {"a layer byte", [](Runtime& r) { r.paint.keep.layers = {2}; }, 1},
      {"tables of another tree", [](Runtime&) {}, 2},
  };
  for (const Case& c : cases) {
    default_keep_values(*rt);
    c.change(*rt);
    EXPECT_FALSE(keys_at_defaults(rt->paint.keep, c.nodes)) << c.what;
  }
}

TEST(PaintKeep, Eligibility) {
  auto rt = make_runtime();
  add_node(*rt, std::nullopt, "a");
  const std::uint64_t id = rt->tree.nodes[0].node_id;
  default_keep_values(*rt);
  const std::vector<std::uint32_t> none, listed{0};
  EXPECT_TRUE(paint_keep_eligible(paint_records(*rt), 0, none, none));
  EXPECT_FALSE(paint_keep_eligible(paint_records(*rt), 0, listed, none));
  EXPECT_FALSE(paint_keep_eligible(paint_records(*rt), 0, none, listed));

  rt->paint.keep.held_values[id] = std::nullopt;
  EXPECT_TRUE(paint_keep_eligible(paint_records(*rt), 0, none, none)) << "an entry without a value";
  rt->paint.keep.held_values[id] = 7u;
  EXPECT_FALSE(paint_keep_eligible(paint_records(*rt), 0, none, none));
  rt->paint.keep.held_values.clear();
  rt->paint.keep.held_ids[1].insert(id);
  EXPECT_FALSE(paint_keep_eligible(paint_records(*rt), 0, none, none));
  rt->paint.keep.held_ids[1].clear();

  keep_value_set(*rt, 2, 0.0f);
  EXPECT_FALSE(paint_keep_eligible(paint_records(*rt), 0, none, none)) << "the builder marked it";
}

TEST(PaintKeep, SignatureMarksOptionalGroups) {
  const std::uint64_t absent = paint_signature(PaintSignature().add(1.0f).group(false));
  const std::uint64_t present = paint_signature(PaintSignature().add(1.0f).group(true));
  const std::uint64_t filled =
      paint_signature(PaintSignature().add(1.0f).group(true).add(std::uint64_t{0}));
  EXPECT_NE(absent, present);
  EXPECT_NE(present, filled);
  EXPECT_NE(paint_signature(PaintSignature().add(0.0f)),
            paint_signature(PaintSignature().add(-0.0f)));
  EXPECT_EQ(paint_signature(PaintSignature().add(std::uint64_t{5})), base::fx_hash(5u));
}

// Floats are hashed two to a word: each one counts, in its place, and so
// does an odd one left over.
TEST(PaintKeep, SignatureReadsEveryFloatInPlace) {
  using Floats = std::vector<float>;
  const auto sign = [](const Floats& v) {
    return paint_signature(PaintSignature().add(std::span<const float>(v)));
  };
  const std::pair<Floats, Floats> differ[] = {
      {{1, 2}, {2, 1}},        {{1, 2, 3}, {1, 2, 4}},       {{1, 2, 3}, {1, 2}},
      {{0.0f, 1}, {-0.0f, 1}}, {{1, 2, 3, 4}, {1, 2, 4, 3}}, {{1, 2}, {1, 2, 0}},
  };
  for (const auto& [a, b] : differ)
    EXPECT_NE(sign(a), sign(b)) << a.size() << " against " << b.size() << " floats";
  EXPECT_EQ(sign({1, 2, 3}), sign({1, 2, 3}));
}

// The record's words are packed side by side: each field moves the hash
// on its own.
TEST(PaintKeep, RecordHashReadsEachWord) {
  const auto with = [](auto change) {
    PaintRecord r;
    change(r);
    return paint_record_hash(r);
  };
  const std::uint64_t hashes[] = {
      with([](PaintRecord&) {}),
      with([](PaintRecord& r) { r.owner = 1; }),
      with([](PaintRecord& r) { r.rotation = 1; }),
      with([](PaintRecord& r) { r.in_cache_layer = 1; }),
      with([](PaintRecord& r) { r.skip = 1; }),
      with([](PaintRecord& r) { r.hidden = 1; }),
      with([](PaintRecord& r) { r.raster_mode = 1; }),
      with([](PaintRecord& r) { r.unsnapped = 1; }),
  };
  for (std::size_t i = 0; i < std::size(hashes); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(hashes[i], hashes[j]) << "fields " << i << " and " << j;
  }
}

// The record's floats are read two a word where they sit: the hash is the
// signature of the floats in their hashed order, and each float, clip
// edge or rounded corner moves it on its own.
TEST(PaintKeep, RecordHashReadsEachFloatInPlace) {
  PaintRecord r;
  float next = 1.0f;
  const auto fill = [&](auto&... fields) { ((fields = next++), ...); };
  for (SoftClip* c : {&r.clip.current, &r.clip.visible}) {
    fill(c->clip.x, c->clip.y, c->clip.z, c->clip.w, c->fade_widths.x, c->fade_widths.y,
         c->fade_widths.z, c->fade_widths.w, c->fade_starts.x, c->fade_starts.y, c->fade_starts.z,
         c->fade_starts.w);
  }
  r.clip.rounded.emplace();
  RoundedClip& round = *r.clip.rounded;
  fill(round.rect.x, round.rect.y, round.rect.z, round.rect.w, round.radii[0], round.radii[1],
       round.radii[2], round.radii[3]);
  fill(r.opacity[0], r.opacity[1], r.first_child_opacity, r.layer_opacity, r.scale, r.blur,
       r.scale_shift_x, r.scale_shift_y, r.origin_x, r.origin_y, r.offset_x, r.offset_y, r.hover);
  PaintSignature s;
  std::vector<float> floats;
  for (float v = 1.0f; v < 25.0f; ++v)
    floats.push_back(v);
  s.add(std::span<const float>(floats)).group(true);
  floats.clear();
  for (float v = 25.0f; v < 33.0f; ++v)
    floats.push_back(v);
  s.add(std::span<const float>(floats));
  floats.clear();
  for (float v = 33.0f; v < 46.0f; ++v)
    floats.push_back(v);
  s.add(std::span<const float>(floats)).add(std::uint64_t{0}).add(std::uint64_t{0}).group(false);
  EXPECT_EQ(paint_record_hash(r), paint_signature(s));

  const std::uint64_t all = paint_record_hash(r);
  std::vector<float*> fields;
  for (SoftClip* c : {&r.clip.current, &r.clip.visible}) {
    for (Vec4* v : {&c->clip, &c->fade_widths, &c->fade_starts})
      fields.insert(fields.end(), {&v->x, &v->y, &v->z, &v->w});
  }
  fields.insert(fields.end(), {&round.rect.x,
                               &round.rect.y,
                               &round.rect.z,
                               &round.rect.w,
                               &round.radii[0],
                               &round.radii[1],
                               &round.radii[2],
                               &round.radii[3],
                               &r.opacity[0],
                               &r.opacity[1],
                               &r.first_child_opacity,
                               &r.layer_opacity,
                               &r.scale,
                               &r.blur,
                               &r.scale_shift_x,
                               &r.scale_shift_y,
                               &r.origin_x,
                               &r.origin_y,
                               &r.offset_x,
                               &r.offset_y,
                               &r.hover});
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const float held = *fields[i];
    *fields[i] = -held;
    EXPECT_NE(paint_record_hash(r), all) << "float " << i;
    *fields[i] = held;
  }
}

TEST(PaintKeep, PlainNodes) {
  RetainedNode node;
  EXPECT_TRUE(is_plain_node(node));
  const auto with = [](auto change) {
    RetainedNode n;
    change(n);
    return is_plain_node(n);
  };
  EXPECT_FALSE(with([](RetainedNode& n) {
    n.semantics = base::Rc<Semantics>::make();
    n.semantics->make_mut().scroll = ScrollSetting::Scrolls;
  }));
  EXPECT_TRUE(with([](RetainedNode& n) { n.semantics = base::Rc<Semantics>::make(); }));
  EXPECT_FALSE(with([](RetainedNode& n) { n.aux_factor = 0.5f; }));
  EXPECT_FALSE(with([](RetainedNode& n) {
    n.visual = base::Rc<ElVisual>::make();
    n.visual->make_mut().shape = base::Rc<Shape>::make();
  }));
  EXPECT_FALSE(with([](RetainedNode& n) {
    n.decor = base::Rc<Decor>::make();
    n.decor->make_mut().border_width = 1.0f;
  }));
  EXPECT_FALSE(with([](RetainedNode& n) {
    n.visual = base::Rc<ElVisual>::make();
    n.visual->make_mut().image = LiveImage();
  })) << "a picture";
  EXPECT_FALSE(with([](RetainedNode& n) {
    static const icon::IconSource kDot{"dot", R"(<circle cx="8" cy="8" r="4"/>)", 16};
    n.visual = base::Rc<ElVisual>::make();
    n.visual->make_mut().icon = &kDot;
  })) << "an icon";
  EXPECT_FALSE(with([](RetainedNode& n) {
    n.extras = base::Rc<Extras>::make();
    n.extras->make_mut().text_input_target = 1;
  })) << "a text-input target";
}

std::vector<Instance> paint(const std::vector<ShapeItem>& items, float opacity = 1.0f,
                            bool srgb = false) {
  DisplayList list;
  paint_shape(list, items, ShapePlacement{{10.0f, 20.0f}, {2.0f, 2.0f}, 1.0f}, opacity, srgb,
              kUnboundedClip, ClipFade{});
  return list.instances;
}

const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

TEST(PaintShape, StrokeSegments) {
  const std::vector<Point> tri{{0, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(paint({ShapeStroke{tri, kRed, 2.0f, true, false}}).size(), 3u) << "closed";
  EXPECT_EQ(paint({ShapeStroke{tri, kRed, 2.0f, false, false}}).size(), 2u) << "open";
  EXPECT_TRUE(paint({ShapeStroke{{{1, 1}}, kRed, 2.0f, false, false}}).empty());

  const std::vector<Instance> thin =
      paint({ShapeStroke{{{0, 0}, {5, 0}}, kRed, 0.4f, false, true}});
  ASSERT_EQ(thin.size(), 1u);
  const Instance& s = thin[0];
  EXPECT_EQ(s.rect, (Vec4{10.0f - 1.5f, 20.0f - 1.5f, 10.0f + 3.0f, 3.0f})) << "margin 0.5 + 1";
  EXPECT_EQ(s.radii, (Vec4{10.0f, 20.0f, 20.0f, 20.0f}));
  EXPECT_EQ(s.params, (Vec4{0.2f, 5.0f, 1.0f, 1.0f}));
  EXPECT_EQ(s.fill, (Vec4{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(PaintShape, FillsTriangulateAndFaintItemsEmitNothing) {
  const std::vector<Point> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<Instance> fill = paint({ShapeFill{square, kRed}});
  ASSERT_EQ(fill.size(), 2u);
  EXPECT_EQ(fill[0].params.y, 6.0f);
  EXPECT_EQ(fill[0].uv.z, 0.0f);

  EXPECT_TRUE(paint({ShapeFill{square, Color{1, 0, 0, 0.0004f}}}).empty());
  EXPECT_EQ(paint({ShapeFill{square, Color{1, 0, 0, 0.001f}}}).size(), 2u);
  EXPECT_TRUE(paint({ShapeFill{square, kRed}}, 0.0004f).empty()) << "alpha after opacity";

  const std::vector<Instance> encoded =
      paint({ShapeFill{square, Color{0.5f, 0, 0, 0.5f}}}, 1.0f, true);
  ASSERT_FALSE(encoded.empty());
  EXPECT_NEAR(encoded[0].fill.x, 0.7354f * 0.5f, 1e-4);
  EXPECT_EQ(encoded[0].fill.w, 0.5f);
}

}  // namespace
}  // namespace tarn
