/*
 * Decodes a PNG to RGBA while shrinking it towards a given box. Plain pictures that need shrinking
 * are read one row at a time into a RowReducer, so the full-size picture is never held; interlaced
 * ones and those already at the target size go through decode_png_still. A single PngRowRead
 * serves as input position and error store for libpng's callbacks, and each helper sets its own
 * jump target before calling libpng.
 */
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "tarn-image/decode/limits.h"
#include "tarn-image/decode/reduce.h"
#include "tarn-image/decode/still.h"

namespace tarn {
namespace {

// Everything libpng's error jump can leave behind is plain data: the jump
// only ever crosses the two small frames below, which hold no object with a
// destructor.
struct PngRowRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const uint8_t* data = nullptr;
  std::size_t size = 0, at = 0;
  // Zeroed and filled to at most 159 characters, so it stays terminated.
  char message[160] = {};
};

// libpng requires an error handler not to return, so the text is saved for the caller before the
// jump.
void on_png_error(png_structp png, png_const_charp text) {
  auto* read = static_cast<PngRowRead*>(png_get_error_ptr(png));
  std::strncpy(read->message, text, sizeof read->message - 1);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void read_png_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* read = static_cast<PngRowRead*>(png_get_io_ptr(png));
  if (read->size - read->at < count) png_error(png, "the file ends early");
  std::memcpy(out, read->data + read->at, count);
  read->at += count;
}

// Reads the header and asks for straight 8-bit RGBA rows.
bool read_png_header(PngRowRead* read) {
  // The jump target must belong to a function that is still running, so each helper sets a new
  // one.
  if (setjmp(png_jmpbuf(read->png))) return false;
  png_read_info(read->png, read->info);
  png_set_expand(read->png);
  png_set_scale_16(read->png);
  png_set_gray_to_rgb(read->png);
  // Supplies opaque alpha where the picture has none.
  png_set_add_alpha(read->png, 0xFF, PNG_FILLER_AFTER);
  // Must follow the conversions, so that the row size reported later is that of the converted
  // rows.
  png_read_update_info(read->png, read->info);
  return true;
}

using RowSink = void (*)(void* context, const uint8_t* row);

bool read_png_rows(PngRowRead* read, uint32_t height, uint8_t* row, RowSink sink, void* context) {
  if (setjmp(png_jmpbuf(read->png))) return false;
  for (uint32_t y = 0; y < height; ++y) {
    png_read_row(read->png, row, nullptr);
    sink(context, row);
  }
  return true;
}

// Frees both libpng structs on every return, including when the info struct was never created.
struct PngReadHold {
  PngRowRead* read;
  ~PngReadHold() { png_destroy_read_struct(&read->png, &read->info, nullptr); }
};

}  // namespace

base::Result<RgbaImage> decode_png_within(std::span<const uint8_t> bytes, uint32_t box) {
  PngRowRead read;
  read.data = bytes.data();
  read.size = bytes.size();
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, on_png_error, on_png_warning);
  if (read.png == nullptr) return base::err("png: the decoder could not start");
  const PngReadHold hold{&read};
  read.info = png_create_info_struct(read.png);
  if (read.info == nullptr) return base::err("png: the decoder could not start");
  png_set_read_fn(read.png, &read, read_png_bytes);
  if (!read_png_header(&read)) return base::err(std::string("png header: ") + read.message);
  const uint32_t width = png_get_image_width(read.png, read.info);
  const uint32_t height = png_get_image_height(read.png, read.info);
  const PixelSize target = reduced_size(width, height, box);
  // Interlaced rows arrive in seven passes, so only the whole picture can
  // be reduced; the still decoder's limits bound that.
  if (png_get_interlace_type(read.png, read.info) != PNG_INTERLACE_NONE ||
      target == PixelSize{width, height})
    return reduce_picture(TRY(decode_png_still(bytes)), target);
  // libpng writes this many bytes into a row buffer of width * 4, so the sizes must agree.
  if (png_get_rowbytes(read.png, read.info) != std::size_t{width} * 4)
    return base::err("png: the rows do not convert to RGBA");
  // Counts only the reduced picture and one source row: 8000 by 8000 reduced to 500 by 500 needs
  // 1,000,000 + 32,000 bytes.
  TRY(check_decode_limits(width, height, 0,
                          uint64_t{target.width} * target.height * 4 + uint64_t{width} * 4));
  // Buffer and reducer live in this function, outside the frames an error jump discards, so they
  // are still destroyed normally.
  std::vector<uint8_t> row(std::size_t{width} * 4);
  RowReducer reducer(width, height, target);
  const RowSink sink = [](void* context, const uint8_t* pixels) {
    auto* r = static_cast<RowReducer*>(context);
    r->add_row(std::span(pixels, r->source_row_bytes()));
  };
  if (!read_png_rows(&read, height, row.data(), sink, &reducer))
    return base::err(std::string("png: ") + read.message);
  return reducer.finish();
}

}  // namespace tarn
