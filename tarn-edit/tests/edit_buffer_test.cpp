#include "tarn-edit/edit_buffer.h"

#include <gtest/gtest.h>

#include "tarn-edit/secret.h"

namespace tarn {
namespace {

TEST(EditBuffer, DisplayText) {
  EditBuffer plain;
  plain.text = "héllo";
  EXPECT_EQ(plain.display_text(), "héllo");

  EditBuffer secret;
  secret.text = "héllo";
  secret.secure = true;
  EXPECT_EQ(secret.display_text(), "•••••");
  EXPECT_EQ(secret.display_to_text_offset(6), 3u) << "two bullets: after h and é";
  secret.mask = SecureMask::Fixed;
  EXPECT_EQ(secret.display_text(), "••••••••••••");
  EXPECT_EQ(secret.display_to_text_offset(0), 6u);
  EXPECT_TRUE(secret.display_spans({}, {}).runs.empty());

  EditBuffer composing;
  composing.text = "ab";
  composing.selection = {1, 1};
  composing.composition = Composition{"XY", std::nullopt};
  EXPECT_EQ(composing.display_text(), "aXYb");
  DisplaySpans spans = composing.display_spans({}, {});
  ASSERT_EQ(spans.runs.size(), 1u);
  EXPECT_EQ(spans.runs[0].end, 4u);
  EXPECT_EQ(composing.display_ranges(1, 2), (std::vector<DisplayRange>{{1, 2}}));
}

TEST(EditBuffer, LinkSpans) {
  std::string text = "go é\nx";
  struct Case {
    const char* what;
    RichItem item;
    bool span;
  } cases[] = {
      {"link", {6, 0, 2, "https://a"}, true},
      {"other kind", {5, 0, 2, "https://a"}, false},
      {"ends inside é", {6, 3, 4, "https://a"}, false},
      {"holds a line feed", {6, 3, 7, "https://a"}, false},
      {"empty", {6, 2, 2, "https://a"}, false},
      {"past the end", {6, 0, 99, "https://a"}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_range_slice(text, c.item).has_value(), c.span) << c.what;

  std::vector<RichItem> items{{6, 3, 5, "t"}};
  EXPECT_EQ(collect_link_spans(items, text), (std::vector<LinkSpan>{{3, 5, "t"}}));
  EXPECT_EQ(collect_link_spans(items, text, Composition{"ab", std::nullopt}, 1),
            (std::vector<LinkSpan>{{5, 7, "t"}}));
}

TEST(WipeSecretBuffer, EmptiesAndReleasesTheStorage) {
  std::string secret(64, 's');
  secret.resize(10);
  wipe_secret_buffer(secret);
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(secret.capacity(), std::string().capacity());
}

}  // namespace
}  // namespace tarn
