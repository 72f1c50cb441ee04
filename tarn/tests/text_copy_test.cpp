/*
 * Checks what copying out of a TextSpec gives: HTML for a byte range, plain text for a byte range,
 * the tags around blocks, and the handling of separators. The helpers build a spec from a text,
 * then add runs and links by byte offset. The markup cases are gathered in one list and compared
 * in one loop, so a new case needs only its spec and the expected HTML.
 */
#include "tarn/el/text_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "tarn/el/text_prepare.h"

namespace tarn {
namespace {

TextSpec spec_of(std::string text) {
  TextSpec s;
  s.text = std::move(text);
  return s;
}

TextSpan bold(std::uint32_t start, std::uint32_t end) {
  TextSpan r;
  r.weight = 700.0f;
  r.start = start;
  r.end = end;
  return r;
}

void add_link(TextSpec& s, std::string target, std::uint32_t start, std::uint32_t end) {
  extras_mut(s).links.push_back({std::move(target), {}, {}, start, end, {}, {}, {}});
}

TEST(HtmlForRange, Markup) {
  struct Case {
    const char* what;
    TextSpec spec;
    std::string html;
  };
  std::vector<Case> cases;
  cases.push_back({"escaping", spec_of("a<b&\"c>"), "a&lt;b&amp;&quot;c&gt;"});
  {
    TextSpec s = spec_of("one two");
    s.runs = {bold(4, 7)};
    cases.push_back({"bold run", s, "one <strong>two</strong>"});
    // The run's weight of 700 now equals the element's own, so the run no longer stands out and
    // gets no tag. The case above holds its own copy of s, which this change does not reach.
    s.style.weight = 700;
    cases.push_back({"bold run in a bold element", s, "one two"});
  }
  cases.push_back({"line break", spec_of("line one\nline two"), "line one<br>line two"});
  {
    TextSpec s = spec_of("abcd");
    s.runs = {bold(0, 2)};
    // The run ends at byte 2 and the link at byte 4, so the text falls into the segments "ab" and
    // "cd", and one anchor has to stay open across both.
    add_link(s, "https://x.test/?a=1&b", 0, 4);
    cases.push_back({"one anchor over two segments", s,
                     "<a href=\"https://x.test/?a=1&amp;b\"><strong>ab</strong>cd</a>"});
  }
  struct Target {
    const char* target;
    bool accepted;
  } targets[] = {
      {"docs/readme.html", false},         {"mailto:me@example.com", true},
      {"javascript:alert(1)//://", false}, {"HTTPS://EXAMPLE.COM", true},
      {"ftp://example.com", false},        {" http://example.com", false},
  };
  // A refused target still yields its text, only without the anchor. The scheme is matched
  // whatever its case, while a leading space is enough to refuse a target.
  for (const Target& t : targets) {
    TextSpec s = spec_of("link");
    add_link(s, t.target, 0, 4);
    std::string expected =
        t.accepted ? "<a href=\"" + escape_html(t.target) + "\">link</a>" : std::string("link");
    cases.push_back({t.target, s, expected});
  }
  // The end of 1000 lies past every text here, so these cases also rely on the range being cut at
  // the text's end.
  for (const Case& c : cases)
    EXPECT_EQ(html_for_range(c.spec, 0, 1000), c.html) << c.what;
}

TEST(TextForRange, SecureAndOffBoundaries) {
  TextSpec secure = spec_of("secret");
  secure.secure = 1;
  EXPECT_EQ(text_for_range(secure, 0, 6), std::nullopt);
  // The letter takes two bytes in UTF-8, so an end of 1 falls inside it and gives no text at all,
  // while 0 to 2 covers it whole.
  TextSpec accented = spec_of("é");
  EXPECT_EQ(text_for_range(accented, 0, 1), std::nullopt);
  EXPECT_EQ(text_for_range(accented, 0, 2), "é");
}

TEST(HtmlBlocks, TableCellsParagraphsAndHeadings) {
  HtmlBlock a = HtmlTableCell{false, 1, 1}, b = HtmlTableCell{false, 1, 1},
            c = HtmlTableCell{true, 1, 2};
  std::string out;
  // Opening takes the block before and closing the block after, with null for none. From these
  // neighbours come the shared tags: a and b stay in one row, c starts the next, and the table
  // opens and closes once.
  html_block_open(out, nullptr, a);
  html_block_close(out, a, &b);
  html_block_open(out, &a, b);
  html_block_close(out, b, &c);
  html_block_open(out, &b, c);
  html_block_close(out, c, nullptr);
  EXPECT_EQ(out, "<table><tr><td></td><td></td></tr><tr><th></th></tr></table>");

  out.clear();
  HtmlBlock p = HtmlParagraph{}, h = HtmlHeading{2}, code = HtmlCodeBlock{}, plain = HtmlPlain{};
  for (const HtmlBlock* block : {&p, &h, &code, &plain}) {
    html_block_open(out, nullptr, *block);
    html_block_close(out, *block, nullptr);
  }
  EXPECT_EQ(out, "<p></p><h2></h2><pre><code></code></pre>");
}

TEST(Separators, DisplayFormAndListSkipping) {
  std::string storage;
  std::string_view plain = "plain";
  // The data pointers are compared, so even an equal copy would fail.
  EXPECT_EQ(display_separators(plain, storage).data(), plain.data()) << "no copy when unchanged";
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // b and the c would become part of the escapes.
  EXPECT_EQ(display_separators("a\x1f"
                               "b\x1e"
                               "c",
                               storage),
            "a b\nc");
  EXPECT_EQ(skip_list_separators(" ,\u00a0\u3000, next"), "next");
}

}  // namespace
}  // namespace tarn
