/*
 * Draws an SVG document, plain or gzip-compressed, into a straight-alpha RGBA picture. The bytes
 * pass a size limit, are unpacked if needed, and are checked for UTF-8 and nesting depth before
 * librsvg is opened at all. librsvg then parses the text and draws it through Cairo at a scale
 * taken from the document's size and the requested pixel size. Both libraries are called through
 * one table of function pointers, loaded once and shared by later calls. Cairo's premultiplied
 * pixels are converted at the end.
 */
#include "tarn-image/svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/shared_library.h"
#include "base/utf8.h"

namespace tarn {
namespace {

constexpr char kTooLarge[] = "SVG is too large";

// zlib's inflate over a gzip stream, stopped once the output passes the
// document limit.
base::Result<std::string> gunzip(std::span<const uint8_t> bytes) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return base::err("SVG: gzip could not start");
  std::string out;
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const std::size_t before = out.size();
    out.resize(before + 65536);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = 65536;
    status = inflate(&z, Z_NO_FLUSH);
    // Drops the part of the 64 KiB block that inflate left unused, so the length counts real
    // output when it is compared with the limit.
    out.resize(before + 65536 - z.avail_out);
    if (out.size() > kMaxSvgBytes) {
      inflateEnd(&z);
      return base::err(kTooLarge);
    }
    if (status == Z_STREAM_END) break;
    // Input used up while output room remains means the stream ended early. If the block is full
    // instead, more output may be pending, so the loop goes on.
    if (status != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) {
      const std::string reason = z.msg != nullptr ? z.msg : "the gzip stream is cut short";
      inflateEnd(&z);
      return base::err("SVG: " + reason);
    }
  }
  inflateEnd(&z);
  return out;
}

// Returns the position after the next `end`, or npos if there is none.
std::size_t skip_past(std::string_view text, std::size_t from, std::string_view end) {
  const std::size_t at = text.find(end, from);
  return at == std::string_view::npos ? std::string_view::npos : at + end.size();
}

struct TagEnd {
  std::size_t after = std::string_view::npos;  // just past the ">"
  char last = 0;                               // the last non-blank outside quotes
};

// Finds the end of a tag, ignoring any ">" inside a quoted attribute value. A slash inside quotes
// does not become `last` either, so a final "/" there marks an element that closes itself. An
// unfinished tag leaves `after` at npos.
TagEnd tag_end(std::string_view text, std::size_t from) {
  TagEnd end;
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '>') {
      end.after = i + 1;
      return end;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') end.last = c;
  }
  return end;
}

// Starts at depth 1 for the declaration already opened, since a DOCTYPE can hold further
// declarations in its brackets; the first ">" would end it too early.
std::size_t declaration_end(std::string_view text, std::size_t from) {
  int depth = 1;
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '<') {
      ++depth;
    } else if (c == '>' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// librsvg, opened by the first SVG picture rather than at the program's
// start: with Pango, GdkPixbuf and libxml2 it brings some twenty-five other
// libraries, which no first window needs. Cairo's and GLib's calls are found
// through it, among the libraries it needs.
struct RsvgLibrary {
  decltype(&::rsvg_handle_new_from_stream_sync) rsvg_handle_new_from_stream_sync;
  decltype(&::rsvg_handle_set_dpi) rsvg_handle_set_dpi;
  decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) rsvg_handle_get_intrinsic_size_in_pixels;
  decltype(&::rsvg_handle_get_intrinsic_dimensions) rsvg_handle_get_intrinsic_dimensions;
  decltype(&::rsvg_handle_render_document) rsvg_handle_render_document;
  decltype(&::cairo_image_surface_create) cairo_image_surface_create;
  decltype(&::cairo_image_surface_get_data) cairo_image_surface_get_data;
  decltype(&::cairo_image_surface_get_stride) cairo_image_surface_get_stride;
  decltype(&::cairo_surface_status) cairo_surface_status;
  decltype(&::cairo_surface_flush) cairo_surface_flush;
  decltype(&::cairo_surface_destroy) cairo_surface_destroy;
  decltype(&::cairo_create) cairo_create;
  decltype(&::cairo_destroy) cairo_destroy;
  decltype(&::g_memory_input_stream_new_from_data) g_memory_input_stream_new_from_data;
  decltype(&::g_object_unref) g_object_unref;
  decltype(&::g_error_free) g_error_free;
};

// Each field has the name of its C function, so one name serves as both the symbol to look up and
// the place to store it.
#define TARN_RSVG_BIND(library, name) TRY(base::bind_call(library, #name, "librsvg", calls.name))

base::Result<RsvgLibrary> load_rsvg_library() {
  void* rsvg = TRY(base::open_shared_library("librsvg-2.so.2", "librsvg"));
  RsvgLibrary calls{};
  TARN_RSVG_BIND(rsvg, rsvg_handle_new_from_stream_sync);
  TARN_RSVG_BIND(rsvg, rsvg_handle_set_dpi);
  TARN_RSVG_BIND(rsvg, rsvg_handle_get_intrinsic_size_in_pixels);
  TARN_RSVG_BIND(rsvg, rsvg_handle_get_intrinsic_dimensions);
  TARN_RSVG_BIND(rsvg, rsvg_handle_render_document);
  TARN_RSVG_BIND(rsvg, cairo_image_surface_create);
  TARN_RSVG_BIND(rsvg, cairo_image_surface_get_data);
  TARN_RSVG_BIND(rsvg, cairo_image_surface_get_stride);
  TARN_RSVG_BIND(rsvg, cairo_surface_status);
  TARN_RSVG_BIND(rsvg, cairo_surface_flush);
  TARN_RSVG_BIND(rsvg, cairo_surface_destroy);
  TARN_RSVG_BIND(rsvg, cairo_create);
  TARN_RSVG_BIND(rsvg, cairo_destroy);
  TARN_RSVG_BIND(rsvg, g_memory_input_stream_new_from_data);
  TARN_RSVG_BIND(rsvg, g_object_unref);
  TARN_RSVG_BIND(rsvg, g_error_free);
  return calls;
}

#undef TARN_RSVG_BIND

// The static keeps the first outcome, success or failure, so a failed load is not tried again. The
// returned pointer stays valid because the table lives in that static.
base::Result<const RsvgLibrary*> open_rsvg_library() {
  static const base::Result<RsvgLibrary> library = load_rsvg_library();
  if (!library) return base::err(library.error());
  return &*library;
}

struct SvgSize {
  double width = 100, height = 100;
};

// Prefers the size in pixels, then the view box when width and height give no fixed size, and last
// 100 × 100. The DPI must be set before this, since physical units are converted with it.
SvgSize document_size(const RsvgLibrary& rsvg, RsvgHandle* handle) {
  SvgSize size;
  gdouble w = 0, h = 0;
  if (rsvg.rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return {w, h};
  gboolean has_width = FALSE, has_height = FALSE, has_box = FALSE;
  RsvgLength lw, lh;
  RsvgRectangle box;
  rsvg.rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &lw, &has_height, &lh, &has_box,
                                            &box);
  if (has_box) return {box.width, box.height};
  return size;
}

// Scales one side and keeps it within 1..s. A 200 × 50 document at s = 64 has k = 0.32 and gives
// 64 and 16. A product that is not finite gives 1, and the upper limit is compared as a float,
// before the conversion to an integer.
uint32_t side_of(double value, float k, uint32_t s) {
  const float scaled = static_cast<float>(value) * k;
  const float rounded = std::isfinite(scaled) ? std::round(scaled) : 0.0f;
  if (!(rounded >= 1.0f)) return 1;
  return rounded > static_cast<float>(s) ? s : static_cast<uint32_t>(rounded);
}

// Carries the table because g_object_unref is reached through it and not linked directly.
struct GFree {
  const RsvgLibrary* rsvg;
  void operator()(gpointer p) const { rsvg->g_object_unref(p); }
};

}  // namespace

// Walks from one "<" to the next and counts open elements without building a tree. An unfinished
// construct returns false, which leaves the error to the real parser.
bool svg_too_deep(std::string_view text) {
  uint32_t depth = 0;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    // Comments and CDATA must be tested before the general "<!" case: an apostrophe in a comment
    // would otherwise open a quote there and swallow the markup after it.
    if (rest.starts_with("<!--")) {
      at = skip_past(text, at + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = skip_past(text, at + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      at = skip_past(text, at + 2, "?>");
    } else if (rest.starts_with("<!")) {
      at = declaration_end(text, at + 2);
    } else if (rest.starts_with("</")) {
      // Stays at 0 for a stray closing tag, as the unsigned depth would wrap round.
      depth = depth == 0 ? 0 : depth - 1;
      at = tag_end(text, at + 2).after;
    } else {
      const TagEnd end = tag_end(text, at + 1);
      if (end.after == std::string_view::npos) return false;
      // An element that closes itself holds no children and so adds no depth.
      if (end.last != '/' && ++depth > kMaxSvgDepth) return true;
      at = end.after;
    }
    if (at == std::string_view::npos) return false;
  }
  return false;
}

base::Result<RgbaImage> decode_svg(std::span<const uint8_t> bytes, uint32_t pixel_size) {
  if (bytes.size() > kMaxSvgBytes) return base::err(kTooLarge);
  std::string text;
  // 1F 8B is the signature that opens a gzip stream.
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
    text = TRY(gunzip(bytes));
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  if (!base::is_valid_utf8(text)) return base::err("SVG is not UTF-8");
  if (svg_too_deep(text)) return base::err("SVG exceeds maximum nesting depth of 512");

  const RsvgLibrary& rsvg = *TRY(open_rsvg_library());
  // No base file: librsvg then reads nothing but data: URLs.
  GError* error = nullptr;
  // The stream reads straight from `text` without copying or owning it, so `text` must outlive it.
  // The declaration order ensures this: the handle goes first, then the stream, then the text.
  const std::unique_ptr<GInputStream, GFree> stream(
      rsvg.g_memory_input_stream_new_from_data(text.data(), static_cast<gssize>(text.size()),
                                               nullptr),
      GFree{&rsvg});
  const std::unique_ptr<RsvgHandle, GFree> handle(
      rsvg.rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr,
                                            &error),
      GFree{&rsvg});
  if (!handle) {
    std::string reason = error != nullptr ? error->message : "unreadable document";
    if (error != nullptr) rsvg.g_error_free(error);
    return base::err("SVG: " + reason);
  }
  rsvg.rsvg_handle_set_dpi(handle.get(), 96);
  const SvgSize doc = document_size(rsvg, handle.get());
  // The longer side sets the scale. A width that is NaN is passed over here, because std::max
  // would return it.
  const double v = std::isnan(doc.width) ? doc.height : std::max(doc.width, doc.height);
  // Without a requested size, the picture is drawn at twice the document's longer side, within
  // 1..4096: 24 × 16 gives s = 48, k = 2 and a picture of 48 × 32.
  const uint32_t s = pixel_size != 0
                         ? pixel_size
                         : static_cast<uint32_t>(std::clamp(std::ceil(2 * v), 1.0, 4096.0));
  const float k = static_cast<float>(s) / static_cast<float>(v);
  const uint32_t width = side_of(doc.width, k, s), height = side_of(doc.height, k, s);

  cairo_surface_t* surface = rsvg.cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  // Cairo reports failure through the surface's status and not a null pointer, and even a failed
  // surface may be destroyed.
  if (rsvg.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    rsvg.cairo_surface_destroy(surface);
    return base::err("empty SVG");
  }
  cairo_t* cr = rsvg.cairo_create(surface);
  // Uses the unrounded size to keep the proportions: 100 × 33 at s = 50 is drawn 16.5 high on a
  // surface of 17 rows.
  const RsvgRectangle viewport{0, 0, doc.width * k, doc.height * k};
  const bool drawn = rsvg.rsvg_handle_render_document(handle.get(), cr, &viewport, &error) != FALSE;
  rsvg.cairo_destroy(cr);
  // Cairo requires a flush before its pixels are read directly.
  rsvg.cairo_surface_flush(surface);
  if (!drawn) {
    std::string reason = error != nullptr ? error->message : "the document could not be drawn";
    if (error != nullptr) rsvg.g_error_free(error);
    rsvg.cairo_surface_destroy(surface);
    return base::err("SVG: " + reason);
  }

  RgbaImage out{width, height, false, std::vector<uint8_t>(std::size_t{width} * height * 4)};
  const unsigned char* data = rsvg.cairo_image_surface_get_data(surface);
  const int stride = rsvg.cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are a stride apart, which may be more than width × 4. Each pixel is a native-endian
    // word with alpha in the top byte, so shifts extract the channels on either byte order.
    const auto* row = reinterpret_cast<const uint32_t*>(data + std::size_t(y) * stride);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t argb = row[x];
      const uint32_t a = argb >> 24;
      uint8_t* p = &out.pixels[(std::size_t{y} * width + x) * 4];
      const uint8_t c[3] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                            static_cast<uint8_t>(argb)};
      for (int i = 0; i < 3; ++i) {
        // Opaque pixels need no division, and clear ones would divide by 0.
        if (a == 255 || a == 0) {
          p[i] = a == 0 ? 0 : c[i];
        } else {
          // Divides alpha out and rounds half up: a stored 30 at alpha 128 is 59.77 and becomes
          // 60.
          const double straight = std::floor(c[i] / (a / 255.0) + 0.5);
          p[i] = static_cast<uint8_t>(std::clamp(straight, 0.0, 255.0));
        }
      }
      p[3] = static_cast<uint8_t>(a);
    }
  }
  // The pixel data belongs to the surface, so it is released only after the copy.
  rsvg.cairo_surface_destroy(surface);
  return out;
}

}  // namespace tarn
