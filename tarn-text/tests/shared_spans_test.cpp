/*
 * Checks that share_style_spans returns a reference-counted array with one owner, whose contents
 * no longer depend on the caller's vector.
 */
#include <gtest/gtest.h>

#include "tarn-text/thread_slot.h"

namespace tarn {
namespace {

TextSpan span_at(uint32_t start, uint32_t end, float weight) {
  TextSpan span;
  span.start = start;
  span.end = end;
  span.weight = weight;
  return span;
}

TEST(ShareStyleSpans, OneOwnerOfACopy) {
  struct Case {
    std::vector<TextSpan> spans;
  };
  // The last case has overlapping spans and an empty one, 9 to 9; all three must come through in
  // order, with nothing filtered out.
  const Case cases[] = {
      {{}},
      {{span_at(0, 4, 700)}},
      {{span_at(0, 4, 700), span_at(2, 9, 300), span_at(9, 9, 500)}},
  };
  for (const Case& c : cases) {
    // A second copy is handed over, so that c.spans still holds the expected values after this one
    // is overwritten.
    std::vector<TextSpan> given = c.spans;
    base::Rc<std::vector<TextSpan>> shared = share_style_spans(given);
    EXPECT_EQ(shared.strong_count(), 1u);
    EXPECT_EQ(shared.weak_count(), 0u);
    ASSERT_EQ(shared->size(), c.spans.size());
    // The caller's spans change; the shared array keeps what it was given.
    for (TextSpan& span : given)
      span.start = span.end = 100;
    for (size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ((*shared)[i].start, c.spans[i].start);
      EXPECT_EQ((*shared)[i].end, c.spans[i].end);
      EXPECT_EQ((*shared)[i].weight, c.spans[i].weight);
    }
  }
}

}  // namespace
}  // namespace tarn
