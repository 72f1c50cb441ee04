// Which family sets each part of a text: emoji presentation, script
// fallback and their independence from what the context shaped before.
#include <gtest/gtest.h>

#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

struct RunFamily {
  std::string text;
  std::string family;
  bool operator==(const RunFamily&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RunFamily& r) {
  return out << "{\"" << r.text << "\", " << r.family << "}";
}

struct Case {
  const char* name;
  std::string text;
  std::vector<RunFamily> runs;
};

const std::string kEmoji = "Noto Color Emoji";

// The test font folder's sans-serif is DejaVu Sans, which fontconfig's
// fallback picks for Arabic and Hebrew.
const Case kCases[] = {
    // Emoji presentation asked for (U+FE0F) or given by default goes to the
    // emoji family even where the font before covers the bare character.
    {"heart", "❤️", {{"❤️", kEmoji}}},
    {"heart after a letter", "a❤️", {{"a", "Inter"}, {"❤️", kEmoji}}},
    {"copyright sign", "x ©️ y", {{"x ", "Inter"}, {"©️", kEmoji}, {" y", "Inter"}}},
    {"after Arabic", "ب😀", {{"ب", "DejaVu Sans"}, {"😀", kEmoji}}},
    {"keycap", "1️⃣ go", {{"1️⃣", kEmoji}, {" go", "Inter"}}},
    {"flag", "a 🇩🇪 b", {{"a ", "Inter"}, {"🇩🇪", kEmoji}, {" b", "Inter"}}},
    {"ZWJ sequence", "👨‍👩‍👧!", {{"👨‍👩‍👧", kEmoji}, {"!", "Inter"}}},
    {"skin tone", "ok👍🏽", {{"ok", "Inter"}, {"👍🏽", kEmoji}}},
    {"tag sequence", "🏴󠁧󠁢󠁳󠁣󠁴󠁿", {{"🏴󠁧󠁢󠁳󠁣󠁴󠁿", kEmoji}}},
    // Text presentation (U+FE0E) keeps the text font.
    {"text presentation", "x ©︎ y", {{"x ©︎ y", "Inter"}}},
    {"Arabic", "مرحبا", {{"مرحبا", "DejaVu Sans"}}},
    // Arabic Extended-A, which DejaVu Sans lacks: the first Arabic a context
    // meets must not decide the family of every later Arabic text.
    {"Arabic extension", "ࢠ", {{"ࢠ", "Noto Sans Arabic"}}},
    {"Hebrew", "שלום", {{"שלום", "DejaVu Sans"}}},
    {"Thai", "สวัสดี", {{"สวัสดี", "Noto Sans Thai"}}},
    {"Devanagari", "नमस्ते", {{"नमस्ते", "Noto Sans Devanagari"}}},
    {"symbols", "a → b ★", {{"a → b ★", "Inter"}}},
    // Mixed-script paragraphs with flags and emoji.
    {"mixed paragraph",
     "Hello مرحبا 🇯🇵 שלום 😀",
     {{"Hello ", "Inter"},
      {"مرحبا", "DejaVu Sans"},
      {" ", "DejaVu Sans"},
      {"🇯🇵", kEmoji},
      {" ", "DejaVu Sans"},
      {"שלום", "DejaVu Sans"},
      {" ", "DejaVu Sans"},
      {"😀", kEmoji}}},
    {"Thai with flags",
     "สวัสดี 🇹🇭 ❤️ ok",
     {{"สวัสดี ", "Noto Sans Thai"},
      {"🇹🇭", kEmoji},
      {" ", "Noto Sans Thai"},
      {"❤️", kEmoji},
      {" ", "Noto Sans Thai"},
      {"ok", "Inter"}}},
};

class EmojiFallback : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_private_font_folder(); }
  static std::unique_ptr<TextContext> fresh() {
    return TextContext::create({}, "Inter", "ui-monospace");
  }
  // Each run's text and family, in logical order.
  static std::vector<RunFamily> runs(TextContext& cx, const std::string& text) {
    ShapeRequest request;
    request.text = text;
    request.style.font_size = 16;
    request.scale = 1;
    TextLayout layout = cx.shape(request);
    const textlayout::FontCollection& fonts = cx.fonts.collection;
    std::vector<RunFamily> out;
    for (const textlayout::Run& run : layout->runs) {
      const textlayout::FontRecord& font = layout->fonts[run.font];
      const textlayout::Face& face = fonts.face(*fonts.find_face(font.font_id, font.face_index));
      out.push_back(
          {text.substr(run.text.start, run.text.size()), fonts.family(face.family)->name});
    }
    return out;
  }
};

TEST_F(EmojiFallback, FreshContext) {
  for (const Case& c : kCases)
    EXPECT_EQ(runs(*fresh(), c.text), c.runs) << c.name;
}

// One context shaping every text, in table order and in reverse, gives the
// runs a fresh context gives.
TEST_F(EmojiFallback, UsedContextInBothOrders) {
  std::unique_ptr<TextContext> forward = fresh();
  for (const Case& c : kCases)
    EXPECT_EQ(runs(*forward, c.text), c.runs) << "forward: " << c.name;
  std::unique_ptr<TextContext> backward = fresh();
  for (size_t i = std::size(kCases); i-- > 0;)
    EXPECT_EQ(runs(*backward, kCases[i].text), kCases[i].runs) << "backward: " << kCases[i].name;
}

}  // namespace
}  // namespace tarn
