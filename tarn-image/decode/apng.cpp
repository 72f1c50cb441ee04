/*
 * Recognises an animated PNG and plays its frames one after another onto a shared canvas. The walk
 * gathers a frame's compressed data until the next frame control or the end chunk shows it is
 * complete, wraps that data as a small standalone PNG for libpng, and draws the decoded rectangle.
 * The sink then sees the whole canvas, and disposal prepares it for the next frame. Compressed
 * data stays as spans into the caller's bytes until a frame is rebuilt, so those bytes must stay
 * alive and unchanged during the walk.
 */
#include "tarn-image/decode/apng.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-image/decode/png_chunks.h"

namespace tarn {
namespace {

constexpr std::size_t kHeaderSize = 13;
constexpr std::size_t kControlSize = 8;
constexpr std::size_t kFrameControlSize = 26;

// The values equal the bytes stored in the frame control, which read_frame_control casts directly,
// so they cannot be renumbered.
enum class Dispose : uint8_t { None = 0, Background = 1, Previous = 2 };
enum class Blend : uint8_t { Source = 0, Over = 1 };

// read_frame_control fills this by position, so a change in member order has to be made there too.
struct FrameControl {
  uint32_t width = 0, height = 0, x = 0, y = 0;
  double delay_ms = 0.0;
  Dispose dispose = Dispose::None;
  Blend blend = Blend::Source;
};

// A frame's control and the compressed data gathered for it so far.
struct PendingFrame {
  FrameControl control;
  std::vector<std::span<const uint8_t>> data;
  bool from_image_data = false;  // the file's default image is this frame
};

// The delay is a fraction of a second; a denominator of 0 means 100.
double delay_ms(uint16_t numerator, uint16_t denominator) {
  // The 1000.0 keeps the division in floating point: 1/0 counts as 1/100 and gives 10 ms, and 3/25
  // gives 120 ms.
  return numerator * 1000.0 / (denominator == 0 ? 100 : denominator);
}

base::Result<FrameControl> read_frame_control(std::span<const uint8_t> d, const ApngInfo& canvas,
                                              bool first) {
  if (d.size() != kFrameControlSize) return base::err("apng: a frame control is malformed");
  // Bytes 0 to 3 hold the sequence number, which check_sequence has already compared; the fields
  // here start at 4.
  FrameControl c{read_be32(d.data() + 4),
                 read_be32(d.data() + 8),
                 read_be32(d.data() + 12),
                 read_be32(d.data() + 16),
                 delay_ms(read_be16(d.data() + 20), read_be16(d.data() + 22)),
                 static_cast<Dispose>(d[24]),
                 static_cast<Blend>(d[25])};
  // The casts above come before this test, which is well defined because both enums have uint8_t
  // as a fixed underlying type and can hold an unknown byte.
  if (d[24] > 2 || d[25] > 1) return base::err("apng: a frame has an unknown disposal or blend");
  // The sums are widened because an x of 4294967295 plus a width of 1 would wrap to 0 in 32 bits
  // and pass as inside the canvas.
  if (c.width < 1 || c.height < 1 || uint64_t{c.x} + c.width > canvas.width ||
      uint64_t{c.y} + c.height > canvas.height)
    return base::err("apng: a frame lies outside the canvas");
  if (first && (c.x != 0 || c.y != 0 || c.width != canvas.width || c.height != canvas.height))
    return base::err("apng: the first frame does not cover the canvas");
  return c;
}

void append_be32(std::vector<uint8_t>& out, uint64_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk whose data is the spans in turn, with its CRC computed.
void append_chunk(std::vector<uint8_t>& out, std::string_view type,
                  std::span<const std::span<const uint8_t>> parts) {
  uint64_t length = 0;
  for (const auto part : parts)
    length += part.size();
  append_be32(out, length);
  // A PNG chunk's CRC covers the type and the data but not the length, so the mark is set after
  // the length is written.
  const std::size_t covered = out.size();
  out.insert(out.end(), type.begin(), type.end());
  for (const auto part : parts)
    out.insert(out.end(), part.begin(), part.end());
  uLong crc = crc32(0, nullptr, 0);
  crc = crc32(crc, out.data() + covered, static_cast<uInt>(out.size() - covered));
  append_be32(out, crc);
}

// Composes frames on the canvas as the file's controls say.
class Canvas {
 public:
  explicit Canvas(const ApngInfo& info)
      : width_(info.width), pixels_(std::size_t{info.width} * info.height * 4, 0) {}

  // Keeps what "previous" disposal restores, then draws the frame.
  void draw(const FrameControl& c, std::span<const uint8_t> frame) {
    // saved_ holds just the rectangle of the latest frame, its rows packed without gaps. dispose
    // must therefore follow draw with the same control, before another frame is drawn.
    saved_.clear();
    const std::size_t row = std::size_t{c.width} * 4;
    for (uint32_t y = 0; y < c.height; ++y) {
      uint8_t* dst = at(c.x, c.y + y);
      if (c.dispose == Dispose::Previous) saved_.insert(saved_.end(), dst, dst + row);
      const uint8_t* src = frame.data() + y * row;
      if (c.blend == Blend::Source) {
        std::memcpy(dst, src, row);
      } else {
        for (uint32_t x = 0; x < c.width; ++x)
          over(dst + 4 * x, src + 4 * x);
      }
    }
  }

  // The canvas starts transparent and the first frame covers it, so a first
  // frame's "previous" restores transparency, as the format asks.
  void dispose(const FrameControl& c) {
    const std::size_t row = std::size_t{c.width} * 4;
    for (uint32_t y = 0; y < c.height; ++y) {
      uint8_t* dst = at(c.x, c.y + y);
      if (c.dispose == Dispose::Background) std::memset(dst, 0, row);
      if (c.dispose == Dispose::Previous) std::memcpy(dst, saved_.data() + y * row, row);
    }
  }

  [[nodiscard]] std::span<const uint8_t> pixels() const { return pixels_; }

 private:
  uint8_t* at(uint32_t x, uint32_t y) { return &pixels_[(std::size_t{y} * width_ + x) * 4]; }

  // Straight-alpha "over" in whole numbers.
  static void over(uint8_t* dst, const uint8_t* src) {
    const uint32_t sa = src[3];
    if (sa == 255) {
      std::memcpy(dst, src, 4);
      return;
    }
    if (sa == 0) return;
    // u and v weigh the source and the canvas colour, scaled by 255 * 255. Source alpha 128 over
    // an opaque pixel gives u = 32640, v = 32385 and total = 65025, so colour 200 over 100 becomes
    // 150 and alpha stays 255. The return for alpha 0 above keeps total from being 0, and the
    // largest sum, 255 * 65025, fits 32 bits.
    const uint32_t u = sa * 255, v = (255 - sa) * dst[3], total = u + v;
    for (int i = 0; i < 3; ++i)
      dst[i] = static_cast<uint8_t>((src[i] * u + dst[i] * v) / total);
    dst[3] = static_cast<uint8_t>(total / 255);
  }

  std::size_t width_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> saved_;
};

// Walks the chunks after the image header, decoding each frame once its
// data is complete.
class FrameWalk {
 public:
  FrameWalk(std::span<const uint8_t> bytes, const ApngInfo& info, const ApngFrameSink& on_frame)
      : bytes_(bytes), info_(info), on_frame_(on_frame), canvas_(info) {}

  base::Result<void> run() {
    auto walked = walk();
    // Once a frame has been handed out the error text is dropped, so the caller gets the same
    // success for a file cut short as for a complete one.
    if (!walked && handed_ == 0) return walked;
    return {};
  }

 private:
  base::Result<void> walk() {
    const std::optional<PngChunk> header = png_chunk_at(bytes_, 8);
    if (!header || header->data.size() != kHeaderSize) return base::err("apng: no image header");
    header_ = header->data;
    for (uint64_t at = 8 + header->whole.size(); going_;) {
      const std::optional<PngChunk> chunk = png_chunk_at(bytes_, at);
      // A frame still pending at this point is dropped, since its data may be incomplete.
      if (!chunk) return base::err("apng: the file ends inside a chunk");
      at += chunk->whole.size();
      if (chunk->is("IEND")) break;
      TRY(take(*chunk));
    }
    // The last frame has no frame control after it to close it, so it is finished here unless the
    // walk was already stopped.
    if (going_) TRY(finish_frame());
    return {};
  }

  base::Result<void> take(const PngChunk& chunk) {
    if (chunk.is("fcTL")) return begin_frame(chunk);
    if (chunk.is("IDAT")) return take_image_data(chunk);
    if (chunk.is("fdAT")) return take_frame_data(chunk);
    // Chunks ahead of the image data, such as a palette or its transparency, are needed to decode
    // any frame, so they are kept whole for frame_stream. Later ones that are not frame chunks are
    // ignored.
    if (!seen_image_data_ && !chunk.is("acTL")) pixel_chunks_.push_back(chunk.whole);
    return {};
  }

  base::Result<void> begin_frame(const PngChunk& chunk) {
    TRY(check_sequence(chunk));
    // The previous frame has to be finished before the new control is read: that updates handed_,
    // which decides whether the control is held to the first-frame rule, and it may end the walk.
    TRY(finish_frame());
    if (!going_) return {};
    pending_ = PendingFrame{
        TRY(read_frame_control(chunk.data, info_, handed_ == 0)), {}, !seen_image_data_};
    return {};
  }

  // The default image is a frame only when a frame control precedes it.
  base::Result<void> take_image_data(const PngChunk& chunk) {
    if (!chunk.crc_ok()) return base::err("apng: a chunk is damaged");
    const bool first = !seen_image_data_;
    seen_image_data_ = true;
    if (pending_ && pending_->from_image_data) {
      pending_->data.push_back(chunk.data);
      return {};
    }
    // Without a frame control in front, the default image is skipped, however many chunks its run
    // has. Image data after that run has been broken by a frame control or frame data is an error.
    if (!first && !in_default_image_) return base::err("apng: image data out of place");
    in_default_image_ = true;
    return {};
  }

  base::Result<void> take_frame_data(const PngChunk& chunk) {
    TRY(check_sequence(chunk));
    // A frame takes its data from one kind of chunk: one begun before the image data uses that,
    // and later ones use frame data.
    if (!pending_ || pending_->from_image_data || !seen_image_data_)
      return base::err("apng: frame data out of place");
    in_default_image_ = false;
    // The first four bytes are the sequence number, and what follows is plain compressed image
    // data. check_sequence has made sure they are there.
    pending_->data.push_back(chunk.data.subspan(4));
    return {};
  }

  // Frame controls and frame data count one sequence from 0.
  base::Result<void> check_sequence(const PngChunk& chunk) {
    if (!chunk.crc_ok()) return base::err("apng: a chunk is damaged");
    // Image data carries no number, so a file may run: frame control 0, image data, frame control
    // 1, frame data 2 and 3, frame control 4.
    if (chunk.data.size() < 4 || read_be32(chunk.data.data()) != next_sequence_)
      return base::err("apng: chunks out of order");
    ++next_sequence_;
    if (chunk.is("fcTL")) in_default_image_ = false;
    return {};
  }

  base::Result<void> finish_frame() {
    if (!pending_) return {};
    const PendingFrame frame = std::move(*pending_);
    pending_.reset();
    if (frame.data.empty()) return base::err("apng: a frame has no data");
    const std::vector<uint8_t> pixels = TRY(decode(frame));
    canvas_.draw(frame.control, pixels);
    ++handed_;
    // The sink runs after drawing and before disposal, so it sees the frame as shown. Its span
    // points at the live canvas, which disposal and the next frame overwrite, so a sink that keeps
    // the pixels has to copy them. The walk stops when the sink answers false or the announced
    // number of frames is reached.
    going_ =
        on_frame_(ApngFrame{canvas_.pixels(), frame.control.delay_ms}) && handed_ < info_.frames;
    canvas_.dispose(frame.control);
    return {};
  }

  // The frame as a PNG of its own: the header at the frame's size, the
  // chunks that describe the pixels, the frame's data as one IDAT.
  [[nodiscard]] std::vector<uint8_t> frame_stream(const PendingFrame& frame) const {
    std::vector<uint8_t> out(std::begin(kPngSignature), std::end(kPngSignature));
    uint8_t header[kHeaderSize];
    // Bit depth, colour type and interlacing carry over from the file's header; just the two sizes
    // are replaced, high byte first. A width of 300 is written as 0, 0, 1, 44.
    std::memcpy(header, header_.data(), kHeaderSize);
    for (int i = 0; i < 4; ++i) {
      header[i] = static_cast<uint8_t>(frame.control.width >> (24 - 8 * i));
      header[4 + i] = static_cast<uint8_t>(frame.control.height >> (24 - 8 * i));
    }
    const std::span<const uint8_t> header_part[] = {header};
    append_chunk(out, "IHDR", header_part);
    // These are copied with their original length and CRC, and stand before the image data as a
    // palette must.
    for (const auto chunk : pixel_chunks_)
      out.insert(out.end(), chunk.begin(), chunk.end());
    append_chunk(out, "IDAT", frame.data);
    append_chunk(out, "IEND", {});
    return out;
  }

  // libpng's simplified reader keeps its longjmp inside its own frames.
  [[nodiscard]] base::Result<std::vector<uint8_t>> decode(const PendingFrame& frame) const {
    const std::vector<uint8_t> stream = frame_stream(frame);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, stream.data(), stream.size()))
      return base::err(std::string("apng: ") + image.message);
    if (image.width != frame.control.width || image.height != frame.control.height) {
      // Leaving between begin and finish makes this function responsible for freeing libpng's
      // state; png_image_finish_read frees it on the normal path.
      png_image_free(&image);
      return base::err("apng: a frame's size differs from its control");
    }
    // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which depends on it. libpng then converts whatever the file holds to four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows, the layout Canvas::draw expects.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
      return base::err(std::string("apng: ") + image.message);
    return pixels;
  }

  std::span<const uint8_t> bytes_;
  // This and the sink are held by reference, so both must outlive the walk.
  const ApngInfo& info_;
  const ApngFrameSink& on_frame_;
  Canvas canvas_;
  std::span<const uint8_t> header_;
  std::vector<std::span<const uint8_t>> pixel_chunks_;
  std::optional<PendingFrame> pending_;
  uint32_t next_sequence_ = 0;
  uint32_t handed_ = 0;
  bool seen_image_data_ = false;
  bool in_default_image_ = false;  // within the IDAT run of a default image that is no frame
  bool going_ = true;
};

}  // namespace

std::optional<ApngInfo> read_apng_info(std::span<const uint8_t> bytes) {
  if (!has_png_signature(bytes)) return std::nullopt;
  const std::optional<PngChunk> header = png_chunk_at(bytes, 8);
  if (!header || !header->is("IHDR") || header->data.size() != kHeaderSize) return std::nullopt;
  for (uint64_t at = 8 + header->whole.size();;) {
    const std::optional<PngChunk> chunk = png_chunk_at(bytes, at);
    // An animation control counts only ahead of the image data, so reaching that data, the end
    // chunk or a broken chunk first means the file is not animated. The position grows by a whole
    // chunk per pass.
    if (!chunk || chunk->is("IDAT") || chunk->is("IEND")) return std::nullopt;
    at += chunk->whole.size();
    if (!chunk->is("acTL")) continue;
    if (chunk->data.size() != kControlSize || !chunk->crc_ok()) return std::nullopt;
    const uint32_t frames = read_be32(chunk->data.data());
    if (frames == 0) return std::nullopt;
    return ApngInfo{read_be32(header->data.data()), read_be32(header->data.data() + 4), frames,
                    read_be32(chunk->data.data() + 4)};
  }
}

base::Result<void> read_apng_frames(std::span<const uint8_t> bytes, const ApngInfo& info,
                                    const ApngFrameSink& on_frame) {
  return FrameWalk(bytes, info, on_frame).run();
}

}  // namespace tarn
