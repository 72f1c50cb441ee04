#include "tarn/testing/render_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "tarn-core/image_atlas.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn/el/el.h"
#include "tarn/render/cpu_boot/image_pages.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/paint/test_icons.h"

namespace tarn {
namespace {

using testing::SceneSize;
using testing::SceneTheme;

std::array<std::uint8_t, 4> pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The runtime's window clear colour for the tree, committed on its own
// runtime, as straight 8-bit RGBA.
std::array<std::uint8_t, 4> clear_of(const El& tree) {
  Runtime runtime(64, 40, 1.0f, 1, TextContext::empty());
  testing::ScriptedHooks hooks(StatesView{});
  hooks.on_view = [&tree] { return tree; };
  HandlerCx cx;
  runtime.build_and_commit(hooks, cx, {});
  const Color c = runtime.window_clear_color();
  auto byte = [&](float premultiplied) {
    const float straight = c.a > 0.0f ? premultiplied / c.a : 0.0f;
    return static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
  };
  return {byte(c.r), byte(c.g), byte(c.b), static_cast<std::uint8_t>(std::lround(c.a * 255.0f))};
}

// Where nothing is painted the picture keeps the runtime's window clear
// colour; a content background covers the whole picture.
TEST(RenderScene, StartsFromTheWindowClearColour) {
  El bare = kit_root(El{}.key("content"), {});
  RgbaImage image = testing::render_scene(bare, SceneSize{64, 40, 1.0f, SceneTheme::Dark});
  ASSERT_EQ(image.width, 64u);
  ASSERT_EQ(image.height, 40u);
  EXPECT_FALSE(image.premultiplied);
  EXPECT_EQ(pixel(image, 0, 0), clear_of(bare));
  EXPECT_EQ(pixel(image, 63, 39), clear_of(bare));

  El red = kit_root(El{}.key("content").background(Color{1.0f, 0.0f, 0.0f, 1.0f}), {});
  image = testing::render_scene(red, SceneSize{64, 40, 1.0f, SceneTheme::Dark});
  EXPECT_EQ(pixel(image, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(image, 63, 39), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

// A laid-out box is painted over the clear colour, at device pixels.
TEST(RenderScene, PaintsTheLaidOutTree) {
  El box = El{}.key("box")
               .absolute_at(10, 6)
               .width(Dimension::points(20))
               .height(Dimension::points(12))
               .background(Color{1.0f, 0.0f, 0.0f, 1.0f});
  El root = kit_root(El{}.key("content").child(std::move(box)), {});
  for (float scale : {1.0f, 2.0f}) {
    RgbaImage image = testing::render_scene(root, SceneSize{64, 40, scale, SceneTheme::Dark});
    auto at = [&](float x, float y) {
      return pixel(image, static_cast<std::uint32_t>(x * scale),
                   static_cast<std::uint32_t>(y * scale));
    };
    EXPECT_EQ(at(20, 12), (std::array<std::uint8_t, 4>{255, 0, 0, 255})) << scale;
    EXPECT_EQ(at(5, 3), clear_of(root)) << scale;
    EXPECT_EQ(at(40, 12), clear_of(root)) << scale;
  }
}

TEST(RenderScene, ScaleGivesDevicePixelsAndThePresentClearsIncompleteText) {
  text_incomplete().store(true);
  RgbaImage image = testing::render_scene(kit_root(El{}.key("content"), {}),
                                          SceneSize{30, 20, 2.0f, SceneTheme::Light});
  EXPECT_EQ(image.width, 60u);
  EXPECT_EQ(image.height, 40u);
  EXPECT_FALSE(text_incomplete().load());
}

// Frames are sRGB-encoded: a colour given as sRGB bytes reads back as the
// same bytes, mid-tones included, alone and blended half over another.
TEST(RenderScene, HexColoursReadBackAsTheirBytes) {
  struct Case {
    std::string_view hex;
    std::array<std::uint8_t, 4> expected;
  };
  const Case cases[] = {
      {"#808080", {128, 128, 128, 255}},
      {"#0D0F14", {13, 15, 20, 255}},
      {"#F1F2F4", {241, 242, 244, 255}},
      {"#3B82F6", {59, 130, 246, 255}},
  };
  for (const Case& c : cases) {
    const Color color = *parse_hex_color(c.hex);
    El root = kit_root(El{}.key("content").background(color), {});
    EXPECT_EQ(pixel(testing::render_scene(root, SceneSize{16, 8, 1.0f, SceneTheme::Dark}), 8, 4),
              c.expected)
        << c.hex;
  }
  // Blending happens on the encoded values, as a browser composites:
  // half white over black gives byte 128, not the linear midpoint 188.
  El half = El{}.key("half")
                .absolute_at(0, 0)
                .width(Dimension::points(16))
                .height(Dimension::points(8))
                .background(Color{1.0f, 1.0f, 1.0f, 0.5f});
  El root = kit_root(
      El{}.key("content").background(Color{0.0f, 0.0f, 0.0f, 1.0f}).child(std::move(half)), {});
  const auto blended =
      pixel(testing::render_scene(root, SceneSize{16, 8, 1.0f, SceneTheme::Dark}), 8, 4);
  EXPECT_NEAR(blended[0], 128, 1);
  EXPECT_EQ(blended[3], 255);
}

// Whole pictures through the pipeline, against committed references:
// shaped text in three scripts with a colour emoji; boxes with rounded
// corners, borders and a gradient; an icon, a shadow and a clip fade.
TEST(RenderScene, MatchesItsReferences) {
  const Color ink{0.9f, 0.9f, 0.92f, 1.0f};
  auto text_lines = [&] {
    return El{}.key("lines").absolute_at(8, 8).child(
        el::text(
            "Latin, \u05E2\u05D1\u05E8\u05D9\u05EA, \u0627\u0644\u0639\u0631\u0628\u064A\u0629 "
            "\U0001F600")
            .text_style(el::TextStyle{.size = 16.0f})
            .color(ink));
  };
  El boxes = El{}.key("boxes")
                 .absolute_at(8, 48)
                 .gap(8, 8)
                 .child(El{}.key("rounded")
                            .width(Dimension::points(60))
                            .height(Dimension::points(32))
                            .radius(8)
                            .background(Color{0.2f, 0.4f, 0.9f, 1.0f})
                            .border(2, Color{1.0f, 1.0f, 1.0f, 1.0f}))
                 .child(El{}.key("gradient")
                            .width(Dimension::points(60))
                            .height(Dimension::points(32))
                            .radius(16)
                            .vertical_gradient(Color{0.9f, 0.3f, 0.1f, 1.0f},
                                               Color{0.1f, 0.1f, 0.4f, 1.0f}));
  // An icon, a box casting a soft shadow, and a row of bars that fades out
  // towards its clipped right edge.
  auto bars = El{}.key("bars")
                  .width(Dimension::points(60))
                  .height(Dimension::points(32))
                  .soft_clip({0, 0, 0, 0}, {0, 0, 24, 0})
                  .gap(4, 0);
  for (int i = 0; i < 8; ++i)
    bars = std::move(bars).child(El{}.key("bar-" + std::to_string(i))
                                     .width(Dimension::points(4))
                                     .height(Dimension::points(32))
                                     .background(Color{0.95f, 0.75f, 0.2f, 1.0f}));
  El decorations =
      El{}.key("decorations")
          .absolute_at(8, 16)
          .gap(12, 12)
          .child(El{}.key("icon")
                     .width(Dimension::points(32))
                     .height(Dimension::points(32))
                     .icon(test_icons::kSquare))
          .child(El{}.key("shadowed")
                     .width(Dimension::points(60))
                     .height(Dimension::points(32))
                     .radius(6)
                     .background(Color{0.85f, 0.87f, 0.9f, 1.0f})
                     .shadow(
                         Shadow{.offset_y = 4, .blur = 10, .color = Color{0.4f, 0.6f, 1.0f, 0.9f}}))
          .child(std::move(bars));
  struct Case {
    std::string_view name;
    El tree;
    float scale;
  };
  Case cases[] = {
      {"text-scripts", kit_root(El{}.key("content").child(text_lines()), {}), 1.0f},
      {"text-scripts-2x", kit_root(El{}.key("content").child(text_lines()), {}), 2.0f},
      {"boxes", kit_root(El{}.key("content").child(std::move(boxes)), {}), 1.0f},
      {"decorations", kit_root(El{}.key("content").child(std::move(decorations)), {}), 1.0f},
  };
  for (Case& c : cases) {
    RgbaImage image = testing::render_scene(c.tree, SceneSize{240, 96, c.scale, SceneTheme::Dark});
    testing::expect_matches_reference(image, c.name);
  }
}

El sized(std::string key, float width, float height) {
  return El{}.key(std::move(key)).width(Dimension::points(width)).height(Dimension::points(height));
}

// What an element declares of its decorations reaches the picture: a
// dashed border, stop gradients (angled linear and radial), a hover fill
// over its background while the pointer rests on it, and a cut line that
// fades out over its trailing edge.
TEST(RenderScene, ElementDecorationsMatchTheirReferences) {
  const Color ink{0.9f, 0.9f, 0.92f, 1.0f};
  const Color blue{0.2f, 0.4f, 0.9f, 1.0f};
  const std::vector<ColorStop> stops = {{0.0f, Color{0.9f, 0.2f, 0.1f, 1.0f}},
                                        {0.5f, Color{0.95f, 0.8f, 0.2f, 1.0f}},
                                        {1.0f, Color{0.1f, 0.5f, 0.9f, 1.0f}}};
  auto row = [](El a, El b) {
    return El{}.key("row").absolute_at(8, 8).gap(12, 12).child(std::move(a)).child(std::move(b));
  };
  struct Case {
    std::string_view name;
    El tree;
    std::vector<std::string> hovered;
  };
  Case cases[] = {
      {"dashed-border",
       row(sized("dashed", 60, 32).radius(6).border(2, ink).dashed_border({6, 4, 0}),
           sized("dashed-fill", 60, 32).background(blue).border(3, ink).dashed_border({2, 2, 0})),
       {}},
      {"stop-gradients",
       row(sized("linear", 60, 32)
               .radius(6)
               .stop_gradient({.linear = true, .angle = 1.5707964f}, stops),
           sized("radial", 32, 32)
               .stop_gradient({.linear = false, .radius_x = 16, .radius_y = 16}, stops)),
       {}},
      {"state-layer-hover",
       row(sized("hovered", 60, 32)
               .radius(6)
               .background(blue)
               .hover_fill(Color{1.0f, 1.0f, 1.0f, 0.25f}),
           sized("resting", 60, 32)
               .radius(6)
               .background(blue)
               .hover_fill(Color{1.0f, 1.0f, 1.0f, 0.25f})),
       {"hovered"}},
      {"truncation-fade",
       row(sized("faded", 90, 20)
               .child(el::text("A line far too long for its box")
                          .text_style(el::TextStyle{.size = 13.0f})
                          .color(ink)
                          .truncate(TextSpec::kCutEnd)
                          .truncate_fade()),
           sized("elided", 90, 20)
               .child(el::text("A line far too long for its box")
                          .text_style(el::TextStyle{.size = 13.0f})
                          .color(ink)
                          .truncate(TextSpec::kCutEnd))),
       {}},
  };
  for (Case& c : cases) {
    SceneSize size{200, 48, 2.0f, testing::SceneTheme::Dark};
    size.hovered = c.hovered;
    RgbaImage image =
        testing::render_scene(kit_root(El{}.key("content").child(std::move(c.tree)), {}), size);
    testing::expect_matches_reference(image, c.name);
  }
}

// An icon spinning once a second, in a content element; each scales its
// looping motion by its rate.
El spinning_icon(float own_rate = 1.0f, float content_rate = 1.0f) {
  El spinner = sized("spinner", 32, 32)
                   .absolute_at(8, 8)
                   .icon(test_icons::kTopBar)
                   .color(Color{0.9f, 0.9f, 0.92f, 1.0f})
                   .loop(LoopSpec{Spin{}, 1.0});
  spinner.semantics_mut().aux_scale = own_rate;
  El content = El{}.key("content").child(std::move(spinner));
  if (content_rate != 1.0f) content.semantics_mut().aux_scale = content_rate;
  return kit_root(std::move(content), {});
}

// A spinning loop turns its icon a quarter turn in a quarter of its
// period; with reduced motion it stands where it started.
TEST(RenderScene, ASpinnerTurnsWithTheClockUnlessMotionIsReduced) {
  auto spinner = [] { return spinning_icon(); };
  SceneSize size{48, 48, 1.0f, testing::SceneTheme::Dark};
  const RgbaImage start = testing::render_scene(spinner(), size);
  testing::expect_matches_reference(start, "spinner-0s");
  size.clock = 0.25;
  testing::expect_matches_reference(testing::render_scene(spinner(), size), "spinner-0.25s");
  size.reduced_motion = true;
  EXPECT_EQ(testing::render_scene(spinner(), size).pixels, start.pixels);
}

// A loop runs on its element's clock, at the element's rate times its
// parent's: the quarter turn comes after the time the rates stretch it to,
// and an element at rate 0 stands still.
TEST(RenderScene, ASpinnerTurnsAtTheRateOfItsElementsClock) {
  SceneSize size{48, 48, 1.0f, testing::SceneTheme::Dark};
  const RgbaImage start = testing::render_scene(spinning_icon(), size);
  struct Case {
    const char* name;
    float own_rate;
    float content_rate;
    double clock;
  };
  for (const Case& c : {Case{"half the rate, twice the time", 0.5f, 1.0f, 0.5},
                        Case{"a parent at twice the rate makes up for it", 0.5f, 2.0f, 0.25},
                        Case{"a parent's rate alone", 1.0f, 0.25f, 1.0}}) {
    SCOPED_TRACE(c.name);
    size.clock = c.clock;
    testing::expect_matches_reference(
        testing::render_scene(spinning_icon(c.own_rate, c.content_rate), size), "spinner-0.25s");
  }
  size.clock = 0.25;
  EXPECT_EQ(testing::render_scene(spinning_icon(0.0f), size).pixels, start.pixels);
}

// Opacity as elements declare it: a half-transparent veil over a line of
// text, and a label drawn at its resting state opacity in a card.
TEST(RenderScene, HalfTransparentElementsMatchTheirReference) {
  const Color ink{0.9f, 0.9f, 0.92f, 1.0f};
  const Color blue{0.2f, 0.4f, 0.9f, 1.0f};
  El veiled =
      sized("veiled", 110, 24)
          .child(el::text("Under the veil").text_style(el::TextStyle{.size = 13.0f}).color(ink))
          .child(sized("veil", 60, 24).absolute_at(30, 0).background(blue).opacity(0.5f));
  El card = sized("card", 60, 24)
                .radius(6)
                .background(Color{0.85f, 0.87f, 0.9f, 1.0f})
                .padding(4)
                .child(sized("label", 30, 16).radius(3).background(blue).state_opacity(0.4f, 1.0f));
  El row =
      El{}.key("row").absolute_at(8, 8).gap(12, 12).child(std::move(veiled)).child(std::move(card));
  const RgbaImage image =
      testing::render_scene(kit_root(El{}.key("content").child(std::move(row)), {}),
                            SceneSize{200, 40, 2.0f, testing::SceneTheme::Dark});
  testing::expect_matches_reference(image, "half-transparent");
}

// An effect slot keeps its place in the records for whatever the renderer
// draws there, and covers no pixels itself: an opaque card's slot is one
// record, a translucent card's is wrapped in a layer scope of its own,
// neither takes the soft edges or the rounded clip its parent hands down,
// and the picture is the one drawn without them.
TEST(RenderScene, EffectSlotsKeepTheirPlaceAndDrawNothing) {
  const Color ink{0.9f, 0.9f, 0.92f, 1.0f};
  auto scene = [&ink](bool effects) {
    auto card = [&](std::string key, float opacity) {
      El c = sized(std::move(key), 40, 24)
                 .radius(6)
                 .background(Color{0.2f, 0.4f, 0.9f, 1.0f})
                 .opacity(opacity);
      if (effects)
        c = std::move(c).effect(Effect{.value = 4, .params = {1, 2, 3, 4}, .flag = 1, .id = 7});
      return c;
    };
    El row = El{}.key("row")
                 .absolute_at(8, 8)
                 .gap(12, 12)
                 .child(card("opaque", 1.0f))
                 .child(el::text("Glow").text_style(el::TextStyle{.size = 13.0f}).color(ink))
                 .child(card("translucent", 0.5f))
                 .soft_clip({0, 0, 0, 0}, {0, 0, 16, 0})
                 .clip(8);
    return kit_root(El{}.key("content").child(std::move(row)), {});
  };
  testing::ScriptedHooks hooks(StatesView{});
  hooks.on_view = [&scene] { return scene(true); };
  const SceneSize size{160, 40, 2.0f, testing::SceneTheme::Dark};
  testing::SceneRun run(hooks, size);
  const std::vector<Instance>& records = run.runtime().paint.display_list.instances;
  std::vector<float> kinds;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].params.y != static_cast<float>(InstanceKind::Effect)) continue;
    EXPECT_EQ(records[i].fade, UVec4{}) << "slot " << i;
    EXPECT_EQ(records[i].border, (Vec4{7, 0, 0, 0})) << "slot " << i << " names its effect";
    EXPECT_EQ(records[i].params, (Vec4{1, 12, 8, 2})) << "slot " << i;
    EXPECT_EQ(records[i].uv, (Vec4{1, 2, 3, 4})) << "slot " << i;
    kinds.push_back(records[i - 1].params.y);
    kinds.push_back(records[i + 1].params.y);
  }
  ASSERT_EQ(kinds.size(), 4u) << "one slot a card";
  EXPECT_NE(kinds[0], static_cast<float>(InstanceKind::Layer)) << "the opaque card's slot is bare";
  EXPECT_EQ(kinds[2], static_cast<float>(InstanceKind::Layer));
  EXPECT_EQ(kinds[3], static_cast<float>(InstanceKind::ScopeEnd));
  const RgbaImage picture = run.picture();
  EXPECT_EQ(picture.pixels, testing::render_scene(scene(false), size).pixels);
  testing::expect_matches_reference(picture, "effect-slots");
}

// A box that moves to a place between pixels: drawn at its exact place
// while it glides, and on whole pixels once it rests.
TEST(RenderScene, AMovingBoxGlidesAndRestsOnWholePixels) {
  bool moved = false;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(moved);
  hooks.on_view = [&moved] {
    return kit_root(El{}.key("content").child(sized("mover", 20, 12)
                                                  .absolute_at(moved ? 60.4f : 8.0f, 8.3f)
                                                  .radius(3)
                                                  .background(Color{0.95f, 0.75f, 0.2f, 1.0f})),
                    {});
  };
  testing::SceneRun run(hooks, SceneSize{96, 28, 1.0f, testing::SceneTheme::Dark});
  moved = true;
  run.runtime().commit.dirty = 1;
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(run.frame()) << "still moving at frame " << i;
  testing::expect_matches_reference(run.picture(), "moving-box-gliding");
  run.settle();
  testing::expect_matches_reference(run.picture(), "moving-box-at-rest");
}

// Text that grows while it is shown brings its new words in one after
// another: while they fade in the frames keep coming, and once the last
// one has appeared the line looks as if it had been there all along.
TEST(RenderScene, GrowingTextRevealsItsNewWordsOneAfterAnother) {
  bool grown = false;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(grown);
  auto line = [](std::string_view text) {
    return el::text(text)
        .key("line")
        .text_style(el::TextStyle{.size = 14.0f})
        .color(Color{0.95f, 0.95f, 0.96f, 1.0f})
        .reveal_words(0.2f);
  };
  hooks.on_view = [&] {
    return kit_root(
        El{}.key("content").padding(6).child(line(grown ? "Words arrive one by one" : "Words")),
        {});
  };
  testing::SceneRun run(hooks, SceneSize{200, 32, 1.0f, testing::SceneTheme::Dark});
  const RgbaImage before = run.picture();
  grown = true;
  run.runtime().commit.dirty = 1;
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(run.frame()) << "still revealing at frame " << i;
  const RgbaImage revealing = run.picture();
  testing::expect_matches_reference(revealing, "reveal-words-arriving");
  ASSERT_TRUE(run.frame());
  EXPECT_NE(run.picture().pixels, revealing.pixels) << "the reveal moves on with the clock";
  EXPECT_LT(run.settle(), 60) << "the reveal ends";
  const RgbaImage done = run.picture();
  testing::expect_matches_reference(done, "reveal-words-done");
  EXPECT_NE(done.pixels, before.pixels);
  EXPECT_EQ(done.pixels,
            testing::render_scene(
                kit_root(El{}.key("content").padding(6).child(line("Words arrive one by one")), {}),
                SceneSize{200, 32, 1.0f, testing::SceneTheme::Dark})
                .pixels)
      << "a text that was there from the first frame shows at once";
}

LiveImage solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < w * h; ++i)
    pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  LiveImage image;
  image.set_pixels(w, h, std::move(pixels));
  return image;
}

TEST(ImagePages, EachPageIsAnImageWithTheRowsChangedSinceTheLastTake) {
  ImageAtlas atlas;
  const LiveImage a = solid(300, 20, {255, 0, 0, 128});
  const LiveImage wide = solid(1100, 2, {0, 255, 0, 255});
  ASSERT_TRUE(place_image_in_atlas(atlas, a, 300, 20, false, 0));
  ASSERT_TRUE(place_image_in_atlas(atlas, wide, 1100, 2, false, 0));

  std::vector<ImageRowSpan> rows = take_image_pages(atlas);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].store.stride, 1024u);
  EXPECT_EQ((std::array{rows[0].dirty, rows[0].first_dirty_row, rows[0].end_dirty_row}),
            (std::array{1u, 0u, 20u}));
  EXPECT_EQ(rows[1].store.stride, 1100u);
  const std::uint8_t* texel = &rows[0].store.pixels[(5 * 1024 + 5) * 4];
  EXPECT_EQ((std::array{texel[0], texel[3]}), (std::array<std::uint8_t, 2>{255, 128}))
      << "raw pixels stay straight; the record says so";

  rows = take_image_pages(atlas);
  EXPECT_EQ(rows[0].dirty, 0u);
  EXPECT_EQ(rows[1].dirty, 0u);
}

}  // namespace
}  // namespace tarn
