#include <gtest/gtest.h>

#include <algorithm>

#include "tarn-core/trace.h"
#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

uint64_t counter_total(std::string_view name) {
  for (const TextCounter& c : trace_log().counters_snapshot()) {
    if (c.name == name) return c.total;
  }
  return 0;
}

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

  const uint64_t shape_ns = counter_total("text.shape_ns");
  first_frame_presented.store(1);
  shape(*cx, "Later");
  shape(*cx, "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA");  // Thai: fallback again
  EXPECT_EQ(cx->shaped_count(), 4u);
  EXPECT_EQ(counter_total("text.shaped"), shaped + 2);
  EXPECT_EQ(counter_total("text.shape_ns"), shape_ns);
}

}  // namespace
}  // namespace tarn
