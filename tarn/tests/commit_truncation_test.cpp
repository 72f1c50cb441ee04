/*
 * Checks when a shortened text is taken from the text context's truncation cache and when it is
 * made anew. ellipsize_line cuts a single line and clamp_lines cuts to a number of lines. Two
 * counters tell a hit from a miss: truncation_count is the number of elisions held, and
 * shaped_count grows when text is shaped. Each test makes its own context, so the counts begin
 * without entries from another test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tarn-text/context.h"
#include "tarn/el/text_prepare.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using commit::clamp_lines;
using commit::ElidedText;
using commit::ellipsize_line;

// Wrapping is off and single_line is on, the form of text that the tests pass to ellipsize_line.
TextSpec one_line(std::string text) {
  TextSpec spec;
  spec.text = std::move(text);
  spec.wrap = 0;
  spec.single_line = 1;
  return spec;
}

TEST(TruncationCache, AnElisionIsReusedOnlyForTheSameTextWidthAndStyle) {
  struct Case {
    const char* name;
    // Alters the second request in one respect only, so a miss can be put down to that respect.
    std::function<void(TextSpec&, float& width)> change;
    bool hit;
  };
  const Case cases[] = {
      {"the same request", [](TextSpec&, float&) {}, true},
      {"another width", [](TextSpec&, float& width) { width = 80.0f; }, false},
      {"another font size", [](TextSpec& s, float&) { s.style.size = 15.0f; }, false},
      {"another weight", [](TextSpec& s, float&) { s.style.weight = 600.0f; }, false},
      {"the ellipsis in the middle",
       [](TextSpec& s, float&) { s.truncate_at = TextSpec::kCutMiddle; }, false},
      {"another text", [](TextSpec& s, float&) { s.text = "alpha beta gamma omega"; }, false},
  };
  for (const Case& c : cases) {
    auto cx = test::inter_text_context();
    TextSpec spec = one_line("alpha beta gamma delta");
    const ElidedText first = ellipsize_line(*cx, spec, 1.0f, 60.0f);
    EXPECT_EQ(cx->truncation_count(), 1u) << c.name;
    float width = 60.0f;
    c.change(spec, width);
    // Read just before the second request, so only shaping done by that request can raise it.
    const std::uint32_t shaped = cx->shaped_count();
    const ElidedText again = ellipsize_line(*cx, spec, 1.0f, width);
    // A miss keeps a second elision (its candidates may still come from
    // the layout cache).
    EXPECT_EQ(cx->truncation_count(), c.hit ? 1u : 2u) << c.name;
    if (c.hit) {
      // Identity and not equality: a hit hands back the very layout of the first request.
      EXPECT_TRUE(TextLayout::ptr_eq(first.layout, again.layout)) << c.name;
      EXPECT_EQ(cx->shaped_count(), shaped) << c.name;
      EXPECT_EQ(again.cut, first.cut) << c.name;
    }
  }
}

TEST(TruncationCache, LineClampsAreKeptApartFromOneLineElisions) {
  auto cx = test::inter_text_context();
  TextSpec spec;
  spec.text = "one two three four five six seven eight nine ten";
  spec.line_limit = 2;
  ShapeRequest r;
  r.text = spec.text;
  r.style = shaping_style(spec);
  // The same width that is passed to clamp_lines below, so the full layout has the line breaks the
  // clamp works on.
  r.max_width = 60.0f;
  const TextLayout full = cx->shape(r);
  const std::optional<ElidedText> first = clamp_lines(*cx, spec, 1.0f, 60.0f, full);
  // The result is optional, and a value here shows that the text at this width did need cutting to
  // two lines.
  ASSERT_TRUE(first);
  const std::uint32_t shaped = cx->shaped_count();
  const std::optional<ElidedText> again = clamp_lines(*cx, spec, 1.0f, 60.0f, full);
  ASSERT_TRUE(again);
  EXPECT_TRUE(TextLayout::ptr_eq(first->layout, again->layout));
  EXPECT_EQ(cx->shaped_count(), shaped);

  // Text, width and full layout stay as they were, so the line limit alone must separate the two
  // entries.
  spec.line_limit = 3;
  const std::optional<ElidedText> three = clamp_lines(*cx, spec, 1.0f, 60.0f, full);
  ASSERT_TRUE(three);
  EXPECT_FALSE(TextLayout::ptr_eq(first->layout, three->layout));
  EXPECT_EQ(cx->truncation_count(), 2u);
}

TEST(TruncationCache, SecureTextsAreElidedButNeverKept) {
  auto cx = test::inter_text_context();
  TextSpec spec = one_line("correct horse battery staple");
  spec.secure = 1;
  const ElidedText first = ellipsize_line(*cx, spec, 1.0f, 40.0f);
  // A non-empty cut proves that the text was shortened, so the empty cache below is not due to a
  // text that fitted.
  EXPECT_LT(first.cut.start, first.cut.end);
  const std::uint32_t shaped = cx->shaped_count();
  const ElidedText again = ellipsize_line(*cx, spec, 1.0f, 40.0f);
  // The second request shapes again because nothing was held from the first, though it arrives at
  // the same cut.
  EXPECT_GT(cx->shaped_count(), shaped);
  EXPECT_EQ(again.cut, first.cut);
  EXPECT_EQ(cx->truncation_count(), 0u);
}

// An edited text's elisions go at the trim after the edit unless they were
// used in that frame.
TEST(TruncationCache, AnEditedTextLosesItsUnusedElisions) {
  auto cx = test::inter_text_context();
  TextSpec spec = one_line("alpha beta gamma delta");
  // Fills spec.layout_key, the key by which invalidate_text finds this text's entries.
  compute_layout_key(spec, 1.0f);
  (void)ellipsize_line(*cx, spec, 1.0f, 60.0f);
  cx->invalidate_text(spec.layout_key);
  cx->trim_caches();
  // The elision was made in the frame this trim ends, so it counts as used and survives the edit.
  EXPECT_EQ(cx->truncation_count(), 1u);

  // This time nothing asked for the elision since the last trim, so the edit lets it go.
  cx->invalidate_text(spec.layout_key);
  cx->trim_caches();
  EXPECT_EQ(cx->truncation_count(), 0u);

  (void)ellipsize_line(*cx, spec, 1.0f, 60.0f);
  // Clearing the layout caches drops elisions at once, without an invalidation or a trim.
  cx->clear_layout_caches();
  EXPECT_EQ(cx->truncation_count(), 0u);
}

}  // namespace
}  // namespace tarn
