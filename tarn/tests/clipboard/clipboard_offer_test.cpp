/*
 * Follows clipboard data in both directions without a display. On the way out, clipboard_offer
 * chooses the targets from the content's fields, and the write and clear calls report an error
 * when there is no clipboard to use. On the way in, URI lists become local paths, PNG bytes are
 * accepted or refused by size and sides, and build_paste_reply cleans HTML and decides whether an
 * empty clipboard gets a reply.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/wsys/uri_list.h"
#include "tarn-image/png/png.h"
#include "tarn/clipboard/native.h"
#include "tarn/clipboard/ownership.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Keeps the order of the targets, so the comparison below checks their order as well as their
// names.
std::vector<std::string> names(const std::vector<wsys::SelectionTarget>& targets) {
  std::vector<std::string> out;
  for (const wsys::SelectionTarget& t : targets)
    out.push_back(t.name);
  return out;
}

std::shared_ptr<const std::vector<std::uint8_t>> red_png() {
  RgbaImage image{2, 1, false, {255, 0, 0, 255, 255, 0, 0, 255}};
  return std::make_shared<const std::vector<std::uint8_t>>(write_png(image).value());
}

TEST(ClipboardOffer, TargetsFollowTheFirstFieldThatMatches) {
  ::testing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "clip.mp4";
  // The file has to exist: a list of missing files fails with kConversion, as the next test shows.
  std::ofstream(file) << "x";
  const std::vector<std::string> text = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};
  const std::vector<std::string> text_html = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING",
                                              "text/html"};
  struct Case {
    const char* name;
    ClipboardContent content;
    std::vector<std::string> targets;
  };
  std::vector<Case> cases;
  {
    ClipboardContent c;
    c.text = "secret";
    c.html = "<b>secret</b>";
    // With clear_after set, the offer gains the password manager hint and leaves out text/html,
    // although html is filled in.
    c.clear_after = 10s;
    cases.push_back(
        {"sensitive_with_html",
         std::move(c),
         {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "x-kde-passwordManagerHint"}});
  }
  {
    ClipboardContent c;
    c.files = {file};
    c.html = "<b>x</b>";
    cases.push_back(
        {"files_with_html", std::move(c), {"text/uri-list", "x-special/gnome-copied-files"}});
  }
  {
    ClipboardContent c;
    c.text = "t";
    c.html = "<b>t</b>";
    // Eight bytes of value 1 are no PNG, so the offer falls back to text and HTML. With the real
    // PNG in the next case, image/png is the only target and the text is not offered.
    c.image = ClipboardImage{std::make_shared<const std::vector<std::uint8_t>>(8, 1), 1, 1};
    cases.push_back({"bad_png_with_html", std::move(c), text_html});
  }
  {
    ClipboardContent c;
    c.text = "t";
    c.image = ClipboardImage{red_png(), 2, 1};
    cases.push_back({"good_png", std::move(c), {"image/png"}});
  }
  {
    ClipboardContent c;
    // Nothing else is set, yet the three text targets are still offered, so empty text is no
    // error.
    c.text = "";
    cases.push_back({"empty_text", std::move(c), text});
  }
  for (const Case& c : cases) {
    const auto offer = clipboard_offer(c.content);
    ASSERT_TRUE(offer) << c.name;
    EXPECT_EQ(names(*offer), c.targets) << c.name;
  }
}

TEST(ClipboardOffer, AFileListOfMissingFilesFailsToConvert) {
  ClipboardContent c;
  c.files = {"/nonexistent/a.mp4"};
  const auto offer = clipboard_offer(c);
  ASSERT_FALSE(offer);
  EXPECT_EQ(offer.error(), clipboard_error::kConversion);
}

TEST(ClipboardOffer, WithoutADisplayWritesAndClearsAreNotSupported) {
  NativeClipboard none;
  ClipboardContent c;
  c.text = "x";
  EXPECT_EQ(write_clipboard(none, c).error(), clipboard_error::kNotSupported);
  EXPECT_EQ(clear_clipboard(none).error(), clipboard_error::kNotSupported);
  EXPECT_FALSE(read_clipboard(none, PasteMode::Media));
}

TEST(UriList, BothWays) {
  struct Case {
    const char* path;
    const char* uri;
  };
  // The percent sign must itself be escaped, or reading 100%.png back would take it for the start
  // of an escape. The é becomes its two UTF-8 bytes, C3 A9.
  for (const Case& c : std::initializer_list<Case>{{"/a b.mp4", "file:///a%20b.mp4"},
                                                   {"/100%.png", "file:///100%25.png"},
                                                   {"/é.txt", "file:///%C3%A9.txt"}}) {
    EXPECT_EQ(wsys::uri_list::file_uri(c.path), c.uri);
    EXPECT_EQ(wsys::uri_list::read_uri_list(std::string(c.uri) + "\r\n"),
              std::vector<std::filesystem::path>{c.path});
  }
}

TEST(UriList, KeepsOnlyLocalFiles) {
  // Only the first and last file lines survive: localhost counts as this machine, another host
  // does not, and an encoded NUL rules a path out. The last line ends in a bare newline, which is
  // accepted like CRLF.
  const std::string list =
      "# a comment\r\n"
      "file://localhost/tmp/a.mp4\r\n"
      "file://other.example/tmp/b.mp4\r\n"
      "http://example.com/c.mp4\r\n"
      "file:///tmp/d%00.mp4\r\n"
      "file:///tmp/e.mp4\n";
  EXPECT_EQ(wsys::uri_list::read_uri_list(list),
            (std::vector<std::filesystem::path>{"/tmp/a.mp4", "/tmp/e.mp4"}));
  EXPECT_EQ(wsys::uri_list::read_gnome_copied_files("copy\nfile:///tmp/a.mp4"),
            std::vector<std::filesystem::path>{"/tmp/a.mp4"});
}

// A PNG header of the given sides, padded to `size` bytes.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height,
                                     std::size_t size = 33) {
  // The 8 signature bytes, the chunk length 13 and the IHDR name fill 16 bytes. The sides follow,
  // high byte first, so 8192 is written as 00 00 20 00 and both end at byte 24.
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  for (const std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      b.push_back(static_cast<std::uint8_t>(v >> shift));
  // The default of 33 covers the whole IHDR chunk with its checksum, here left zero. A size below
  // 24 would cut into the sides.
  b.resize(size, 0);
  return b;
}

TEST(PngImageFromBytes, Limits) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool accepted;
  };
  // Both limits are inclusive: 8192 x 8192 and exactly 32 MiB pass, while one more row or one more
  // byte is refused.
  const std::vector<Case> cases = {
      {"8192 x 8192", png_header(8192, 8192), true},
      {"8192 x 8193", png_header(8192, 8193), false},
      {"zero width", png_header(0, 5), false},
      {"32 MiB", png_header(4, 4, 32 * 1024 * 1024), true},
      {"32 MiB + 1", png_header(4, 4, 32 * 1024 * 1024 + 1), false},
      {"too short", std::vector<std::uint8_t>(23, 0), false},
      {"not a png", std::vector<std::uint8_t>(40, 1), false},
  };
  for (const Case& c : cases) {
    const std::optional<ClipboardImage> image = png_image_from_bytes(c.bytes);
    EXPECT_EQ(image.has_value(), c.accepted) << c.name;
  }
}

TEST(PasteReply, AnEditorGetsNothingFromAnEmptyClipboardAReadAnEmptyReply) {
  // The same empty clipboard gives no reply for an editor, but a reply with empty content for a
  // request by id.
  EXPECT_FALSE(build_paste_reply(paste_request::ForEditor{"f", PasteMode::Rich}, std::nullopt));
  const std::optional<PasteReply> by_id = build_paste_reply(paste_request::ById{3}, std::nullopt);
  ASSERT_TRUE(by_id);
  EXPECT_TRUE(by_id->content.empty());
  PasteContent html;
  html.html = "<b onclick=x>t</b>";
  const std::optional<PasteReply> cleaned =
      build_paste_reply(paste_request::ById{4}, std::move(html));
  EXPECT_EQ(cleaned->content.html, "<b>t</b>");
}

}  // namespace
}  // namespace tarn
