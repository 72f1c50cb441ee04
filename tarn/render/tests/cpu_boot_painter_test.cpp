/*
 * Checks the CPU painter through whole scenes and several of its helpers on their own. The scene
 * tests turn a list of instance records into a paint input, paint it into a frame buffer, and
 * compare the pixels with a PNG or with another paint by a new renderer. The incremental tests
 * keep one renderer and one buffer across frames, because reuse of earlier pixels needs both to
 * persist, and require each later frame to equal a full paint. Renderer state such as
 * bins_to_paint describes the latest paint, so tests read it before painting again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "morvex_paths.h"
#include "tarn/render/cpu_boot/damage.h"
#include "tarn/render/cpu_boot/fill.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/render/cpu_boot/raster/columns.h"
#include "tarn/render/cpu_boot/scroll.h"
#include "tarn/render/tests/cpu_boot_scenes.h"
#include "testing/png_compare.h"

namespace tarn {
namespace {

using namespace cpu_boot_test;

std::filesystem::path reference(const std::string& name) {
  return std::filesystem::path(MORVEX_SOURCE_DIR) / "tarn/render/tests/references/cpu_boot" /
         (name + ".png");
}

// Starts from a new renderer and a new frame, so nothing can be reused and the result serves as
// the full paint that other paths are measured against.
Frame paint_fresh(const Scene& scene, uint32_t pool) {
  CpuBootRenderer renderer(pool);
  Frame frame(scene.width, scene.height);
  const auto damage = paint_cpu_frame(renderer, scene.input(), frame.target());
  // The function returns a Frame, and a gtest ASSERT may only be used in a function returning
  // void, hence EXPECT.
  EXPECT_TRUE(damage.has_value()) << scene.name;
  return frame;
}

// Every pixel that differs between two frames lies in a damage rectangle.
void expect_damage_covers(const Frame& before, const Frame& after, const CpuDamage& damage) {
  for (uint32_t y = 0; y < before.height; ++y) {
    for (uint32_t x = 0; x < before.width; ++x) {
      // Frames are tightly packed at four bytes a pixel: in a frame 192 wide, pixel (3, 2) starts
      // at (2 * 192 + 3) * 4 = 1548.
      const size_t at = (size_t{y} * before.width + x) * 4;
      if (std::equal(before.pixels.begin() + at, before.pixels.begin() + at + 4,
                     after.pixels.begin() + at))
        continue;
      // Damage rectangles are half open: {64, 32, 128, 64} holds x = 64 to 127 and y = 32 to 63.
      // The casts keep the comparison signed.
      const bool covered = std::any_of(damage.begin(), damage.end(), [&](const PixelBounds& d) {
        return int32_t(x) >= d.x0 && int32_t(x) < d.x1 && int32_t(y) >= d.y0 && int32_t(y) < d.y1;
      });
      // ASSERT leaves this helper at the first uncovered pixel, which avoids one failure message
      // for each pixel of a wrong area. The calling test still goes on.
      ASSERT_TRUE(covered) << "pixel " << x << "," << y << " changed outside the damage";
    }
  }
}

TEST(CpuBootScenes, MatchTheirReferencesWithPoolsOfOneAndTwo) {
  for (const Scene& scene : referenced_scenes()) {
    const Frame one = paint_fresh(scene, 1);
    const Frame two = paint_fresh(scene, 2);
    // The split of work between threads must not show, so the two pools have to agree to the byte.
    // The PNG comparison below is given a small tolerance instead.
    EXPECT_EQ(one.pixels, two.pixels) << scene.name;
    EXPECT_TRUE(::testing::matches_png_reference(one.rgba(), reference(scene.name),
                                                 {.channel = 1, .pixels = 16}))
        << scene.name;
  }
}

TEST(CpuBootPainter, EmptyListClearsThenAnIdenticalFrameChangesNothing) {
  Scene scene = named("empty");
  CpuBootRenderer renderer(2);
  Frame frame(scene.width, scene.height);
  const auto first = paint_cpu_frame(renderer, scene.input(), frame.target());
  ASSERT_TRUE(first.has_value());
  // Nothing was painted before, so even an empty list damages the whole 192 × 128 frame with the
  // clear colour.
  EXPECT_EQ(*first, (CpuDamage{{0, 0, 192, 128}}));
  // Frame bytes are in blue, green, red, alpha order: byte 0 is checked against the clear colour's
  // z and byte 2 against its x.
  EXPECT_EQ(frame.pixels[0], to_byte(kClear.z));
  EXPECT_EQ(frame.pixels[2], to_byte(kClear.x));
  const auto second = paint_cpu_frame(renderer, scene.input(), frame.target());
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->empty());

  // A frame without pixels is a success with empty damage, not a refusal, so callers can tell it
  // from a bad target.
  Scene none = named("zero", 0, 0);
  Frame zero(0, 0);
  const auto nothing = paint_cpu_frame(renderer, none.input(), zero.target());
  ASSERT_TRUE(nothing.has_value());
  EXPECT_TRUE(nothing->empty());
}

TEST(CpuBootPainter, RefusesTargetsThatDoNotHoldTheFrame) {
  Scene scene = named("target");
  scene.instances.push_back(record(0, {4, 4, 20, 20}, rgb(1, 0, 0)));
  CpuBootRenderer renderer(1);
  Frame frame(scene.width, scene.height);
  FrameTarget short_by_one = frame.target();
  // The last row needs just its own pixels, not a whole pitch. The smallest valid length is
  // therefore pitch * (height - 1) + 4 * width, and this target is one byte below it.
  short_by_one.length = short_by_one.pitch * (scene.height - 1) + 4 * scene.width - 1;
  FrameTarget narrow_pitch = frame.target();
  // One pixel less than a row needs, so rows would overlap in memory.
  narrow_pitch.pitch = 4 * scene.width - 4;
  FrameTarget other_size = frame.target();
  other_size.width = scene.width - 1;
  for (const FrameTarget& bad : {short_by_one, narrow_pitch, other_size}) {
    EXPECT_FALSE(paint_cpu_frame(renderer, scene.input(), bad).has_value());
  }
  // A refusal has to come before any write: the scene holds a red box, and a clear or a partial
  // paint would leave nonzero bytes behind.
  EXPECT_TRUE(
      std::all_of(frame.pixels.begin(), frame.pixels.end(), [](uint8_t b) { return b == 0; }));
}

// Bins are 64 × 32 pixels and numbered row by row. Which of them survive a change of size is read
// from bins_to_paint after each paint.
TEST(CpuBootPainter, ResizeKeepsWholeBinsAndAPitchChangeRepaintsAll) {
  const auto scene_of = [](uint32_t w, uint32_t h) {
    Scene scene = named("resize", w, h);
    scene.instances.push_back(record(0, {10, 10, 100, 50}, rgb(0.2f, 0.5f, 0.8f)));
    return scene;
  };
  CpuBootRenderer renderer(1);
  // One buffer serves all three paints, so its address stays the same and the earlier pixels are
  // still there to keep. The widest use, 100 rows at a pitch of 2112, takes 211200 of its 262144
  // bytes.
  std::vector<uint8_t> pixels(size_t{512} * 4 * 128, 0);
  const auto target = [&](uint32_t w, uint32_t h, uint64_t pitch) {
    return FrameTarget{pixels.data(), pixels.size(), pitch, w, h};
  };
  // The temporary scene lives until the end of the full expression, so it outlasts the paint that
  // reads its input.
  ASSERT_TRUE(
      paint_cpu_frame(renderer, scene_of(200, 100).input(), target(200, 100, 2048)).has_value());
  // Growing to 260 × 100 keeps the bins wholly inside both sizes: columns 0
  // to 2 of rows 0 to 2; repaints column 3 (192..256 crosses 200), column 4
  // and the cut last row.
  ASSERT_TRUE(
      paint_cpu_frame(renderer, scene_of(260, 100).input(), target(260, 100, 2048)).has_value());
  // At 260 × 100 there are 5 columns and 4 rows, and a bin's number is row * 5 + column. Columns 3
  // and 4 of the first three rows give 3, 4, 8, 9, 13 and 14; the last row gives 15 to 19.
  const std::vector<uint32_t> expected = {3, 4, 8, 9, 13, 14, 15, 16, 17, 18, 19};
  EXPECT_EQ(renderer.bins_to_paint, expected);
  // The size is unchanged, but 64 more bytes of pitch put every row after the first at another
  // address, so no old bin can be kept.
  ASSERT_TRUE(paint_cpu_frame(renderer, scene_of(260, 100).input(), target(260, 100, 2048 + 64))
                  .has_value());
  EXPECT_EQ(renderer.bins_to_paint.size(), 20u);
}

// A huge frame's per-bin records go once its buffer is replaced by a
// smaller one: the painter then holds what the small frame alone needs.
TEST(CpuBootPainter, ForgettingAHugeFrameGivesItsBinRecordsBack) {
  Scene huge = named("empty", 4000, 4000);
  Scene small = named("empty", 1200, 800);
  // Sets the yardstick: what a renderer holds when it has only ever painted the small frame. Both
  // renderers use a pool of two, so their own needs are alike.
  CpuBootRenderer fresh(2);
  Frame small_frame(small.width, small.height);
  ASSERT_TRUE(paint_cpu_frame(fresh, small.input(), small_frame.target()));

  CpuBootRenderer renderer(2);
  {
    Frame frame(huge.width, huge.height);
    ASSERT_TRUE(paint_cpu_frame(renderer, huge.input(), frame.target()));
  }
  // The huge frame has 63 × 125 = 7875 bins and the small one 19 × 25 = 475, about 16 times fewer.
  // A factor of 8 shows that the records grew without pinning their exact size.
  EXPECT_GT(renderer.held_bytes(), 8 * fresh.held_bytes());
  renderer.forget_pixels();
  ASSERT_TRUE(paint_cpu_frame(renderer, small.input(), small_frame.target()));
  EXPECT_EQ(renderer.held_bytes(), fresh.held_bytes());
}

TEST(CpuBootPainter, LargeFramesClaimBinsInChunksWithTheSamePixels) {
  // 32 × 17 bins: more than 512 are claimed sixteen at a time.
  Scene scene = named("large", 2048, 544);
  // Boxes are 90 × 60 but step by only 50 and 13, so neighbours overlap. At alpha 0.8 the order of
  // blending shows in the pixels, and a bin that painted its records out of order would differ.
  for (int i = 0; i < 40; ++i) {
    Instance box =
        record(0, {float(i * 50), float(i * 13), 90, 60}, rgb(0.02f * i, 0.5f, 0.3f, 0.8f));
    box.radii = Vec4{9, 9, 9, 9};
    scene.instances.push_back(box);
  }
  const Frame one = paint_fresh(scene, 1);
  const Frame three = paint_fresh(scene, 3);
  EXPECT_EQ(one.pixels, three.pixels);
}

TEST(CpuBootPainter, AtMostFourBackdropsAreBlurred) {
  Scene scene = named("backdrops", 256, 64);
  scene.instances.push_back(record(0, {0, 0, 128, 64}, rgb(0.9f, 0.1f, 0.1f)));
  // The blurs stand 50 pixels apart and the fifth spans 204 to 244, inside the 256-pixel frame.
  // Its empty bounds thus come from the limit and not from clipping.
  for (int i = 0; i < 5; ++i) {
    Instance blur = record(13, {4.0f + 50.0f * float(i), 8, 40, 40}, Vec4{0, 0, 0, 1});
    blur.params.x = 4;
    scene.instances.push_back(blur);
  }
  CpuBootRenderer renderer(2);
  Frame frame(scene.width, scene.height);
  ASSERT_TRUE(paint_cpu_frame(renderer, scene.input(), frame.target()).has_value());
  // Instance 0 is the box, so blurs one to five are instances 1 to 5: bounds[4] belongs to the
  // last blur kept and bounds[5] to the one dropped.
  EXPECT_EQ(renderer.layout.backdrops.size(), 4u);
  EXPECT_TRUE(renderer.layout.bounds[5].empty());
  EXPECT_FALSE(renderer.layout.bounds[4].empty());
}

TEST(CpuCanPaint, SendsWhatTheCpuCannotDrawToTheGpu) {
  const auto with = [](std::vector<Instance> list, FrameModes modes = {}) {
    Scene scene = named("gate");
    scene.instances = std::move(list);
    scene.modes = modes;
    return cpu_can_paint(scene.input());
  };
  const Instance box = record(0, {0, 0, 10, 10}, rgb(1, 0, 0));
  Instance outline = record(2, {0, 0, 10, 10}, rgb(0, 0, 0));
  // A nonzero radii.w turns this kind 2 record into an outline glyph. Without outline records in
  // the input it goes to the GPU.
  outline.radii.w = 1;
  Instance blurred_layer = record(8, {0, 0, 10, 10}, Vec4{0, 0, 0, 1});
  blurred_layer.params.z = 2;
  Instance turned_layer = record(8, {0, 0, 10, 10}, Vec4{0, 0, 0, 1});
  turned_layer.border.y = 0.3f;
  const Instance layer = record(8, {0, 0, 10, 10}, Vec4{0, 0, 0, 1});
  const Instance end = record(9, {}, {});
  const Instance effect = record(12, {0, 0, 10, 10}, {});
  const Instance backdrop = record(13, {0, 0, 10, 10}, Vec4{0, 0, 0, 1});
  // The kind is a float, and -0.0f equals 0.0f by value though its bits differ. A gate that
  // compared bits would send this box to the GPU.
  Instance negative_zero = box;
  negative_zero.params.y = -0.0f;
  // Each case is a list, its modes and whether the CPU may paint it. Kind 2.5 must not be
  // truncated to 2. In the last case a surplus end follows a closed layer: the backdrop after it
  // must still count as top level, so an unmatched end may not upset the nesting depth.
  struct Case {
    const char* name;
    std::vector<Instance> list;
    FrameModes modes;
    bool cpu;
  } cases[] = {
      {"empty", {}, {}, true},
      {"every plain kind",
       {box, record(1, {}, {}), record(3, {}, {}), record(4, {}, {}), record(5, {}, {}),
        record(6, {}, {}), record(7, {}, {}), record(10, {}, {}), record(11, {}, {}), layer, end},
       {},
       true},
      {"negative zero is a box", {negative_zero}, {}, true},
      {"kind 14", {record(14, {}, {})}, {}, false},
      {"kind 2.5", {record(2.5f, {}, {})}, {}, false},
      {"native surfaces",
       {box},
       modes_with([](FrameModes& m) { m.native_surfaces = true; }),
       false},
      {"exact outline coverage",
       {box},
       modes_with([](FrameModes& m) { m.text_render_mode = TextRenderMode::OutlineExact; }),
       false},
      {"outline glyph", {outline}, {}, false},
      {"blurred layer", {blurred_layer, end}, {}, false},
      {"turned layer", {turned_layer, end}, {}, false},
      {"effect slot", {effect}, {}, true},
      {"effect slot with a hook",
       {effect},
       modes_with([](FrameModes& m) { m.effect_hook = true; }),
       false},
      {"backdrop at top level", {backdrop}, {}, true},
      {"backdrop inside a layer", {layer, backdrop, end}, {}, false},
      {"backdrop after a closed layer", {layer, end, end, backdrop}, {}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(with(c.list, c.modes), c.cpu) << c.name;

  // With outline records, outline glyphs are drawn on the CPU unless their
  // coverage mode is 1.
  const std::vector<OutlineTexel> records(4);
  Scene scene = named("outlines");
  scene.instances = {outline};
  CpuPaintInput input = scene.input();
  input.outline_records = records;
  EXPECT_TRUE(cpu_can_paint(input));
  // border.w carries the coverage mode of an outline glyph; the same record passed just above with
  // the mode left alone.
  scene.instances[0].border.w = 1.0f;
  input.instances = scene.instances;
  EXPECT_FALSE(cpu_can_paint(input));
}

// A scene painted as a sequence of frames; every frame must equal a fresh
// full paint of the same input, and its damage must cover what changed.
class Incremental {
 public:
  explicit Incremental(Scene scene, uint32_t pool)
      : scene_(std::move(scene)), renderer_(pool), frame_(scene_.width, scene_.height) {
    // The first paint fills the frame, so next() always has an earlier frame to build on.
    EXPECT_TRUE(paint_cpu_frame(renderer_, scene_.input(), frame_.target()).has_value());
  }
  Scene& scene() { return scene_; }
  CpuBootRenderer& renderer() { return renderer_; }

  // Call it after editing scene(). The pool given here sizes only the fresh renderer used for
  // comparison; the incremental one keeps the pool from construction.
  CpuDamage next(uint32_t pool) {
    // The paint overwrites frame_ in place, so the earlier pixels must be copied first for the
    // damage check.
    const Frame before = frame_;
    auto damage = paint_cpu_frame(renderer_, scene_.input(), frame_.target());
    EXPECT_TRUE(damage.has_value());
    // EXPECT does not stop the function, so this return prevents reading an empty optional below.
    if (!damage) return {};
    EXPECT_EQ(frame_.pixels, paint_fresh(scene_, pool).pixels) << scene_.name;
    expect_damage_covers(before, frame_, *damage);
    return *damage;
  }

 private:
  // Members are initialised in the order of declaration, and frame_ takes its size from scene_, so
  // scene_ must stay ahead of it.
  Scene scene_;
  CpuBootRenderer renderer_;
  Frame frame_;
};

TEST(CpuBootIncremental, FramesEqualFullPaintsByteForByte) {
  for (const uint32_t pool : {1u, 2u}) {
    for (const Scene& base : referenced_scenes()) {
      // A hover recolour takes the fast path.
      Incremental hover(base, pool);
      for (Instance& r : hover.scene().instances) {
        // Picks the first opaque box and gives it another opaque colour, so that no cover changes.
        // Scenes with no box, such as strokes_and_gradients, stay as they are, and an unchanged
        // frame has to take the fast path too.
        if (r.params.y == 0.0f && r.fill.w >= 1.0f) {
          r.fill = rgb(0.3f, 0.8f, 0.3f);
          break;
        }
      }
      hover.next(pool);
      EXPECT_TRUE(hover.renderer().last_frame_took_fast_path() || base.name == "layers" ||
                  base.name == "images")
          << base.name;
      // A moved box goes through the full path and reuses unchanged bins.
      Incremental moved(base, pool);
      moved.scene().instances.front().rect.x += 7;
      moved.next(pool);
      EXPECT_FALSE(moved.renderer().last_frame_took_fast_path());
      // Everything scrolled up by 40 pixels.
      Incremental scrolled(base, pool);
      // Clips move with their records, y and w being the top and bottom edges, while the unbounded
      // clip is left equal to its constant. Points kept in radii or uv do not move, so some scenes
      // change by more than a shift; the result is still compared with a full paint.
      for (Instance& r : scrolled.scene().instances) {
        r.rect.y -= 40;
        if (r.clip != kUnboundedClip) {
          r.clip.y -= 40;
          r.clip.w -= 40;
        }
      }
      scrolled.next(pool);
    }
  }
}

TEST(CpuBootIncremental, HoverRepaintsOnlyTheBinsUnderTheButton) {
  Scene scene = named("hover", 256, 128);
  scene.instances.push_back(record(0, {0, 0, 256, 128}, rgb(1, 1, 1)));
  scene.instances.push_back(record(0, {70, 40, 40, 20}, rgb(0.2f, 0.2f, 0.8f)));
  Incremental frames(scene, 2);
  frames.scene().instances[1].fill = rgb(0.3f, 0.3f, 0.9f);
  const CpuDamage damage = frames.next(2);
  EXPECT_TRUE(frames.renderer().last_frame_took_fast_path());
  // The button covers x 70 to 110 and y 40 to 60, which lies in the single bin of column 1 and row
  // 1, so exactly that bin's rectangle is damaged.
  EXPECT_EQ(damage, (CpuDamage{{64, 32, 128, 64}}));
  // Fill alpha crossing 1 changes a cover: the full path runs.
  frames.scene().instances[0].fill = rgb(1, 1, 1, 0.5f);
  frames.next(2);
  EXPECT_FALSE(frames.renderer().last_frame_took_fast_path());
}

TEST(CpuBootIncremental, DirtyImageRowsAndAtlasGenerations) {
  Scene images;
  for (Scene& s : referenced_scenes()) {
    // Copying a Scene shares its images through their pointers. The edit below stays local because
    // referenced_scenes() builds new images at each call.
    if (s.name == "images") images = s;
  }
  Incremental frames(images, 2);
  // Rows outside the sampled ones change nothing; rows inside repaint.
  auto& pixels = frames.scene().images[0]->pixels;
  // The first byte of pixel (3, 2) in an image 8 wide; it held 3 * 32 = 96.
  pixels[(2 * 8 + 3) * 4] = 250;
  // Rebuilding the spans clears their dirty marks, so the marks must be set afterwards. The marked
  // range 2 to 3 is half open and names row 2 alone.
  frames.scene().refresh_spans();
  frames.scene().spans[0].dirty = 1;
  frames.scene().spans[0].first_dirty_row = 2;
  frames.scene().spans[0].end_dirty_row = 3;
  const CpuDamage damage = frames.next(2);
  EXPECT_FALSE(damage.empty());
  EXPECT_TRUE(frames.renderer().last_frame_took_fast_path());

  Scene glyphs;
  for (Scene& s : referenced_scenes()) {
    if (s.name == "glyphs") glyphs = s;
  }
  Incremental atlas(glyphs, 2);
  // No record changes here. The new generation alone has to rule out the fast path.
  atlas.scene().atlas->generation += 1;
  atlas.next(2);
  EXPECT_FALSE(atlas.renderer().last_frame_took_fast_path());
}

// A list of rows of text under a clip, above a panel that stays put.
Scene scrolling_list(float scroll) {
  Scene scene = named("list", 256, 320);
  scene.atlas = std::make_shared<GlyphAtlas>();
  std::vector<uint8_t> mask(7 * 12);
  for (size_t i = 0; i < mask.size(); ++i)
    mask[i] = uint8_t((i * 53) % 256);
  const PlacedMask placed = scene.atlas->place_mask(7, 12, mask, 0, 0);
  // The clip is given by its edges, unlike the rectangles, which hold a size: the panel starting
  // at 40 with height 256 ends at the same 296.
  const Vec4 clip{0, 40, 256, 296};
  scene.instances.push_back(record(0, {0, 0, 256, 40}, rgb(0.2f, 0.2f, 0.3f)));
  Instance panel = record(0, {0, 40, 256, 256}, rgb(1, 1, 1));
  panel.clip = clip;
  scene.instances.push_back(panel);
  // Sixteen rows at a step of 36 reach far below the clip, so a scroll in either direction
  // uncovers or hides content. The 16 boxes and 190 glyphs that move far outnumber the header,
  // panel and footer that stay.
  for (int row = 0; row < 16; ++row) {
    const float y = 44.0f + 36.0f * float(row) - scroll;
    Instance box = record(0, {8, y, 240, 30}, rgb(0.9f, 0.92f, 0.98f));
    box.radii = Vec4{6, 6, 6, 6};
    box.clip = clip;
    scene.instances.push_back(box);
    for (int c = 0; c < 10 + row % 5; ++c) {
      // A colour per row, so that no row looks like its neighbour moved.
      Instance g =
          record(2, {16.0f + 7.0f * float(c), y + 9, 7, 12}, rgb(0.02f * float(row), 0.1f, 0.1f));
      g.uv = Vec4{float(placed.x), float(placed.y), 0, 0};
      g.clip = clip;
      scene.instances.push_back(g);
    }
  }
  scene.instances.push_back(record(0, {0, 296, 256, 24}, rgb(0.3f, 0.2f, 0.2f)));
  return scene;
}

TEST(CpuBootIncremental, ScrollCopiesTheMovedBinsAndPaintsTheRest) {
  // A positive scroll moves the rows up and a negative one moves them down. The whole steps 40, 72
  // and 108 are not multiples of the 32-pixel bin height, so copies must work across bin borders.
  // A step of 12.5 would need resampling and is painted instead.
  const struct {
    float scroll;
    bool copies;
  } cases[] = {{40, true}, {-40, true}, {12.5f, false}, {72, true}, {-108, true}};
  for (const auto& c : cases) {
    for (const uint32_t pool : {1u, 2u}) {
      Incremental frames(scrolling_list(0), pool);
      // Replaces the entire scene, atlas included. The same building steps give the glyphs the
      // same atlas positions, so the rows differ in place alone.
      frames.scene() = scrolling_list(c.scroll);
      const CpuDamage damage = frames.next(pool);
      EXPECT_EQ(frames.renderer().last_frame_scrolled(), c.copies) << c.scroll;
      if (c.copies) {
        // The damage holds the scrolled rectangle, and the copy spared
        // painting part of the frame's 40 bins.
        EXPECT_LT(frames.renderer().bins_to_paint.size(), 28u) << c.scroll;
        // The largest step, 108, still leaves 256 - 108 = 148 rows of the list in view in both
        // frames, so a height of 140 is within reach of each copying case.
        const bool has_rect = std::any_of(damage.begin(), damage.end(), [](const PixelBounds& d) {
          return d.x0 == 0 && d.x1 == 256 && d.y1 - d.y0 >= 140;
        });
        EXPECT_TRUE(has_rect) << c.scroll;
      }
    }
  }
}

TEST(DetectScroll, AClearMajorityOfWholeOffsets) {
  const auto rows = [](int moved, float by, int stayed) {
    std::vector<Instance> before;
    std::vector<Instance> after;
    for (int i = 0; i < moved + stayed; ++i) {
      // Rows stand 20 apart, so a shift of 40 puts a row exactly where another one was. The
      // differing reds keep such rows from passing for each other.
      Instance r = record(0, {10, 10.0f + 20.0f * float(i), 50, 10}, rgb(0.01f * float(i), 0, 0));
      before.push_back(r);
      if (i < moved) r.rect.y += by;
      after.push_back(r);
    }
    return detect_scroll(before, after, 400);
  };
  // Two conditions show in the cases: at least eight records must agree, and they must outnumber
  // those that stayed, so 8 against 8 fails and 9 against 8 passes. Fractional offsets give no
  // vote, nor does an offset of 400, the full height passed to detect_scroll.
  const struct {
    const char* name;
    int moved;
    float by;
    int stayed;
    std::optional<int32_t> offset;
  } cases[] = {
      {"eight moved", 8, -40, 0, -40},
      {"seven moved", 7, -40, 0, std::nullopt},
      {"as many stayed", 8, -40, 8, std::nullopt},
      {"more moved", 9, 40, 8, 40},
      {"smooth step", 10, 12.5f, 0, std::nullopt},
      {"a whole frame", 10, 400, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto vote = rows(c.moved, c.by, c.stayed);
    EXPECT_EQ(vote ? std::optional<int32_t>(vote->offset) : std::nullopt, c.offset) << c.name;
  }
}

TEST(ClipOpaqueRows, SoftAndRoundedEdgesKeepTheirRows) {
  Instance r = record(0, {0, 0, 100, 100}, rgb(1, 1, 1));
  r.clip = Vec4{0, 20, 100, 80};
  const ClipRecord hard = decode_clip(r, {});
  // Rows are named by their pixel centres: 20.5 and 79.5 are the first and last rows inside a clip
  // from 20 to 80.
  EXPECT_TRUE(clip_opaque_rows(hard, 20.5f, 79.5f));
  EXPECT_FALSE(clip_opaque_rows(hard, 19.5f, 79.5f));
  // A fade of 6 at the top makes rows from 20 to 26 partly transparent: 22.5 lies in the ramp and
  // 26.5 just below it.
  r.fade = pack_clip_fade(ClipFade{{0, 6, 0, 0}, {0, 20, 100, 80}}, r.clip);
  const ClipRecord soft = decode_clip(r, {});
  EXPECT_FALSE(clip_opaque_rows(soft, 22.5f, 70.5f));
  EXPECT_TRUE(clip_opaque_rows(soft, 26.5f, 70.5f));
  // The fade must be cleared first, so that only the packed radii in fade.w shape the clip. Radii
  // of 10 touch the rows from 20 to 30 and from 70 to 80, which rules out 25.5 but not 31.5 to
  // 68.5.
  r.fade = UVec4{};
  r.fade.w = pack_clip_radii(r.clip, {10, 10, 10, 10});
  const ClipRecord rounded = decode_clip(r, {});
  EXPECT_FALSE(clip_opaque_rows(rounded, 25.5f, 60.5f));
  EXPECT_TRUE(clip_opaque_rows(rounded, 31.5f, 68.5f));
}

TEST(ImageRowsDirty, OnlyRowsTheRecordSamples) {
  std::vector<ImageRowSpan> spans(1);
  spans[0].dirty = 1;
  spans[0].first_dirty_row = 10;
  spans[0].end_dirty_row = 12;
  Instance r = record(7, {0, 0, 10, 10}, rgb(1, 1, 1));
  // Rows 10 and 11 are dirty, and uv holds a top in y and a height in w. Sampling 0 to 10 stops
  // short of them, 0 to 10.5 reaches into row 10, and a start at 12 is past them. Image 1 has no
  // span and counts as clean, while index -3 gives the same answer as index 0.
  const struct {
    Vec4 uv;
    float image;
    uint32_t dirty;
    bool expected;
  } cases[] = {
      {{0, 0, 4, 10}, 0, 1, false}, {{0, 0, 4, 10.5f}, 0, 1, true}, {{0, 11, 4, 4}, 0, 1, true},
      {{0, 12, 4, 4}, 0, 1, false}, {{0, 0, 4, 20}, 0, 0, false},   {{0, 0, 4, 20}, 1, 1, false},
      {{0, 0, 4, 20}, -3, 1, true},
  };
  for (const auto& c : cases) {
    r.uv = c.uv;
    r.params.x = c.image;
    spans[0].dirty = c.dirty;
    EXPECT_EQ(image_rows_dirty(spans, r), c.expected) << c.uv.y << " " << c.uv.w << " " << c.image;
  }
}

TEST(DamageRectsFromBins, RunsJoinDownwardsAndAtMostEightRemain) {
  // Bins 0, 1 and B, B + 1 (B = 4 across) give one rectangle.
  EXPECT_EQ(damage_rects_from_bins(std::vector<uint32_t>{0, 1, 4, 5}, 4, 256, 128),
            (std::vector<PixelBounds>{{0, 0, 128, 64}}));
  // Bins 3 and 7 are the last column of two rows. Their joined area, 192 to 256 by 0 to 64, is cut
  // to the frame's 250 × 50.
  EXPECT_EQ(damage_rects_from_bins(std::vector<uint32_t>{3, 7}, 4, 250, 50),
            (std::vector<PixelBounds>{{192, 0, 250, 50}}));
  // Nine bins apart from each other: the cheapest pair merges.
  std::vector<uint32_t> nine;
  // Gives bins 0, 2, 4, 6 and 8 in row 0 and 30, 32, 34 and 36 in row 3 of a grid 10 across. No
  // two touch, so nine rectangles exist before the limit applies.
  for (uint32_t i = 0; i < 9; ++i)
    nine.push_back(i * 2 + (i >= 5 ? 20 : 0));
  const auto eight = damage_rects_from_bins(nine, 10, 640, 640);
  EXPECT_EQ(eight.size(), 8u);
}

TEST(PixelCentresBetween, ColumnsWhoseCentresLieInside) {
  // Both bounds are inclusive: 2.5 to 5.5 takes the centres of columns 2 to 5, hence {2, 6}, and
  // 2.6 to 5.4 only 3 and 4. Results stay within first and end. Reversed bounds and NaN give the
  // empty range {end, end}.
  const struct {
    float lo, hi;
    uint32_t first, end;
    std::pair<uint32_t, uint32_t> expected;
  } cases[] = {
      {2.5f, 5.5f, 0, 10, {2, 6}}, {2.6f, 5.4f, 0, 10, {3, 5}}, {-5, 100, 1, 8, {1, 8}},
      {6, 5, 0, 10, {10, 10}},     {7.5f, 7.5f, 0, 10, {7, 8}}, {NAN, 3, 0, 10, {10, 10}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pixel_centres_between(c.lo, c.hi, c.first, c.end), c.expected) << c.lo;
}

TEST(GammaTableFor, SixteenExponentsByBitPattern) {
  std::vector<GammaTable> cache;
  EXPECT_EQ(gamma_table_for(cache, 1.0f), 0u);
  // This literal is the next float above 1, so a lookup with any tolerance would wrongly return
  // table 0.
  EXPECT_EQ(gamma_table_for(cache, 1.0000001f), 1u);
  EXPECT_EQ(gamma_table_for(cache, 1.0f), 0u);
  EXPECT_EQ(cache[0].values[255], 1.0f);
  EXPECT_EQ(cache[0].values[51], 51.0f / 255.0f);
  // Adds the exponents 3 to 16, fourteen tables that fill the cache to its sixteen.
  for (int i = 2; i < 16; ++i)
    gamma_table_for(cache, 1.0f + float(i));
  EXPECT_EQ(cache.size(), 16u);
  // Eviction goes by age of insertion, not by last use: 1.0 was looked up again after 1.0000001
  // and still leaves first. The rest move down one place, so a new table lands at index 15, and
  // bringing 1.0 back pushes out 1.0000001 in turn.
  EXPECT_EQ(gamma_table_for(cache, 40.0f), 15u);  // the 17th evicts 1.0
  EXPECT_EQ(gamma_table_for(cache, 1.0f), 15u);   // built anew
  EXPECT_EQ(gamma_table_for(cache, 1.0000001f), 15u);
}

}  // namespace
}  // namespace tarn
