/*
 * Checks when a thread's FreeType face is reused, when a separate one is made, and which inputs
 * yield null. Faces are compared by pointer, so equality means the very same object and not just
 * an equal one.
 */
#include "tarn-text/outline/freetype.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/textlayout/font_data.h"

namespace tarn {
namespace {

constexpr const char* kDejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The thread's face is shared by calls with the same font, face, size and
// coordinates, and keeps the font's bytes alive after the caller let go.
TEST(ThreadFace, ReusedPerFontSizeAndCoordinatesAndKeepsTheBytes) {
  std::optional<textlayout::FontDataRef> read = textlayout::FontData::read_file(kDejaVuPath);
  ASSERT_TRUE(read);
  std::weak_ptr<const textlayout::FontData> watched = *read;
  FT_Face first = freetype::thread_face(*read, 0, {}, 16);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(freetype::thread_face(*read, 0, {}, 16), first);
  EXPECT_EQ(first->size->metrics.x_ppem, 16);

  FT_Face larger = freetype::thread_face(*read, 0, {}, 24);
  ASSERT_NE(larger, nullptr);
  EXPECT_NE(larger, first);
  EXPECT_EQ(larger->size->metrics.x_ppem, 24);
  const uint16_t coords[] = {0x2000};
  EXPECT_NE(freetype::thread_face(*read, 0, coords, 16), first);
  // Asking again after two other faces were made shows that they did not displace the first.
  EXPECT_EQ(freetype::thread_face(*read, 0, {}, 16), first);

  // This drops the test's own reference. The weak pointer can stay alive only through another
  // owner, and the glyph load then shows that the face still works.
  read->reset();
  ASSERT_FALSE(watched.expired());
  EXPECT_EQ(FT_Load_Glyph(first, FT_Get_Char_Index(first, 'a'), FT_LOAD_NO_HINTING), 0);
  EXPECT_GT(first->glyph->outline.n_points, 0);
}

TEST(ThreadFace, RefusedFacesGiveNothing) {
  auto junk = textlayout::FontData::from_vector(std::vector<uint8_t>(64, 0x5a));
  EXPECT_EQ(freetype::thread_face(junk, 0, {}, 16), nullptr);
  std::optional<textlayout::FontDataRef> read = textlayout::FontData::read_file(kDejaVuPath);
  ASSERT_TRUE(read);
  // Faces count from 0, and this file has no face 3.
  EXPECT_EQ(freetype::thread_face(*read, 3, {}, 16), nullptr);
  EXPECT_EQ(freetype::thread_face(nullptr, 0, {}, 16), nullptr);
}

}  // namespace
}  // namespace tarn
