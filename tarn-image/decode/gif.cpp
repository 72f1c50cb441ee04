/*
 * Decodes GIF data held in memory and composes its frames on one persistent canvas. giflib pulls
 * bytes through read_bytes, while read_gif walks the records: extensions fill a Control that
 * applies to the next image, and an image is drawn, handed to the sink and then disposed of. The
 * order matters, as each frame builds on what the previous disposal left. decode_gif_still uses
 * the same walk and stops it after one frame.
 */
#include "tarn-image/decode/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tarn-image/decode/limits.h"
#include "tarn-image/decode/still.h"

namespace tarn {
namespace {

struct Reader {
  std::span<const uint8_t> bytes;
  std::size_t at = 0;
};

// giflib calls this for input. A count below the requested length tells it the data has ended, and
// `at` never passes the end, so the subtraction cannot wrap.
int read_bytes(GifFileType* gif, GifByteType* out, int length) noexcept {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)),
                                                 reader->bytes.size() - reader->at);
  // An empty span may have no storage at all: nothing is copied from it.
  if (take > 0) std::memcpy(out, reader->bytes.data() + reader->at, take);
  reader->at += take;
  return static_cast<int>(take);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::string gif_error(int code) {
  // GifErrorString gives null for a code it does not know, which std::string must not receive.
  const char* text = GifErrorString(code);
  return std::string("gif: ") + (text != nullptr ? text : "unreadable file");
}

// Settings for the next image only. The defaults mean no disposal, no transparent index and no
// delay.
struct Control {
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  int delay_cs = 0;
};

// In giflib's extension blocks data[0] is the payload length and the payload starts at data[1], so
// each length is tested before the bytes behind it are read.
void read_extension(GifFileType* gif, int code, GifByteType* data, Control& control,
                    GifInfo& info) {
  if (code == GRAPHICS_EXT_FUNC_CODE && data[0] >= 4) {
    GraphicsControlBlock block;
    if (DGifExtensionToGCB(data[0], data + 1, &block) == GIF_OK) {
      control.disposal = block.DisposalMode;
      control.transparent = block.TransparentColor;
      control.delay_cs = block.DelayTime;
    }
  }
  // Worked out before the loop, because the loop replaces `data` with the following sub-blocks.
  const bool netscape = code == APPLICATION_EXT_FUNC_CODE && data[0] == 11 &&
                        (std::memcmp(data + 1, "NETSCAPE2.0", 11) == 0 ||
                         std::memcmp(data + 1, "ANIMEXTS1.0", 11) == 0);
  // All sub-blocks are read, even unused ones, so that the next record starts at the right place
  // in the input.
  while (data != nullptr) {
    if (DGifGetExtensionNext(gif, &data) != GIF_OK) return;
    // The loop count is a sub-block of id 1 and a little-endian number: bytes 3, 1, 5, 0 give 5.
    if (netscape && data != nullptr && data[0] >= 3 && data[1] == 1) {
      info.has_loop = true;
      info.loop_count = uint32_t{data[2]} | uint32_t{data[3]} << 8;
    }
  }
}

// Reads the frame's indices (interlaced passes as the file stores them).
bool read_indices(GifFileType* gif, std::vector<GifByteType>& indices, int width, int height) {
  indices.assign(std::size_t(width) * height, 0);
  if (gif->Image.Interlace) {
    // Lines arrive in four passes and go straight to their final rows. For height 10 the order is
    // 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < height; y += kStep[pass])
        if (DGifGetLine(gif, indices.data() + std::size_t(y) * width, width) != GIF_OK)
          return false;
    return true;
  }
  for (int y = 0; y < height; ++y)
    if (DGifGetLine(gif, indices.data() + std::size_t(y) * width, width) != GIF_OK) return false;
  return true;
}

}  // namespace

base::Result<GifInfo> read_gif(std::span<const uint8_t> bytes, const GifFrameSink& on_frame,
                               uint64_t working_set_per_canvas) {
  // Declared before the gif handle, which keeps a pointer to it, so it is destroyed after the
  // handle.
  Reader reader{bytes};
  int error = 0;
  const std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&reader, read_bytes, &error));
  if (!gif) return base::err(gif_error(error));
  GifInfo info{static_cast<uint32_t>(std::max(gif->SWidth, 0)),
               static_cast<uint32_t>(std::max(gif->SHeight, 0))};
  // The canvas, its saved copy for "previous" disposal and a frame's indices.
  TRY(check_decode_limits(info.width, info.height, 4, working_set_per_canvas));
  const std::size_t w = info.width, h = info.height;
  // All zeros, so the canvas starts fully transparent.
  std::vector<uint8_t> canvas(w * h * 4, 0);
  std::vector<GifByteType> indices;
  Control control;
  bool any = false;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) != GIF_OK) break;
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* data = nullptr;
      if (DGifGetExtension(gif.get(), &code, &data) != GIF_OK) break;
      if (data != nullptr) read_extension(gif.get(), code, data, control, info);
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) != GIF_OK) break;
    const GifImageDesc& d = gif->Image;
    // Drawing below indexes the canvas without further checks and relies on this test. The sums
    // are 64-bit so that they cannot overflow.
    if (d.Left < 0 || d.Top < 0 || d.Width < 1 || d.Height < 1 ||
        uint64_t(d.Left) + uint64_t(d.Width) > w || uint64_t(d.Top) + uint64_t(d.Height) > h) {
      if (!any) return base::err("gif: a frame lies outside the canvas");
      break;
    }
    // A frame's own colour table takes precedence over the file's shared one.
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    if (map == nullptr) {
      if (!any) return base::err("gif: a frame has no colour table");
      break;
    }
    if (!read_indices(gif.get(), indices, d.Width, d.Height)) {
      if (!any) return base::err(gif_error(gif->Error));
      break;
    }
    // The copy must be taken before drawing, and is made only when this frame asks to be undone.
    const std::vector<uint8_t> before =
        control.disposal == DISPOSE_PREVIOUS ? canvas : std::vector<uint8_t>{};
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = indices[std::size_t(y) * d.Width + x];
        // Skipped pixels keep what earlier frames left there. With no transparent colour set, the
        // value is -1 and matches no index.
        if (index == control.transparent || index >= map->ColorCount) continue;
        uint8_t* p = &canvas[((std::size_t(d.Top) + y) * w + d.Left + x) * 4];
        const GifColorType& c = map->Colors[index];
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
        p[3] = 255;
      }
    }
    any = true;
    // The sink gets its own copy of the canvas, so disposal cannot alter a delivered frame. Delays
    // are in hundredths of a second: 7 becomes 70 ms.
    if (!on_frame(info, GifFrame{canvas, control.delay_cs * 10.0})) return info;
    // Clears just this frame's rectangle, to transparent and not to the file's background colour.
    if (control.disposal == DISPOSE_BACKGROUND) {
      for (int y = 0; y < d.Height; ++y)
        std::memset(&canvas[((std::size_t(d.Top) + y) * w + d.Left) * 4], 0,
                    std::size_t(d.Width) * 4);
    } else if (control.disposal == DISPOSE_PREVIOUS) {
      canvas = before;
    }
    // Without this reset, an image with no control block would inherit the previous one's
    // settings.
    control = Control{};
  }
  if (!any) return base::err(gif_error(gif->Error != 0 ? gif->Error : D_GIF_ERR_NO_IMAG_DSCR));
  return info;
}

base::Result<RgbaImage> decode_gif_still(std::span<const uint8_t> bytes) {
  RgbaImage out;
  // Success means that at least one frame was delivered, so `out` is filled whenever TRY lets the
  // code continue.
  TRY(read_gif(
      bytes,
      [&out](const GifInfo& info, GifFrame frame) {
        out = RgbaImage{info.width, info.height, false, std::move(frame.canvas)};
        return false;
      },
      0));
  return out;
}

}  // namespace tarn
