/*
 * Checks the HTML written for a range of a buffer, and that the parser reads such HTML back into
 * an equal buffer. The table test compares exact markup for whole and partial ranges. Separate
 * tests cover direction attributes and the selection's HTML, which is empty for a caret and for a
 * secure field. The round trip ties serializer and parser together, so a change to the markup on
 * one side usually needs the matching change on the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/html_parse.h"
#include "tarn-edit/html_serialize.h"

namespace tarn {
namespace {

using K = StyleKind;
using B = BlockKind;

EditSpan export_span(K kind, std::uint64_t start, std::uint64_t end, std::string text = {}) {
  return {kind, std::move(text), start, end};
}

// Blocks must match the lines of the text one to one, and soft lists the paragraphs that continue
// the one before: "ab\ncd" with {1} is one paragraph holding a line break.
EditBuffer export_buffer(std::string_view text, std::vector<EditSpan> styles,
                         std::vector<BlockStyle> blocks, std::vector<std::uint32_t> soft = {}) {
  return EditBuffer::from_rich(text, std::move(styles), std::move(blocks), std::move(soft));
}

std::string whole_html(const EditBuffer& b) {
  return serialize_html(b, 0, b.text.size());
}

TEST(HtmlExport, WritesBlocksAndInlineStyles) {
  const struct {
    const char* what;
    EditBuffer buffer;
    std::uint64_t start;
    // May lie beyond the text. The cases that pass 99 export up to the real end.
    std::uint64_t end;
    // Styles are written in runs cut wherever a span starts or ends, so tags never cross. Bold 0
    // to 10 and italic 5 to 15 give three runs, 0 to 5, 5 to 10 and 10 to 15, each with its own
    // tags. A link goes outside the bold and is repeated for each run. A pill encloses its styled
    // runs and is written just when the range holds it whole; a cut one leaves plain text.
    std::string_view html;
  } cases[] = {
      {"one plain paragraph", EditBuffer("hello world"), 2, 7, "<p>llo w</p>"},
      {"markup characters", EditBuffer("<a & \"b\" 'c'>"), 0, 99,
       "<p>&lt;a &amp; &quot;b&quot; 'c'&gt;</p>"},
      {"a joined paragraph", export_buffer("ab\ncd", {}, {{}, {}}, {1}), 0, 5, "<p>ab<br>cd</p>"},
      {"from inside the joined one", export_buffer("ab\ncd", {}, {{}, {}}, {1}), 4, 5, "<p>d</p>"},
      {"lists a, b, c, d",
       export_buffer(
           "a\nb\nc\nd", {},
           {{B::BulletItem, 0}, {B::BulletItem, 1}, {B::NumberedItem, 1}, {B::BulletItem, 0}}),
       0, 99, "<ul><li>a</li><ul><li>b</li></ul><ol><li>c</li></ol><li>d</li></ul>"},
      {"a deep numbered item", export_buffer("p\nx", {}, {{}, {B::NumberedItem, 2}}), 0, 99,
       "<p>p</p><ol><ol><ol><li>x</li></ol></ol></ol>"},
      {"code paragraphs",
       export_buffer("a<\nb\nc", {export_span(K::Bold, 0, 1)},
                     {{B::CodeBlock, 0}, {B::CodeBlock, 0}, {B::CodeBlock, 0}}),
       0, 99, "<pre><code>a&lt;\nb\nc</code></pre>"},
      {"a link across bold",
       export_buffer("bold word", {export_span(K::Bold, 0, 4), export_span(K::Link, 2, 9, "u")},
                     {{}}),
       0, 99,
       "<p><strong>bo</strong><a href=\"u\"><strong>ld</strong></a><a href=\"u\"> word</a></p>"},
      {"overlapping bold and italic",
       export_buffer("0123456789abcde",
                     {export_span(K::Bold, 0, 10), export_span(K::Italic, 5, 15)}, {{}}),
       0, 99, "<p><strong>01234</strong><strong><em>56789</em></strong><em>abcde</em></p>"},
      {"a whole pill", export_buffer("a team", {export_span(K::Pill, 2, 6, "4\"2")}, {{}}), 0, 99,
       "<p>a <span data-pill=\"4&quot;2\">team</span></p>"},
      {"a cut pill", export_buffer("a team", {export_span(K::Pill, 2, 6, "42")}, {{}}), 0, 4,
       "<p>a te</p>"},
      {"an empty range of plain paragraphs", EditBuffer("a\nb"), 1, 1, ""},
      {"an empty range in a quote", export_buffer("q", {}, {{B::Quote, 0}}), 1, 1,
       "<blockquote></blockquote>"},
      {"an empty paragraph inside", EditBuffer("a\n\nb"), 0, 99, "<p>a</p><p></p><p>b</p>"},
      {"the paragraph after a selected line feed", EditBuffer("a\nb"), 0, 2, "<p>a</p>"},
      {"bold across paragraphs, a pill in the last",
       export_buffer("ab\ncd\nef", {export_span(K::Bold, 1, 7), export_span(K::Pill, 6, 8, "t")},
                     {{}, {}, {}}),
       0, 99,
       "<p>a<strong>b</strong></p><p><strong>cd</strong></p>"
       "<p><span data-pill=\"t\"><strong>e</strong>f</span></p>"},
      {"a link begun in the paragraph before the range",
       export_buffer("one two\nthree four", {export_span(K::Link, 4, 13, "u")}, {{}, {}}), 8, 99,
       "<p><a href=\"u\">three</a> four</p>"},
  };
  // List depth follows the level alone: a numbered item at level 2 opens three lists even with no
  // items above it. A range that ends right after a line feed does not add an empty paragraph for
  // the next line.
  for (const auto& c : cases)
    EXPECT_EQ(serialize_html(c.buffer, c.start, c.end), c.html) << c.what;
}

TEST(HtmlExport, MarksDirectionsOnlyAroundRightToLeftText) {
  // One Hebrew paragraph is enough for all the blocks to get a dir attribute, the Latin and code
  // ones included. The digits have no direction of their own and come out as rtl after the Hebrew
  // line.
  EditBuffer b = export_buffer("Latin\n\u05E9\u05DC\u05D5\u05DD\n123\ncode", {},
                               {{}, {}, {}, {B::CodeBlock, 0}});
  EXPECT_EQ(whole_html(b),
            "<p dir=\"ltr\">Latin</p><p dir=\"rtl\">\u05E9\u05DC\u05D5\u05DD</p>"
            "<p dir=\"rtl\">123</p><pre dir=\"ltr\"><code>code</code></pre>");
  // The same digits without any right-to-left text around them get no attribute, nor does the
  // Latin line.
  EXPECT_EQ(whole_html(EditBuffer("Latin\n123")), "<p>Latin</p><p>123</p>");
  // A fixed direction replaces the per-paragraph choice, so the attributes vanish even from the
  // Hebrew line.
  b.direction = EditDirection::Ltr;
  EXPECT_EQ(whole_html(b),
            "<p>Latin</p><p>\u05E9\u05DC\u05D5\u05DD</p><p>123</p><pre><code>code</code></pre>");
}

TEST(HtmlExport, SelectionHtmlOfASecretOrNothingIsEmpty) {
  EditBuffer b("secret");
  b.set_selection(0, 6);
  EXPECT_EQ(b.selection_html(), "<p>secret</p>");
  b.set_caret(3);
  EXPECT_EQ(b.selection_html(), "");
  b.set_secure(true);
  // Selected again because the caret left at 3 would give an empty result by itself, and the check
  // would then say nothing about secure fields.
  b.set_selection(0, 6);
  EXPECT_EQ(b.selection_html(), "");
}

// Every block kind, nesting, each inline style, pills and soft breaks come
// back from their own export.
TEST(HtmlExport, ParsesBackToTheSameBuffer) {
  // These buffers have to be in the form the parser produces, since the comparison is exact. Their
  // spans therefore stop at line ends: bold on "a" and "b" in "a\nb\nc" is listed as 0 to 1 and 2
  // to 3. Code blocks with empty first or last lines are included because the parser drops a line
  // feed next to each pre tag, so the serializer must write those lines in a way that survives
  // this.
  const std::vector<EditBuffer> buffers = {
      EditBuffer("plain"),
      export_buffer(
          "one\ntwo\ndeep\nnum", {},
          {{B::BulletItem, 0}, {B::BulletItem, 0}, {B::BulletItem, 1}, {B::NumberedItem, 0}}),
      export_buffer("quote\nline\ncode\nmore", {},
                    {{B::Quote, 0}, {B::Quote, 0}, {B::CodeBlock, 0}, {B::CodeBlock, 0}}, {1}),
      export_buffer(
          "b i u s c link",
          {export_span(K::Bold, 0, 1), export_span(K::Italic, 2, 3),
           export_span(K::Underline, 4, 5), export_span(K::Strikethrough, 6, 7),
           export_span(K::Code, 8, 9), export_span(K::Link, 10, 14, "https://x.org/?a&b")},
          {{}}),
      export_buffer("nested bold", {export_span(K::Bold, 0, 11), export_span(K::Italic, 3, 8)},
                    {{}}),
      export_buffer("ask @team now", {export_span(K::Pill, 4, 9, "team-7")}, {{}}),
      export_buffer("a\nb\nc", {export_span(K::Bold, 0, 1), export_span(K::Bold, 2, 3)},
                    {{}, {}, {}}, {1, 2}),
      export_buffer("x\n\ny", {}, {{}, {}, {}}),
      export_buffer("a\n\nb", {}, {{}, {}, {}}, {1}),
      export_buffer("\n", {}, {{}, {}}, {1}),
      export_buffer("\nx\n", {}, {{B::CodeBlock, 0}, {B::CodeBlock, 0}, {B::CodeBlock, 0}}),
      export_buffer("\n\ny", {}, {{B::CodeBlock, 0}, {B::CodeBlock, 0}, {}}),
      export_buffer("p\n", {}, {{}, {B::CodeBlock, 0}}),
      export_buffer("", {}, {{B::CodeBlock, 0}}),
      export_buffer("i\n", {}, {{B::BulletItem, 0}, {B::BulletItem, 0}}, {1}),
      export_buffer("item\nnext line", {}, {{B::BulletItem, 1}, {B::BulletItem, 1}}, {1}),
      export_buffer("<&>\"", {}, {{}}),
  };
  for (const EditBuffer& b : buffers) {
    const std::string html = whole_html(b);
    // Only the markup passes from one buffer to the other, so whatever the export leaves out shows
    // up as a difference in one of the four comparisons.
    const EditBuffer back = parse_pasted_html(html);
    EXPECT_EQ(back.text.view(), b.text.view()) << html;
    EXPECT_EQ(back.styles, b.styles) << html;
    EXPECT_EQ(back.blocks, b.blocks) << html;
    EXPECT_EQ(back.soft_breaks, b.soft_breaks) << html;
  }
}

}  // namespace
}  // namespace tarn
