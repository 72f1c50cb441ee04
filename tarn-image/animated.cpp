/*
 * Turns animated GIF, PNG or WebP bytes into the first frame's mip levels plus an Animation with
 * the later frames, their timing and the play count. decode_animated picks a decoder by the
 * leading bytes, and the decoder hands its composed frames in order to a FrameChains. A false from
 * add ends the decoding; finish then decides whether the result is an error, a still picture, an
 * animation or NotAnimated.
 */
#include "tarn-image/animated.h"

#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <optional>

#include "base/fatal.h"
#include "tarn-image/decode/apng.h"
#include "tarn-image/decode/gif.h"
#include "tarn-image/decode/limits.h"
#include "tarn-image/decode/png_chunks.h"
#include "tarn-image/mip.h"

namespace tarn {
namespace {

constexpr char kTooLarge[] = "animation is too large";

// Frames gathered one by one: each becomes its mip chain at once, and the
// chains stop at the memory estimate (a chain costs 16/3 bytes a pixel).
class FrameChains {
 public:
  // Four bytes a pixel, and a third more for the smaller levels, make 16/3: 300 by 100 pixels
  // count as 160,000 bytes. Widening first keeps width times height from wrapping at 32 bits.
  FrameChains(uint32_t width, uint32_t height)
      : width_(width), height_(height), estimate_(uint64_t{width} * height * 16 / 3) {}

  // False once decoding must stop; `failure_` then says why, if anything
  // went wrong.
  bool add(std::span<const uint8_t> canvas, double delay_ms) {
    // The first frame skips this check, so a canvas that is over the limit by itself still gives a
    // picture.
    if (!chains_.empty() && (chains_.size() + 1) * estimate_ > kMaxAnimationBytes) {
      over_budget_ = true;
      return false;
    }
    auto chain = build_mip_chain(width_, height_, canvas);
    if (!chain) {
      failure_ = chain.error();
      return false;
    }
    chains_.push_back(std::move(chain->levels));
    // End times are running sums: delays of 100 and 200 ms give 0.1 and 0.3 seconds. They are
    // added only after the chain is built, which keeps both lists the same length.
    total_ += frame_delay_seconds(delay_ms);
    end_times_.push_back(total_);
    return true;
  }

  // Moves the gathered frames out and so leaves the object spent, which is why it can only be
  // called on an rvalue.
  AnimatedDecode finish(bool limited, uint32_t plays) && {
    // One failed mip chain fails the whole decode, even after frames that worked.
    if (failure_) return *failure_;
    if (chains_.empty()) return NotAnimated{};
    ImageData data;
    data.levels = std::move(chains_.front());
    // An animation over the limit becomes a still of its first frame rather than a loop that is
    // cut short.
    if (over_budget_ || chains_.size() == 1) return data;
    if (chains_.size() < 2) base::fatal("two frames or more");
    // `frames` leaves out the first frame, whose levels are in `data`, but end_times has an entry
    // for it too: three frames give two in `frames` and three end times.
    data.animation = Animation{.frames = {std::make_move_iterator(chains_.begin() + 1),
                                          std::make_move_iterator(chains_.end())},
                               .end_times = std::move(end_times_),
                               .limited = limited,
                               .plays = plays};
    return data;
  }

  [[nodiscard]] bool empty() const { return chains_.empty(); }

 private:
  uint32_t width_, height_;
  uint64_t estimate_;
  std::vector<std::vector<MipLevel>> chains_;
  std::vector<double> end_times_;
  double total_ = 0.0;
  bool over_budget_ = false;
  std::optional<std::string> failure_;
};

AnimatedDecode decode_gif_animation(std::span<const uint8_t> bytes) {
  // The canvas size is known only when the first frame arrives, so the chains are created in the
  // callback. If they are still unset afterwards, there was no frame.
  std::optional<FrameChains> chains;
  const auto info = read_gif(
      bytes,
      [&chains](const GifInfo& info, GifFrame frame) {
        if (!chains) chains.emplace(info.width, info.height);
        return chains->add(frame.canvas, frame.delay_ms);
      },
      0);
  if (!info) {
    // The size error is recognised by how the reader's message begins, so the two texts must be
    // changed together.
    if (info.error().starts_with("image dimensions")) return std::string(kTooLarge);
    return info.error();
  }
  if (!chains) return NotAnimated{};
  // A loop count n plays n + 1 times; none or 0 loops forever.
  const bool limited = info->has_loop && info->loop_count != 0;
  return std::move(*chains).finish(limited, limited ? info->loop_count + 1 : 0);
}

bool canvas_side_fits(uint32_t side) {
  return side >= 1 && side <= kMaxImageSide;
}

AnimatedDecode decode_png_animation(std::span<const uint8_t> bytes) {
  const std::optional<ApngInfo> info = read_apng_info(bytes);
  if (!info) return NotAnimated{};
  if (!canvas_side_fits(info->width) || !canvas_side_fits(info->height))
    return std::string(kTooLarge);
  // Composing keeps a frame's pixels and the part "previous" disposal
  // restores beside the canvas. A canvas too large for that is shown as
  // the still decoders' picture, within their own limits.
  const uint64_t canvas = uint64_t{info->width} * info->height * 4;
  if (!check_decode_limits(info->width, info->height, 4, 2 * canvas)) return NotAnimated{};
  FrameChains chains(info->width, info->height);
  const base::Result<void> read = read_apng_frames(bytes, *info, [&chains](const ApngFrame& frame) {
    return chains.add(frame.canvas, frame.delay_ms);
  });
  if (!read) return read.error();
  // Here `plays` is already the number of plays, with 0 for no limit, so nothing is added as it is
  // for GIF.
  return std::move(chains).finish(info->plays != 0, info->plays);
}

// Lets unique_ptr free the decoder on the early returns too.
struct AnimDecoderFree {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

AnimatedDecode decode_webp_animation(std::span<const uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK ||
      !features.has_animation)
    return NotAnimated{};
  // The canvas is read from the header before the decoder allocates it.
  if (features.width < 1 || features.height < 1 || features.width > 8192 || features.height > 8192)
    return std::string(kTooLarge);
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return NotAnimated{};
  options.color_mode = MODE_RGBA;
  // WebPData only points at the bytes and the decoder reads them as it goes, so they must outlive
  // it.
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> decoder(
      WebPAnimDecoderNew(&data, &options));
  if (!decoder) return NotAnimated{};
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return NotAnimated{};
  FrameChains chains(info.canvas_width, info.canvas_height);
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    // The decoder owns this canvas and reuses it for the next frame, so add has to finish with the
    // pixels before the loop goes round.
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    // A bad frame after good ones ends the animation there and keeps what was read; it is an error
    // only when it comes first.
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
      if (chains.empty()) return std::string("webp: a frame could not be decoded");
      break;
    }
    const std::size_t size = std::size_t{info.canvas_width} * info.canvas_height * 4;
    // A WebP timestamp is the time at which its frame ends, counted from the start, so ends at 100
    // and 250 give delays of 100 and 150 ms.
    if (!chains.add({canvas, size}, timestamp - previous)) break;
    previous = timestamp;
  }
  return std::move(chains).finish(info.loop_count != 0, info.loop_count);
}

}  // namespace

// Delays of 10 ms or less, zero included, become a tenth of a second, while 20 ms stays 0.02.
double frame_delay_seconds(double milliseconds) {
  return milliseconds <= 10.0 ? 0.1 : milliseconds / 1000.0;
}

// The length tests come before the comparisons so that memcmp never reads past the end of short
// input. A PNG signature alone doesn't mean animation: decode_png_animation still returns
// NotAnimated if it finds no animation data.
AnimatedDecode decode_animated(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "GIF8", 4) == 0)
    return decode_gif_animation(bytes);
  // In a RIFF file the format name follows a four-byte size, hence the offset of 8.
  if (bytes.size() > 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
    return decode_webp_animation(bytes);
  if (has_png_signature(bytes)) return decode_png_animation(bytes);
  return NotAnimated{};
}

}  // namespace tarn
