/*
 * Runs shaping, glyph emission and an atlas reservation on one text context and reads what each
 * adds to the named trace counters. Totals are compared with values read earlier in the test, so
 * the order of the steps matters. Storing 1 in the first-frame flag then divides the test: the
 * same kinds of work must leave the shaping and glyph counters where they stood.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tarn-core/trace.h"
#include "tarn-text/context.h"
#include "tarn-text/glyph_emission.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// A name with no counter in the snapshot reads as 0, so a baseline can be taken before anything
// has counted under it.
uint64_t counter_total(std::string_view name) {
  for (const TextCounter& c : trace_log().counters_snapshot()) {
    if (c.name == name) return c.total;
  }
  return 0;
}

// Gives the index of the first mark with this name, so two positions compare as the order of the
// marks in the snapshot.
std::optional<size_t> mark_position(std::string_view name) {
  const std::vector<TraceMark> marks = trace_marks_snapshot();
  auto it =
      std::find_if(marks.begin(), marks.end(), [&](const TraceMark& m) { return m.name == name; });
  if (it == marks.end()) return std::nullopt;
  return static_cast<size_t>(it - marks.begin());
}

void shape(TextContext& cx, std::string_view text) {
  ShapeRequest request;
  request.text = text;
  request.style.font_size = 16;
  request.scale = 1;
  cx.shape(request);
}

// The flag never goes back, so the counters before and after it are one
// test.
TEST(TextTraceCounters, ShapingCountsUntilTheFirstFramePresents) {
  // With the flag already set, the increments expected below would not come.
  ASSERT_EQ(first_frame_presented.load(), 0);
  testing::use_private_font_folder();
  std::unique_ptr<TextContext> cx = TextContext::create({}, "Inter", "ui-monospace");
  const uint64_t shaped = counter_total("text.shaped");

  shape(*cx, "Hello");
  EXPECT_EQ(counter_total("text.shaped"), shaped + 1);
  EXPECT_GT(counter_total("text.shape_ns"), 0u);
  shape(*cx, "Hello");  // a cache hit shapes nothing
  EXPECT_EQ(counter_total("text.shaped"), shaped + 1);

  shape(*cx, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");  // Hebrew: fallback loads a face
  EXPECT_EQ(counter_total("text.shaped"), shaped + 2);
  const std::optional<size_t> begin = mark_position("text.fallback.begin");
  const std::optional<size_t> loaded = mark_position("text.fallback.loaded");
  ASSERT_TRUE(begin && loaded);
  EXPECT_LT(*begin, *loaded);

  // Glyph masks: a new key counts once, and every fetch adds its time.
  const TextLayout hello = cx->shape([] {
    // The same text, size and scale as the helper's request, so this hits the cache and gives the
    // layout to emit.
    ShapeRequest r;
    r.text = "Hello";
    r.style.font_size = 16;
    r.scale = 1;
    return r;
  }());
  const uint64_t glyphs = counter_total("text.glyphs");
  std::vector<GlyphQuad> quads;
  constexpr float kAll = std::numeric_limits<float>::infinity();
  emit_glyph_run(*cx, *hello, 0, 20, 1, false, -kAll, kAll, quads);
  const uint64_t counted = counter_total("text.glyphs");
  EXPECT_GE(counted, glyphs + 4);  // H, e, l (once or at two phases), o
  const uint64_t raster_ns = counter_total("text.raster_ns");
  EXPECT_GT(raster_ns, 0u);
  emit_glyph_run(*cx, *hello, 0, 20, 1, false, -kAll, kAll, quads);
  EXPECT_EQ(counter_total("text.glyphs"), counted);

  // A slot the renderer is to fill from an outline.
  const uint64_t gpu_fills = counter_total("text.gpu_fills");
  ASSERT_NE(cx->atlas.atlas_reserve_gpu_fill(GlyphMaskKey{.glyph = 7}, 10, 12, 0, 9, {}).format,
            MaskFormat::Empty);
  EXPECT_EQ(counter_total("text.gpu_fills"), gpu_fills + 1);

  const uint64_t shape_ns = counter_total("text.shape_ns");
  first_frame_presented.store(1);
  shape(*cx, "Later");
  shape(*cx, "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA");  // Thai: fallback again
  // Hello, the Hebrew word, Later and the Thai word: the context's own count goes on after the
  // flag, while the trace counter stays at two.
  EXPECT_EQ(cx->shaped_count(), 4u);
  EXPECT_EQ(counter_total("text.shaped"), shaped + 2);
  EXPECT_EQ(counter_total("text.shape_ns"), shape_ns);
  emit_glyph_run(*cx, *cx->shape([] {
    ShapeRequest r;
    r.text = "Zq";
    r.style.font_size = 16;
    r.scale = 1;
    return r;
  }()),
                 0, 20, 1, false, -kAll, kAll, quads);
  // Equality here also shows that the reserved outline slot added nothing to this counter.
  EXPECT_EQ(counter_total("text.glyphs"), counted);
}

}  // namespace
}  // namespace tarn
