/*
 * Table-driven checks of how pasted HTML is unpacked and cleaned. extract_html_fragment turns raw
 * clipboard bytes into a UTF-8 fragment or std::nullopt, and sanitize_pasted_html rewrites HTML
 * without its scripts, event attributes and refused URLs. Character references and URLs also have
 * tables of their own. Outputs are compared as whole strings, so quoting and spacing count too.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "tarn/clipboard/html.h"

namespace tarn::clipboard_html {
namespace {

struct SanitiseCase {
  const char* name;
  std::string in;
  std::string out;
};

class Sanitiser : public ::testing::TestWithParam<SanitiseCase> {};

TEST_P(Sanitiser, WritesWhatIsSafe) {
  EXPECT_EQ(sanitize_pasted_html(GetParam().in), GetParam().out);
}

// The lambda at the end makes the row name part of the GoogleTest name, so it must be unique and
// hold only letters, digits and underscores. Several rows disguise a refused value with a
// reference, a tab or a comment: jav&#x61;script:x decodes to javascript:x, so the href goes while
// the tag and its text stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sanitiser,
    ::testing::Values(
        SanitiseCase{"event_attribute_dropped_unquoted_kept", "<p onclick=\"x()\" class=big>t</p>",
                     "<p class=\"big\">t</p>"},
        SanitiseCase{"script_removed_any_case", "a<ScRiPt>alert(1)</SCRIPT >b", "ab"},
        SanitiseCase{"javascript_hex_reference", "<a href=\"jav&#x61;script:x\">t</a>", "<a>t</a>"},
        SanitiseCase{"javascript_with_tab", "<a href=\"java\tscript:x\">t</a>", "<a>t</a>"},
        SanitiseCase{"data_png_image_kept", "<img src=\"data:image/png;base64,AA\">",
                     "<img src=\"data:image/png;base64,AA\">"},
        SanitiseCase{"data_svg_image_dropped", "<img src=\"data:image/svg+xml,<svg>\">", "<img>"},
        SanitiseCase{"data_image_in_href_dropped", "<a href=\"data:image/png,AA\">t</a>",
                     "<a>t</a>"},
        SanitiseCase{"protocol_relative_dropped", "<a href=\"//evil.example\">t</a>", "<a>t</a>"},
        SanitiseCase{"ampersand_after_decoding_dropped", "<a href=\"x&amp;y\">t</a>", "<a>t</a>"},
        SanitiseCase{"hash_before_colon_kept", "<a href=\"#a:b\">t</a>", "<a href=\"#a:b\">t</a>"},
        SanitiseCase{"plain_style_kept", "<b style=\"color: red\">t</b>",
                     "<b style=\"color: red\">t</b>"},
        SanitiseCase{"url_behind_comment_dropped", "<b style=\"background: u/**/rl(x)\">t</b>",
                     "<b>t</b>"},
        SanitiseCase{"expression_behind_reference_dropped",
                     "<b style=\"width: expr&#101;ssion(1)\">t</b>", "<b>t</b>"},
        SanitiseCase{"plain_style_element_kept", "<style>p { color: red }</STYLE>x",
                     "<style>p { color: red }</style>x"},
        SanitiseCase{"import_style_element_removed", "<style>@import 'x';</style>x", "x"},
        SanitiseCase{"lone_lt_escaped", "a < b", "a &lt; b"},
        SanitiseCase{"no_end_tag_added", "<b>t", "<b>t"},
        SanitiseCase{"self_closing_kept", "<br/>", "<br />"},
        SanitiseCase{"spaced_slash_loses_flag", "<br/ >", "<br>"},
        SanitiseCase{"comment_removed", "a<!-- c -->b", "ab"},
        SanitiseCase{"unterminated_comment_ends", "a<!-- c", "a"},
        SanitiseCase{"textarea_and_title_text_kept", "<title>T</title><textarea>x</textarea>",
                     "Tx"},
        SanitiseCase{"cut_off_tag_ends", "a<b class=\"x", "a"},
        SanitiseCase{"capital_lt_reference_decodes", "<a href=\"&LT;x\">t</a>",
                     "<a href=\"&LT;x\">t</a>"},
        SanitiseCase{"the_paste_check",
                     "<p onclick=x()>a <script>alert(1)</script><a "
                     "href=\"javascript:x\">b</a></p>",
                     "<p>a <a>b</a></p>"},
        SanitiseCase{"nul_removed", std::string("a\0b", 3), "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sanitiser, CutsLongInputAtACharacterBoundary) {
  std::string in(kHtmlLimit - 1, 'a');
  in += "é";  // its second byte lies past the limit
  const std::string out = sanitize_pasted_html(in);
  // The é takes bytes kHtmlLimit - 1 and kHtmlLimit. Cutting at exactly kHtmlLimit bytes would
  // keep half of it, so the whole character must go.
  EXPECT_EQ(out.size(), kHtmlLimit - 1);
  EXPECT_TRUE(base::is_valid_utf8(out));
}

TEST(CharRefs, DecodeByTheirRules) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Numbers that name no character, such as 0 and the surrogate D800, become U+FFFD, bytes EF BF
  // BD. A name without its semicolon stays as typed. In &amp;; the reference uses up one semicolon
  // and the other is plain text.
  for (const Case& c : std::initializer_list<Case>{{"&lt;&GT;", "<>"},
                                                   {"&#x3c;&#60;", "<<"},
                                                   {"&#0;", "\xEF\xBF\xBD"},
                                                   {"&#xD800;", "\xEF\xBF\xBD"},
                                                   {"&ltx", "&ltx"},
                                                   {"&#;", "&#;"},
                                                   {"&amp;;", "&;"},
                                                   {"&colon;", ":"},
                                                   {"&", "&"}})
    EXPECT_EQ(decode_char_refs(c.in), c.out) << c.in;
}

TEST(Urls, SchemesAndRelativeForms) {
  struct Case {
    const char* url;
    bool data_images;
    bool safe;
  };
  // With data_images set, data:image/gif passes but data:text/html still does not. An empty URL
  // and a bare file name pass as relative, while :x has a colon with no scheme before it.
  for (const Case& c : std::initializer_list<Case>{{"https://a.example/", false, true},
                                                   {"mailto:a@b", false, true},
                                                   {"", false, true},
                                                   {"page.html", false, true},
                                                   {":x", false, false},
                                                   {"vbscript:x", false, false},
                                                   {"data:image/gif,AA", true, true},
                                                   {"data:text/html,x", true, false},
                                                   {"\\\\host\\share", false, false}})
    EXPECT_EQ(is_safe_url(c.url, c.data_images), c.safe) << c.url;
}

struct ExtractCase {
  const char* name;
  std::string in;
  std::optional<std::string> out;
};

class Extract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(Extract, FindsTheFragment) {
  EXPECT_EQ(extract_html_fragment(GetParam().in), GetParam().out);
}

// The Windows layout with a fragment of n bytes: start 143, end n + 143.
std::string windows_html(const std::string& fragment) {
  // Padding to ten digits keeps the header's length the same for every offset. A longer number
  // would make the unsigned subtraction wrap.
  auto ten = [](std::size_t v) {
    std::string s = std::to_string(v);
    return std::string(10 - s.size(), '0') + s;
  };
  // The header takes 105 bytes, and the lines up to the fragment 38 more, hence 143; another 38
  // follow the fragment, hence 181. For the 8 bytes of <b>x</b> the fragment ends at 151 and the
  // HTML at 189. Changing this text means recounting these constants.
  return "Version:0.9\r\nStartHTML:" + ten(105) + "\r\nEndHTML:" + ten(fragment.size() + 181) +
         "\r\nStartFragment:" + ten(143) + "\r\nEndFragment:" + ten(fragment.size() + 143) +
         "\r\n<html>\r\n<body>\r\n<!--StartFragment-->\r\n" + fragment +
         "\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
}

std::string utf16le(const std::string& text) {
  // The mark FF FE comes first, then each unit with its low byte first: é, U+00E9, becomes E9 00.
  std::string out = "\xFF\xFE";
  for (const char16_t u : base::utf8_to_utf16(text)) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

// In header_pointing_into_itself, offsets 5 to 9 fall inside the Version line, so the comment
// markers decide and give f. With neither header nor markers the whole input is the fragment,
// trimmed of outer whitespace. The last row passes its length because a string built from the
// literal alone would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Extract,
    ::testing::Values(ExtractCase{"windows_header", windows_html("<b>x</b>"), "<b>x</b>"},
                      ExtractCase{
                          "header_pointing_into_itself",
                          "Version:0.9\nStartFragment:5\nEndFragment:9\n<!--StartFragment-->f<!--"
                          "EndFragment-->",
                          "f"},
                      ExtractCase{"no_header_nor_markers", "  <b>plain</b>\n", "<b>plain</b>"},
                      ExtractCase{"leading_meta", "<meta charset=\"utf-8\"><b>x</b>",
                                  "<meta charset=\"utf-8\"><b>x</b>"},
                      ExtractCase{"utf16_with_mark", utf16le("<i>é</i>"), "<i>é</i>"},
                      ExtractCase{"invalid_utf8", "\xC3<b>", std::nullopt},
                      ExtractCase{"empty_before_nul", std::string("\0<b>", 4), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::clipboard_html
