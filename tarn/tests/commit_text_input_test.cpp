/*
 * Checks the element built for a text field, and the link entries resolved for its spans.
 * build_text_input_element reads an EditBuffer and yields both a text to draw and an edit_field
 * record with a display copy of the buffer. The two resolver factories give fixed answers by the
 * target's prefix, so a test can tell from the numbers which resolver answered.
 */
#include "tarn/runtime/commit/text_input.h"

#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"
#include "tarn/runtime/commit/link_entries.h"

namespace tarn {
namespace {

TEST(TextInputElement, PlainAndSecureFields) {
  const el::TextStyle style{0, 15.0f, 600.0f};
  EditBuffer plain("hello");
  const El shown = build_text_input_element(plain, style);
  // Both parts are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(shown.text && shown.semantics);
  EXPECT_EQ((*shown.text)->text, "hello");
  EXPECT_EQ((*shown.text)->style, style);
  EXPECT_EQ((*shown.text)->wrap, 1);
  EXPECT_EQ((*shown.text)->secure, 0);
  ASSERT_TRUE((*shown.semantics)->edit_field);
  EXPECT_EQ((*shown.semantics)->edit_field->display_buffer.text.view(), "hello");
  EXPECT_FALSE((*shown.semantics)->edit_field->display_buffer.composition);

  EditBuffer secret("hunter2");
  // The flag is set after the buffer has its text, and the masking shows when the element is
  // built.
  secret.secure = true;
  const El masked = build_text_input_element(secret, style);
  EXPECT_EQ((*masked.text)->secure, 1);
  EXPECT_EQ((*masked.text)->text.find("hunter2"), std::string::npos);
  EXPECT_EQ((*masked.text)->text, secret.display_text().text);
}

// The element's copy only shows the text: the undo history stays the
// buffer's alone, so the next key grows it in place and undoes as before.
TEST(TextInputElement, DisplayCopyLeavesTheHistoryToTheBuffer) {
  EditBuffer buffer("ab");
  // Typing starts the undo history, so there is one that the display copy could wrongly share.
  buffer.insert_typed("c");
  const El shown = build_text_input_element(buffer, {0, 15.0f, 600.0f});
  const EditBuffer& copy = (*shown.semantics)->edit_field->display_buffer;
  EXPECT_EQ(copy.history, nullptr);
  // A count of one shows that building the element took no second reference to the history.
  EXPECT_EQ(buffer.history.use_count(), 1);
  const EditHistory* held = buffer.history.get();
  buffer.insert_typed("d");
  // The same object after another key means the history was extended in place and not copied
  // first.
  EXPECT_EQ(buffer.history.get(), held);
  EXPECT_EQ(copy.text.view(), "abc");
  buffer.undo();
  // Both typed letters form one undo step, so a single undo goes from "abcd" back to "ab".
  EXPECT_EQ(buffer.text.view(), "ab");
}

PrimaryLinkResolver text_input_primary_links() {
  return std::make_shared<const std::function<LinkAnswer(std::string_view)>>(
      [](std::string_view target) {
        // A default LinkAnswer means the target is not known here and lets the secondary be asked.
        return target.starts_with("clip:") ? LinkAnswer{7, 42} : LinkAnswer{};
      });
}

SecondaryLinkResolver text_input_secondary_links() {
  return std::make_shared<const std::function<std::uint64_t(std::string_view)>>(
      [](std::string_view target) -> std::uint64_t {
        // Zero stands for no reference, so an unknown target ends up with the answer {0, 0}.
        return target.starts_with("https:") ? 9 : 0;
      });
}

// Each span asks the primary first; a span it does not name takes the
// secondary's reference with a zero value, and every entry keeps its range.
TEST(TextInputElement, LinkEntriesTakeThePrimaryAnswerElseTheSecondaryReference) {
  // One target for the primary, one for the secondary and one that neither knows.
  const std::vector<LinkSpan> spans = {
      {0, 4, "clip:12"}, {5, 9, "https://example.org"}, {10, 12, "mailto:x@y"}};
  struct Row {
    const char* name;
    bool primary;
    bool secondary;
    std::vector<LinkAnswer> answers;
  };
  const Row rows[] = {
      {"both", true, true, {{7, 42}, {9, 0}, {0, 0}}},
      {"primary only", true, false, {{7, 42}, {0, 0}, {0, 0}}},
      {"secondary only", false, true, {{0, 0}, {9, 0}, {0, 0}}},
      {"neither", false, false, {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A resolver that is not set stays null, which is how the rows without one are expressed.
    LinkResolvers resolvers;
    if (row.primary) resolvers.primary = text_input_primary_links();
    if (row.secondary) resolvers.secondary = text_input_secondary_links();
    std::vector<LinkEntry> out = {{{1, 1}, {0, 0}}};  // kept: entries are appended
    resolve_span_items(spans, resolvers, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], (LinkEntry{{1, 1}, {0, 0}}));
    // Entry 0 is the one present before the call, so span i is found at i + 1.
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(out[i + 1].answer, row.answers[i]) << i;
      EXPECT_EQ(out[i + 1].range, (ByteSpan{static_cast<std::uint32_t>(spans[i].start),
                                            static_cast<std::uint32_t>(spans[i].end)}));
    }
  }
}

// The element names the links of what the field shows; a secure field,
// which shows none, and a field built without resolvers have no entries.
TEST(TextInputElement, TheElementCarriesItsFieldsLinkEntries) {
  const el::TextStyle style{0, 15.0f, 600.0f};
  EditBuffer buffer("see clip and docs");
  // The ranges match the words: "clip" is bytes 4 to 8 and "docs" 13 to 17. The bold span between
  // them must yield no entry.
  buffer.styles = {{StyleKind::Link, "clip:3", 4, 8},
                   {StyleKind::Bold, "", 9, 12},
                   {StyleKind::Link, "https://docs", 13, 17}};
  const LinkResolvers both{text_input_primary_links(), text_input_secondary_links()};
  const El shown = build_text_input_element(buffer, style, both);
  EXPECT_EQ((*shown.semantics)->edit_field->link_entries,
            (std::vector<LinkEntry>{{{7, 42}, {4, 8}}, {{9, 0}, {13, 17}}}));

  EXPECT_TRUE(
      (*build_text_input_element(buffer, style).semantics)->edit_field->link_entries.empty());
  // A copy with the same styles and resolvers, so the secure flag alone accounts for the empty
  // list.
  EditBuffer secret = buffer;
  secret.secure = true;
  EXPECT_TRUE(
      (*build_text_input_element(secret, style, both).semantics)->edit_field->link_entries.empty());
}

}  // namespace
}  // namespace tarn
