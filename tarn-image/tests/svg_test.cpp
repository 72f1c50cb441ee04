/*
 * Feeds SVG text to decode_svg and checks the output size, the nesting limit, the size limit, gzip
 * input, straight alpha and which linked pictures are drawn. Small helpers build the documents:
 * document makes the root element, gzip compresses it, and view passes the bytes on without a
 * copy. The nesting scan is also tested on its own through svg_too_deep, since it works on the
 * text before parsing.
 */
#include "tarn-image/svg.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "tarn-image/png/png.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

// The span borrows the string's bytes. Passing a temporary is fine inside one call expression,
// because the string lives until that expression ends, but the span must not be stored.
std::span<const uint8_t> view(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string document(const char* width, const char* height, const std::string& body = "") {
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + width +
         "\" height=\"" + height + "\">" + body + "</svg>";
}

std::string gzip(const std::string& text) {
  z_stream z{};
  // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own.
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // With room for the worst case, a single deflate call with Z_FINISH can write the whole stream.
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer down to the bytes actually written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(DecodeSvg, TheLargerSideFillsThePixelSize) {
  struct Case {
    const char* width;
    const char* height;
    uint32_t pixel_size, out_w, out_h;
  };
  // A pixel size of 48 scales 24 × 12 by two. A size of 0 means twice the document's own size,
  // with the larger side held to 4096: 3000 would become 6000 and is cut. 1000 × 1 at 10 would be
  // 0.01 high, so the smaller side is kept at 1.
  const Case cases[] = {{"24", "12", 48, 48, 24},
                        {"24", "12", 0, 48, 24},
                        {"3000", "1500", 0, 4096, 2048},
                        {"3000", "1500", 100, 100, 50},
                        {"1000", "1", 10, 10, 1}};
  for (const Case& c : cases) {
    const auto image = decode_svg(view(document(c.width, c.height)), c.pixel_size);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ((std::pair{image->width, image->height}), (std::pair{c.out_w, c.out_h}))
        << c.width << " × " << c.height << " at " << c.pixel_size;
  }
}

TEST(DecodeSvg, NestingIsBoundedBeforeParsing) {
  // Opens all the groups before closing any, so the depth equals the count. The extra text is
  // repeated inside every group, where it must not add to the depth.
  const auto nested = [](int groups, const std::string& extra) {
    std::string body;
    for (int i = 0; i < groups; ++i)
      body += "<g>" + extra;
    for (int i = 0; i < groups; ++i)
      body += "</g>";
    return document("4", "4", body);
  };
  struct Case {
    const char* name;
    std::string text;
    bool too_deep;
  };
  const Case cases[] = {
      {"512 groups inside the root", nested(512, ""), false},
      {"513 groups", nested(513, ""), true},
      {"self-closing, comments, CDATA, instructions, declarations and quoted >",
       nested(512,
              "<rect/><!-- <g> --><![CDATA[<g>]]><?pi <g>?><!DOCTYPE x [<!ENTITY e '<g>'>]><path "
              "d='>'/>"),
       false},
      {"an unterminated comment ends the scan", "<svg><!-- <g><g>", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(svg_too_deep(c.text), c.too_deep) << c.name;
  // The same limit has to stop decode_svg as well, with its own message.
  EXPECT_EQ(decode_svg(view(nested(513, "")), 16).error(),
            "SVG exceeds maximum nesting depth of 512");
}

TEST(DecodeSvg, GzipDrawsLikeThePlainDocumentAndSizesAreBounded) {
  const std::string plain = document("8", "8", "<rect width=\"4\" height=\"8\" fill=\"#f00\"/>");
  const auto a = decode_svg(view(plain), 8);
  const auto b = decode_svg(view(gzip(plain)), 8);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pixels, b->pixels);
  // The rectangle covers the left half, so the first pixel is opaque red.
  EXPECT_EQ(a->pixels[0], 255);
  EXPECT_EQ(a->pixels[3], 255);

  std::string big = document("1", "1");
  // The closing tag is 6 bytes long, so the spaces go just before it and bring the text to exactly
  // the limit.
  big.insert(big.size() - 6, std::string(kMaxSvgBytes - big.size(), ' '));
  ASSERT_EQ(big.size(), kMaxSvgBytes);
  EXPECT_TRUE(decode_svg(view(big), 1)) << "32 MiB are accepted";
  big.insert(big.size() - 6, " ");
  EXPECT_EQ(decode_svg(view(big), 1).error(), "SVG is too large");
  // Thousands of spaces compress to very little, so this passes as input and is refused for its
  // size after unpacking.
  EXPECT_EQ(decode_svg(view(gzip(big)), 1).error(), "SVG is too large");
  // The byte 0xff cannot occur in UTF-8.
  EXPECT_EQ(decode_svg(view(std::string("<svg>\xff</svg>")), 1).error(), "SVG is not UTF-8");
  EXPECT_TRUE(decode_svg(view(std::string("<svg")), 1).error().starts_with("SVG: "));
}

TEST(DecodeSvg, HalfTransparentPixelsComeOutStraight) {
  const auto image = decode_svg(
      view(document("1", "1",
                    "<rect width=\"1\" height=\"1\" fill=\"#f00\" fill-opacity=\"0.5\"/>")),
      1);
  ASSERT_TRUE(image);
  // Red stays at 255 because the output is not premultiplied; otherwise it would be near 128, like
  // the alpha.
  EXPECT_EQ(image->pixels[0], 255);
  EXPECT_NEAR(image->pixels[3], 128, 1);
}

TEST(DecodeSvg, ADataUrlPictureIsDrawnAndAFileBesideTheDocumentIsNot) {
  const ::testing::TempFolder folder;
  const auto png = *write_png(RgbaImage{1, 1, false, {0, 0, 255, 255}});
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // SVG is drawn.
  std::ofstream(folder.path() / "beside.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  static constexpr char kBase64[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Base64 by hand: three bytes form a 24-bit number, which is written as four 6-bit digits.
  // Missing bytes at the end count as zero and their digits become '='.
  for (std::size_t i = 0; i < png.size(); i += 3) {
    const uint32_t n = uint32_t{png[i]} << 16 | (i + 1 < png.size() ? png[i + 1] << 8 : 0) |
                       (i + 2 < png.size() ? png[i + 2] : 0);
    encoded += kBase64[n >> 18 & 63];
    encoded += kBase64[n >> 12 & 63];
    encoded += i + 1 < png.size() ? kBase64[n >> 6 & 63] : '=';
    encoded += i + 2 < png.size() ? kBase64[n & 63] : '=';
  }
  // Puts the data URL in the left pixel and the path to the existing file in the right one.
  const std::string drawn =
      document("2", "1",
               "<image width=\"1\" height=\"1\" href=\"data:image/png;base64," + encoded +
                   "\"/><image x=\"1\" width=\"1\" height=\"1\" href=\"" +
                   (folder.path() / "beside.png").string() + "\"/>");
  const auto image = decode_svg(view(drawn), 2);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->pixels[2], 255) << "the data URL's blue pixel";
  EXPECT_EQ(image->pixels[3], 255);
  // Index 7 is the second pixel's alpha, so 0 means nothing was drawn there.
  EXPECT_EQ(image->pixels[7], 0) << "nothing read from beside the document";
}

}  // namespace
}  // namespace tarn
