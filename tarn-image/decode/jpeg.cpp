#include <turbojpeg.h>

#include <memory>
#include <string>

#include "tarn-image/decode/limits.h"
#include "tarn-image/decode/reduce.h"
#include "tarn-image/decode/still.h"

namespace tarn {
namespace {

struct TjFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

// A progressive (or arithmetic progressive) frame keeps every coefficient
// until the last scan.
bool progressive(std::span<const uint8_t> jpeg) {
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return false;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE) return true;
    if (marker == 0xDA || marker == 0xD9) return false;
    at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  return false;
}

uint64_t components_of(int colorspace) {
  switch (colorspace) {
    case TJCS_GRAY:
      return 1;
    case TJCS_CMYK:
    case TJCS_YCCK:
      return 4;
    default:
      return 3;
  }
}

// The smallest of libjpeg-turbo's scaled sizes (eighths up to the whole)
// that still covers `target`, so the last step only ever shrinks.
PixelSize scaled_decode_size(int width, int height, PixelSize target) {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  PixelSize best{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num > f.denom) continue;
    const auto w = static_cast<uint32_t>(TJSCALED(width, f));
    const auto h = static_cast<uint32_t>(TJSCALED(height, f));
    if (w >= target.width && h >= target.height &&
        uint64_t{w} * h < uint64_t{best.width} * best.height)
      best = {w, h};
  }
  return best;
}

}  // namespace

// libjpeg's longjmp stays inside libturbojpeg, which takes no callback of
// ours: only the handle, released on every path, lives across the calls.
base::Result<RgbaImage> decode_jpeg(std::span<const uint8_t> bytes, uint32_t box) {
  const std::unique_ptr<void, TjFree> handle(tjInitDecompress());
  if (!handle) return base::err("jpeg: the decoder could not start");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                          &width, &height, &subsampling, &colorspace) != 0)
    return base::err(std::string("jpeg header: ") + tjGetErrorStr2(handle.get()));
  const uint64_t components = components_of(colorspace);
  // Coefficients: two bytes a sample of each component, blocks padded to 16.
  const uint64_t padded = (uint64_t(width) + 15) / 16 * 16 * ((uint64_t(height) + 15) / 16 * 16);
  const uint64_t working = progressive(bytes) ? padded * components * 2 : 0;
  const PixelSize target =
      reduced_size(static_cast<uint32_t>(width), static_cast<uint32_t>(height), box);
  const PixelSize scaled = scaled_decode_size(width, height, target);
  TRY(check_decode_limits(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 0,
                          uint64_t{scaled.width} * scaled.height * components + working));
  RgbaImage out{scaled.width, scaled.height, false, {}};
  out.pixels.resize(std::size_t(out.width) * out.height * 4);
  if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                    out.pixels.data(), static_cast<int>(scaled.width), 0,
                    static_cast<int>(scaled.height), TJPF_RGBA, TJFLAG_NOREALLOC) != 0 &&
      tjGetErrorCode(handle.get()) == TJERR_FATAL)
    return base::err(std::string("jpeg: ") + tjGetErrorStr2(handle.get()));
  return reduce_picture(std::move(out), target);
}

}  // namespace tarn
