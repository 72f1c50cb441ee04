/*
 * Checks the two ways new content is made from old. paste_content_copy takes a pointer and a flag:
 * true copies everything, false leaves out files and image. It gives std::nullopt for a null
 * pointer, or when leaving those out empties content that had something. with_html consumes the
 * content it is called on and returns it with a new fragment.
 */
#include "tarn/states/clipboard_content.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(PasteContentCopy, KeepsTheWholeOrDropsFilesAndImage) {
  const ClipboardImage image{std::make_shared<const std::vector<std::uint8_t>>(3, 1), 1, 1};
  PasteContent files_and_text;
  files_and_text.text = "hello";
  files_and_text.files = {"/tmp/a.mp4"};
  files_and_text.image = image;
  PasteContent image_only;
  image_only.image = image;
  PasteContent files_only;
  files_only.files = {"/tmp/b.png"};
  PasteContent extra_only;
  extra_only.extra = "<b>x</b>";

  EXPECT_EQ(paste_content_copy(nullptr, true), std::nullopt);
  const auto whole = paste_content_copy(&files_and_text, true);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->files.size(), 1u);
  // Comparing shared_ptrs compares addresses, so a copy holding equal bytes in a new buffer would
  // fail here.
  EXPECT_EQ(whole->image->png, image.png) << "the image bytes are shared";
  const auto stripped = paste_content_copy(&files_and_text, false);
  ASSERT_TRUE(stripped);
  EXPECT_EQ(stripped->text, "hello");
  EXPECT_TRUE(stripped->files.empty());
  EXPECT_FALSE(stripped->image);
  EXPECT_EQ(paste_content_copy(&image_only, false), std::nullopt);
  EXPECT_EQ(paste_content_copy(&files_only, false), std::nullopt);
  EXPECT_TRUE(paste_content_copy(&extra_only, false).has_value());
  // Content that was empty from the start still yields a value, unlike image_only above, which the
  // flag emptied.
  const PasteContent empty;
  const auto empty_copy = paste_content_copy(&empty, false);
  ASSERT_TRUE(empty_copy);
  EXPECT_TRUE(empty_copy->empty());
}

TEST(ClipboardContent, WithHtmlReplacesTheFragmentAndKeepsTheRest) {
  ClipboardContent content;
  content.text = "plain";
  content.html = "<b>old</b>";
  content.clear_after = std::chrono::seconds(5);
  ClipboardContent next = std::move(content).with_html("<i>new</i>");
  EXPECT_EQ(next.html, "<i>new</i>");
  EXPECT_EQ(next.text, "plain");
  EXPECT_EQ(next.clear_after, std::chrono::seconds(5));
  EXPECT_TRUE(content.text.empty()) << "the moved-from content is wiped";
}

}  // namespace
}  // namespace tarn
