/*
 * Builds image files in memory that claim or hold far more pixels than their bytes suggest.
 * huge_png() assembles a PNG by hand, deflating one prepared row over and over and framing each
 * part with append_chunk(). jpeg_claiming_8192() lets the TurboJPEG library compress a small
 * picture and then overwrites the size in its frame header.
 */
#include "testing/hostile_images.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <string_view>

namespace testing {
namespace {

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8)
    out.push_back(static_cast<uint8_t>(v >> s));
}

// The length field counts only the data, while the CRC covers the type and the data. That is why
// the two are joined in `body` first.
void append_chunk(std::vector<uint8_t>& out, std::string_view type,
                  const std::vector<uint8_t>& data) {
  append_be32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  append_be32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Each row starts with a filter byte, left at 0 for no filter. A side of 100 gives 301 bytes in
// RGB and 801 in 16-bit RGBA.
std::vector<uint8_t> png_row(uint32_t side, bool sixteen_bit_rgba) {
  const std::size_t pixel = sixteen_bit_rgba ? 8 : 3;
  std::vector<uint8_t> row(1 + side * pixel);
  for (std::size_t x = 0; x < side; ++x) {
    uint8_t* p = row.data() + 1 + x * pixel;
    if (sixteen_bit_rgba) {
      p[0] = 0x40, p[2] = 0x80, p[4] = 0xC0, p[6] = 0xFF, p[7] = 0xFF;
    } else {
      // Green follows x and wraps after 255.
      p[0] = 0x20, p[1] = static_cast<uint8_t>(x), p[2] = 0xC0;
    }
  }
  return row;
}

}  // namespace

std::vector<uint8_t> huge_png(uint32_t side, bool sixteen_bit_rgba) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  append_be32(header, side);
  append_be32(header, side);
  header.insert(header.end(),
                {uint8_t(sixteen_bit_rgba ? 16 : 8), uint8_t(sixteen_bit_rgba ? 6 : 2), 0, 0, 0});
  append_chunk(png, "IHDR", header);
  z_stream z{};
  deflateInit(&z, 1);
  std::vector<uint8_t> row = png_row(side, sixteen_bit_rgba);
  std::vector<uint8_t> deflated(1 << 20), idat;
  // Runs once more than there are rows: the pass with y == side brings no input and finishes the
  // stream.
  for (uint32_t y = 0; y <= side; ++y) {
    z.next_in = row.data();
    z.avail_in = y < side ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < side ? Z_NO_FLUSH : Z_FINISH;
    // A completely filled buffer may mean that more output is waiting, so deflate runs again until
    // it leaves room.
    do {
      z.next_out = deflated.data();
      z.avail_out = static_cast<uInt>(deflated.size());
      deflate(&z, flush);
      idat.insert(idat.end(), deflated.data(), z.next_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  append_chunk(png, "IDAT", idat);
  append_chunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> jpeg_claiming_8192() {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16 * 16; ++i)
    pixels.insert(pixels.end(), {200, 40, 40, 255});
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, pixels.data(), 16, 0, 16, TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0);
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  // Starts after the two-byte start marker and looks for FF C0, the baseline frame header. Two
  // length bytes and one precision byte follow it, so the height is at +5 and the width at +7,
  // high byte first: 0x20 0x00 is 8192.
  for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      jpeg[at + 5] = 0x20, jpeg[at + 6] = 0x00;  // height
      jpeg[at + 7] = 0x20, jpeg[at + 8] = 0x00;  // width
      break;
    }
  }
  return jpeg;
}

}  // namespace testing
