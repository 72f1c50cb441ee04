/*
 * Checks grapheme boundaries forwards and backwards against the Unicode data file installed on the
 * system, then checks what Backspace and Delete take. The first test turns each data line into a
 * text and a list of byte offsets and walks the neighbouring pairs. The second shows where the two
 * keys differ: Backspace may stop inside a cluster that a forward step crosses whole.
 */
#include "tarn-edit/graphemes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

constexpr const char* kConformance = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

// Unicode's own cases: "÷ 0020 × 0308 ÷" is a text of code points with
// the boundaries marked.
TEST(Graphemes, ConformWithUnicodesBreakTest) {
  std::ifstream file(kConformance);
  ASSERT_TRUE(file) << kConformance << " (package unicode-data)";
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    // Without a '#', find returns npos and substr keeps the whole line. A line that starts with
    // '#' becomes empty and is skipped.
    line = line.substr(0, line.find('#'));
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string text;
    std::vector<std::uint64_t> boundaries;
    for (std::string token; in >> token;) {
      // A boundary is the byte length of the text so far: the example above gives 0 and 3, one
      // byte for the space and two for U+0308.
      if (token == "\u00f7")
        boundaries.push_back(text.size());
      else if (token != "\u00d7")
        base::append_utf8(text, static_cast<char32_t>(std::stoul(token, nullptr, 16)));
    }
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
      EXPECT_EQ(next_grapheme_boundary(text, boundaries[i]), boundaries[i + 1]) << line;
      EXPECT_EQ(prev_grapheme_boundary(text, boundaries[i + 1]), boundaries[i]) << line;
    }
    ++cases;
  }
  EXPECT_GT(cases, 600) << "the file holds 602 cases";
}

TEST(Graphemes, BackspaceAndDelete) {
  const struct {
    const char* what;
    std::string text;
    std::string after_backspace;
  } cases[] = {
      {"a flag", "x\U0001F1EB\U0001F1F7", "x"},
      {"a keycap", "x1\uFE0F\u20E3", "x"},
      {"a joined family", "x\U0001F468\u200D\U0001F469\u200D\U0001F467", "x"},
      {"a skin tone", "x\U0001F44D\U0001F3FD", "x"},
      {"an accent goes first", "xe\u0301", "xe"},
      {"a Devanagari cluster loses its last code point", "x\u0915\u094D\u0937", "x\u0915\u094D"},
      {"CR LF", "x\r\n", "x"},
      {"nothing before the start", "", ""},
  };
  for (const auto& c : cases) {
    const std::uint64_t start = backspace_start(c.text, c.text.size());
    EXPECT_EQ(c.text.substr(0, start), c.after_backspace) << c.what;
    // Each non-empty text starts with a one-byte "x", so offset 1 is where the cluster begins. For
    // the accent case, Backspace leaves "xe" while the forward step from 1 reaches the end.
    const std::uint64_t after_x = c.text.empty() ? 0 : 1;
    EXPECT_EQ(next_grapheme_boundary(c.text, after_x), c.text.size())
        << c.what << ": Delete takes the whole cluster";
  }
}

}  // namespace
}  // namespace tarn
