/*
 * Checks how pasted HTML turns into a rich buffer: text, inline spans, one block style per
 * paragraph and a list of soft breaks. A large table compares these four parts for short
 * fragments, from well-formed lists to unterminated tags. Two further tests cover nesting deeper
 * than the parser's element stack and the positions of pills, with and without a composition. Span
 * offsets count bytes of the resulting text, not of the markup.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/html_parse.h"

namespace tarn {
namespace {

using K = StyleKind;
using B = BlockKind;

struct ParsedFragment {
  std::string text;
  std::vector<EditSpan> styles;
  std::vector<BlockStyle> blocks;
  // Indices of the paragraphs that a line break opened, as opposed to a new block. "a<br><br>b"
  // has three paragraphs, and the second and third are listed as 1 and 2.
  std::vector<std::uint32_t> soft_breaks;
};

// The text is copied into a string because the buffer it is viewed from ends with this function.
ParsedFragment parsed_fragment(std::string_view html) {
  const EditBuffer b = parse_pasted_html(html);
  return {std::string(b.text.view()), b.styles, b.blocks, b.soft_breaks};
}

EditSpan paste_span(K kind, std::uint64_t start, std::uint64_t end, std::string text = {}) {
  return {kind, std::move(text), start, end};
}

const BlockStyle kParsedPara{B::PlainBlock, 0};
const BlockStyle kParsedCode{B::CodeBlock, 0};

// Levels count from 0, so an item in an outermost list has level 0. The parser stops at 3, which
// gives items four and five lists deep the same level.
BlockStyle parsed_bullet(std::uint8_t level) {
  return {B::BulletItem, level};
}

TEST(HtmlPaste, ReadsTheFragmentsOfOtherPrograms) {
  const struct {
    const char* what;
    // Malformed input has fixed results too. "a<b" never closes its tag and stays as text, while
    // in "1 < 2 and 3 > 2" everything from "<" to ">" is dropped as a tag and the spaces on either
    // side collapse into one, leaving "1 2". A script link loses its target but keeps its text,
    // even with a tab inside the scheme.
    std::string_view html;
    // There is one block per line of text, so even empty input yields one plain paragraph. A break
    // right before the end of its block adds nothing: "<p>a<br></p><p>b</p>" has two paragraphs
    // and no soft break. In pre, the line feed after the opening tag and the one before the
    // closing tag are dropped, so "\nx\ny\n" becomes "x\ny".
    ParsedFragment want;
  } cases[] = {
      {"empty", "", {"", {}, {kParsedPara}, {}}},
      {"two paragraphs", "<p>a</p>\n  <p>b</p>\n", {"a\nb", {}, {kParsedPara, kParsedPara}, {}}},
      {"nested lists",
       "<ul><li>one</li><li>two<ul><li>deep</li></ul></li></ul>",
       {"one\ntwo\ndeep", {}, {parsed_bullet(0), parsed_bullet(0), parsed_bullet(1)}, {}}},
      {"lists five deep stop at level 3",
       "<ul><li>a<ul><li>b<ul><li>c<ul><li>d<ul><li>e</li></ul></li></ul></li></ul></li></ul></li>"
       "</ul>",
       {"a\nb\nc\nd\ne",
        {},
        {parsed_bullet(0), parsed_bullet(1), parsed_bullet(2), parsed_bullet(3), parsed_bullet(3)},
        {}}},
      {"numbered", "<ol><li>x</li></ol>", {"x", {}, {{B::NumberedItem, 0}}, {}}},
      {"a line break", "a<br>b", {"a\nb", {}, {kParsedPara, kParsedPara}, {1}}},
      {"two line breaks",
       "a<br><br>b",
       {"a\n\nb", {}, {kParsedPara, kParsedPara, kParsedPara}, {1, 2}}},
      {"a trailing break", "<p>a<br></p><p>b</p>", {"a\nb", {}, {kParsedPara, kParsedPara}, {}}},
      {"a break first", "<br>a", {"\na", {}, {kParsedPara, kParsedPara}, {1}}},
      {"pre", "<pre>\nx\ny\n</pre>", {"x\ny", {}, {kParsedCode, kParsedCode}, {}}},
      {"inline elements",
       "<b>bold</b> <i>it</i>",
       {"bold it", {paste_span(K::Bold, 0, 4), paste_span(K::Italic, 5, 7)}, {kParsedPara}, {}}},
      {"a heading",
       "<h2>Title</h2>text",
       {"Title\ntext", {paste_span(K::Bold, 0, 5)}, {kParsedPara, kParsedPara}, {}}},
      {"weight switched off inside",
       "<b>a<span style='font-weight:400'>b</span>c</b>",
       {"abc", {paste_span(K::Bold, 0, 1), paste_span(K::Bold, 2, 3)}, {kParsedPara}, {}}},
      {"weight off on the same tag",
       "<b style='font-weight:normal'>x</b>",
       {"x", {}, {kParsedPara}, {}}},
      {"code inside pre", "<pre><code>x</code></pre>", {"x", {}, {kParsedCode}, {}}},
      {"code outside pre",
       "a<code>x</code>",
       {"ax", {paste_span(K::Code, 1, 2)}, {kParsedPara}, {}}},
      {"escaped markup", "&lt;b&gt;", {"<b>", {}, {kParsedPara}, {}}},
      {"a no-break space", "a &amp; b&nbsp;c", {"a & b\u00A0c", {}, {kParsedPara}, {}}},
      {"collapsed white space", "x \t\n y", {"x y", {}, {kParsedPara}, {}}},
      {"an unterminated tag", "a<b", {"a<b", {}, {kParsedPara}, {}}},
      {"comparisons read as a tag", "1 < 2 and 3 > 2", {"1 2", {}, {kParsedPara}, {}}},
      {"an unterminated comment", "a<!-- note", {"a", {}, {kParsedPara}, {}}},
      {"script", "<script>x</script>ok", {"ok", {}, {kParsedPara}, {}}},
      {"script in any case", "<SCRIPT>x</Script >ok", {"ok", {}, {kParsedPara}, {}}},
      {"head", "<head><title>t</title></head>ok", {"ok", {}, {kParsedPara}, {}}},
      {"a no-break space between blocks",
       "<p>a</p>&nbsp;<p>b</p>",
       {"a\nb", {}, {kParsedPara, kParsedPara}, {}}},
      {"a no-break space alone", "<div>&nbsp;</div>", {"\u00A0", {}, {kParsedPara}, {}}},
      {"a no-break space after a line break",
       "a<br>&nbsp;",
       {"a\n\u00A0", {}, {kParsedPara, kParsedPara}, {1}}},
      {"spacing after a line break",
       "a<br> <p>b</p>",
       {"a\nb", {}, {kParsedPara, kParsedPara}, {}}},
      {"table cells run together", "<td>a</td><td>b</td>", {"ab", {}, {kParsedPara}, {}}},
      {"a script link", "<a href='java\tscript:x()'>t</a>", {"t", {}, {kParsedPara}, {}}},
      {"a relative link",
       "<a href=' page.html '>t</a>",
       {"t", {paste_span(K::Link, 0, 1, "page.html")}, {kParsedPara}, {}}},
      {"nested links",
       "<a href='y'>p<a href='x'>q</a>r</a>",
       {"pqr",
        {paste_span(K::Link, 0, 1, "y"), paste_span(K::Link, 1, 2, "x"),
         paste_span(K::Link, 2, 3, "y")},
        {kParsedPara},
        {}}},
      {"a pill",
       "<span data-pill='42'>team</span>",
       {"team", {paste_span(K::Pill, 0, 4, "42")}, {kParsedPara}, {}}},
      {"a quote", "<blockquote>q</blockquote>", {"q", {}, {{B::Quote, 0}}, {}}},
      {"an unmatched closing tag", "a</b></br>b", {"ab", {}, {kParsedPara}, {}}},
      {"a declaration", "<!DOCTYPE html><?xml x?>a", {"a", {}, {kParsedPara}, {}}},
      {"styles across paragraphs",
       "<b><p>a</p><p>b</p></b>",
       {"a\nb",
        {paste_span(K::Bold, 0, 1), paste_span(K::Bold, 2, 3)},
        {kParsedPara, kParsedPara},
        {}}},
      {"a code line break", "<pre>a<br>b</pre>", {"a\nb", {}, {kParsedCode, kParsedCode}, {}}},
      {"controls are dropped",
       "a\x01\x7f"
       "b",
       {"ab", {}, {kParsedPara}, {}}},
  };
  for (const auto& c : cases) {
    const ParsedFragment got = parsed_fragment(c.html);
    EXPECT_EQ(got.text, c.want.text) << c.what;
    // Spans are compared exactly, including where they are split. Bold around two paragraphs comes
    // back as 0 to 1 and 2 to 3, leaving out the line feed, and a link nested in another cuts the
    // outer one into two spans.
    EXPECT_EQ(got.styles, c.want.styles) << c.what;
    EXPECT_EQ(got.blocks, c.want.blocks) << c.what;
    EXPECT_EQ(got.soft_breaks, c.want.soft_breaks) << c.what;
  }
}

TEST(HtmlPaste, IgnoresElementsPastTheStackLimit) {
  std::string html;
  // With 512 elements kept, the last 88 of these divs are ignored. The "x" inside them must still
  // reach the text.
  for (int i = 0; i < 600; ++i)
    html += "<div>";
  html += "x";
  // 88 of these closing tags find nothing left to close and must do no harm, so that the bold text
  // after them starts a new paragraph as usual.
  for (int i = 0; i < 600; ++i)
    html += "</div>";
  html += "<b>y</b>";
  const ParsedFragment got = parsed_fragment(html);
  EXPECT_EQ(got.text, "x\ny");
  EXPECT_EQ(got.styles, std::vector<EditSpan>{paste_span(K::Bold, 2, 3)})
      << "the first 512 closing tags close every open div";
}

TEST(HtmlPaste, ListsPillsOnCharacterBoundaries) {
  EditBuffer b = parse_pasted_html("a<span data-pill='42'>team</span> <span data-pill=''>x</span>");
  // The text is "ateam x": "team" takes bytes 1 to 5, the space is byte 5 and the second pill is 6
  // to 7.
  EXPECT_EQ(pill_spans(b), (std::vector<PillSpan>{{1, 5, "42"}, {6, 7, ""}}));
  // The composition is displayed at the caret, so the caret goes in front of both pills. With no
  // composition yet, the displayed positions equal the stored ones.
  b.set_caret(0);
  EXPECT_EQ(display_pill_spans(b), pill_spans(b));
  b.composition = Composition{base::SecretText("\u65E5\u672C"), std::nullopt, {}};
  // The two composed characters take three bytes each, so the displayed positions move by 6: 1 to
  // 5 becomes 7 to 11, and 6 to 7 becomes 12 to 13.
  EXPECT_EQ(display_pill_spans(b), (std::vector<PillSpan>{{7, 11, "42"}, {12, 13, ""}}))
      << "a composition at the start moves every pill";
}

}  // namespace
}  // namespace tarn
