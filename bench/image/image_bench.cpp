// Image decoding against the bare libraries (libpng's simplified reader and
// libturbojpeg into RGBA), decoding with the mip chain, and a new generation
// copied into its atlas slot against one memcpy of its bytes.
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "tarn-core/image_atlas.h"
#include "tarn-image/decode.h"
#include "tarn-image/decode/still.h"
#include "tarn-image/png/png.h"

namespace {

// Width and height of the image in every benchmark here, so all figures cover the same 512 * 512 *
// 4 = 1,048,576 bytes of RGBA. Both sides of a ratio have to keep the same size.
constexpr uint32_t kSide = 512;

// Smooth light and colour with fine grain, as a photograph has.
tarn::RgbaImage photo_like() {
  tarn::RgbaImage image{kSide, kSide, false, {}};
  // A fixed seed and arithmetic that wraps at 32 bits give the same pixels on every run, so the
  // decoding work stays comparable.
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      seed = seed * 1664525 + 1013904223;
      // The top four bits give 0 to 15, so the grain runs from -8 to 7. It is drawn once per pixel
      // and shifts red, green and blue alike.
      const int grain = static_cast<int>(seed >> 28) - 8;
      const double fx = x / double(kSide), fy = y / double(kSide);
      const auto channel = [&](double v) {
        // The clamp comes before the cast because converting a double that uint8_t cannot hold is
        // undefined. The cast drops the fraction: v = 0.3 with grain -8 gives 76.5 - 8 = 68.5,
        // stored as 68.
        return static_cast<uint8_t>(std::clamp(v * 255 + grain, 0.0, 255.0));
      };
      image.pixels.push_back(channel(0.5 + 0.4 * std::sin(fx * 6.1 + fy * 2.3)));
      image.pixels.push_back(channel(0.45 + 0.35 * std::cos(fy * 5.3 - fx)));
      image.pixels.push_back(channel(0.3 + 0.3 * fx * fy));
      image.pixels.push_back(255);
    }
  }
  return image;
}

const std::vector<uint8_t>& png_file() {
  // Encoded on the first call and kept, so the three PNG benchmarks read identical bytes.
  static const std::vector<uint8_t> bytes = *tarn::write_png(photo_like());
  return bytes;
}

const std::vector<uint8_t>& jpeg_file() {
  static const std::vector<uint8_t> bytes = [] {
    const tarn::RgbaImage image = photo_like();
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The null buffer lets the library allocate the output, and pitch 0 means tightly packed rows.
    // 4:2:0 sampling halves the colour resolution both ways.
    tjCompress2(handle, image.pixels.data(), kSide, 0, kSide, TJPF_RGBA, &out, &size, TJSAMP_420,
                90, 0);
    // Copied out before the buffer goes back through tjFree, since libturbojpeg allocated it.
    std::vector<uint8_t> file(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return file;
  }();
  return bytes;
}

void PeerPngDecode(benchmark::State& state) {
  std::vector<uint8_t> out(kSide * kSide * 4);
  for (auto _ : state) {
    png_image image;
    // The simplified API needs a zeroed struct with its version set before the read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png_file().data(), png_file().size());
    // Set between the two calls: beginning the read fills in the file's own format, and finishing
    // it converts to the one found here.
    image.format = PNG_FORMAT_RGBA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}

void PeerJpegDecode(benchmark::State& state) {
  std::vector<uint8_t> out(kSide * kSide * 4);
  // One decompressor serves all iterations, so its creation stays outside the timed loop.
  tjhandle handle = tjInitDecompress();
  for (auto _ : state) {
    tjDecompress2(handle, jpeg_file().data(), jpeg_file().size(), out.data(), kSide, 0, kSide,
                  TJPF_RGBA, 0);
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(handle);
}

void OurPngDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tarn::decode_still(png_file()));
}
void OurJpegDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tarn::decode_still(jpeg_file()));
}
void OurPngDecodeWithMips(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tarn::decode_encoded_bytes(png_file()));
}
void OurJpegDecodeWithMips(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tarn::decode_encoded_bytes(jpeg_file()));
}

void PeerMemcpy(benchmark::State& state) {
  const std::vector<uint8_t> from(kSide * kSide * 4, 7);
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
}

void AtlasNewGeneration(benchmark::State& state) {
  tarn::ImageAtlas atlas;
  const tarn::LiveImage image;
  std::vector<uint8_t> pixels(kSide * kSide * 4, 7);
  // Placed once before the loop, so the timed calls bring new pixels for an image the atlas has
  // already been given.
  image.set_pixels(kSide, kSide, pixels);
  (void)tarn::place_image_in_atlas(atlas, image, kSide, kSide, false, 0);
  for (auto _ : state) {
    // Each pass needs set_pixels to make a new generation, but the clock stops around it so that
    // only the placing is timed.
    state.PauseTiming();
    image.set_pixels(kSide, kSide, pixels);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tarn::place_image_in_atlas(atlas, image, kSide, kSide, false, 0));
  }
}

BENCHMARK(PeerPngDecode);
BENCHMARK(OurPngDecode);
BENCHMARK(OurPngDecodeWithMips);
BENCHMARK(PeerJpegDecode);
BENCHMARK(OurJpegDecode);
BENCHMARK(OurJpegDecodeWithMips);
BENCHMARK(PeerMemcpy);
BENCHMARK(AtlasNewGeneration);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  const auto ratio = [&](const char* ours, const char* peer) {
    // Above 1 means slower than the peer: 1.3 ms against 1.0 ms gives 1.30. The names must match
    // the registered functions.
    return reporter.cpu_time_of(ours) / reporter.cpu_time_of(peer);
  };
  std::printf("png decode / libpng: %.2f (at most 1.3)\n", ratio("OurPngDecode", "PeerPngDecode"));
  std::printf("jpeg decode / libturbojpeg: %.2f (at most 1.3)\n",
              ratio("OurJpegDecode", "PeerJpegDecode"));
  std::printf("png decode with mips / libpng: %.2f (at most 1.6)\n",
              ratio("OurPngDecodeWithMips", "PeerPngDecode"));
  std::printf("jpeg decode with mips / libturbojpeg: %.2f (at most 3)\n",
              ratio("OurJpegDecodeWithMips", "PeerJpegDecode"));
  std::printf("atlas copy of a new generation / memcpy: %.2f (at most 4)\n",
              ratio("AtlasNewGeneration", "PeerMemcpy"));
  return 0;
}
