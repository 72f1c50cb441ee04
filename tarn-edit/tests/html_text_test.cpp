/*
 * Runs the HTML text helpers over small inputs: decoding character references, finding an
 * attribute's value, judging link targets, reading inline styles and escaping text. The tests
 * share no state. Where a test has a table, its rows are checked with EXPECT and print their
 * input, so one failing row does not hide the rows after it.
 */
#include <gtest/gtest.h>

#include "tarn-edit/html_text.h"

namespace tarn {
namespace {

// A reference that can't be decoded stays as written, including the surrogate D800 and 1114112,
// which is one past the last code point, 0x10FFFF. Decoding is a single pass: "&amp;lt;" ends as
// "&lt;", not "<". Names are case-sensitive, so "&AMP;" decodes and "&Amp;" does not.
TEST(HtmlText, DecodesCharacterReferences) {
  const struct {
    std::string_view in;
    // A view with an explicit length can hold the NUL byte expected from "&#0;"; made from the
    // bare literal it would be empty.
    std::string_view out;
  } cases[] = {
      {"plain", "plain"},
      {"a&amp;b", "a&b"},
      {"&amp;lt;", "&lt;"},
      {"&amp", "&amp"},
      {"&bogus;", "&bogus;"},
      {"&#65;&#x41;&#X41;&#+65;", "AAAA"},
      {"&#xD800;", "&#xD800;"},
      {"&#1114112;", "&#1114112;"},
      {"&#-65;", "&#-65;"},
      {"&#+;", "&#+;"},
      {std::string_view("&#0;", 4), std::string_view("\0", 1)},
      {"&Amp;", "&Amp;"},
      {"&AMP;&apos;&nbsp;&hellip;&NewLine;", "&'\u00A0\u2026\n"},
      {"&a b;", "&a b;"},
      {"&;", "&;"},
      {"&#99999999999999999999;", "&#99999999999999999999;"},
      // The ";" 34 bytes after the "&", then 33.
      {"&#x0000000000000000000000000000041;", "&#x0000000000000000000000000000041;"},
      {"&#x000000000000000000000000000041;", "A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_char_refs(c.in), c.out) << c.in;
}

// Names match in any case, the first of two equal attributes wins, and an unclosed quote takes the
// rest of the text. The value comes back decoded: "a&amp;b" gives "a&b".
TEST(HtmlText, FindsAnAttributesValue) {
  const struct {
    std::string_view attributes;
    std::string_view name;
    // nullopt covers an absent attribute as well as one with nothing but spaces after its "=".
    std::optional<std::string> value;
  } cases[] = {
      {" href='a b' title=x", "HREF", "a b"},
      {" download href=x", "href", "x"},
      {" href=", "href", std::nullopt},
      {" href=  ", "href", std::nullopt},
      {" href=/path", "href", ""},
      {" title=\"x\" href=\"a&amp;b\"", "href", "a&b"},
      {" href='unclosed", "href", "unclosed"},
      {" @@ href=y href=z", "href", "y"},
      {" data-pill=\"42\"", "data-pill", "42"},
      {" title=a", "href", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(attribute_value(c.attributes, c.name), c.value) << c.attributes;
}

// A target passes with an accepted scheme, in any case and after leading blanks, or with no
// scheme, like "#top". Blank targets fail, and a tab inside the scheme name does not make it pass.
TEST(HtmlText, AllowsSafeLinkTargets) {
  const struct {
    std::string_view target;
    bool allowed;
  } cases[] = {
      {"  HTTPS:rest", true},  {"#top", true},
      {"page.html", true},     {"?q=1", true},
      {"//server/path", true}, {"mailto:a@b", true},
      {"tel:123", true},       {":x", false},
      {"ftp:x", false},        {"java\tscript:alert(1)", false},
      {"JAVASCRIPT:x", false}, {"", false},
      {" \t\u00A0", false},    {"\u00E9:x", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(link_target_allowed(c.target), c.allowed) << c.target;
}

TEST(HtmlText, ReadsTheInlineStylesItKnows) {
  using K = StyleKind;
  const struct {
    std::string_view css;
    // A known property answers both ways, so a caller can tell "not bold" (in `off`) from "nothing
    // said" (both lists empty). A value that isn't understood, such as "heavy" or "nan", says
    // nothing.
    std::vector<K> on;
    std::vector<K> off;
  } cases[] = {
      {"font-weight: 700", {K::Bold}, {}},
      {"FONT-WEIGHT:BOLD", {K::Bold}, {}},
      {"font-weight: 599.5", {}, {K::Bold}},
      {"font-weight:normal", {}, {K::Bold}},
      {"font-weight: heavy", {}, {}},
      {"font-weight: nan", {}, {}},
      {"text-decoration: underline line-through", {K::Underline, K::Strikethrough}, {}},
      {"text-decoration: none", {}, {K::Underline, K::Strikethrough}},
      {"text-decoration: underline!important", {}, {}},
      {"color: red; font-style: oblique", {K::Italic}, {}},
      {"font-style:normal;font-weight:bolder;", {K::Bold}, {K::Italic}},
      {"no colon; font-weight", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<K> on;
    std::vector<K> off;
    read_inline_style(c.css, on, off);
    EXPECT_EQ(on, c.on) << c.css;
    EXPECT_EQ(off, c.off) << c.css;
  }
}

TEST(HtmlText, EscapesTheFourMarkupCharacters) {
  // Starting from "x" shows that the escaped text is appended to `out` and does not replace it.
  std::string out = "x";
  escape_html_text("<a href=\"1\">&'\n</a>", out);
  EXPECT_EQ(out, "x&lt;a href=&quot;1&quot;&gt;&amp;'\n&lt;/a&gt;");
}

}  // namespace
}  // namespace tarn
