/*
 * Draws small YUV pictures through one shared SurfaceRenderer on a real GPU device and compares
 * the pixels read back with values computed on the CPU. A picture is built as two planes, wrapped
 * in a SurfaceFrame, published to a NativeSurface and placed by a SurfacePlacement; the fixture's
 * draw then prepares, encodes, finishes the frame and copies the target back. Because the renderer
 * lives across tests, its entries, maps and counters carry over, so tests compare counts with an
 * earlier reading and put back the limit they change. The placement and uniform tests are plain
 * arithmetic and need no device.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tarn/render/surface_renderer.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

constexpr std::uint32_t kVideoTargetWidth = 32;
constexpr std::uint32_t kVideoTargetHeight = 16;

// The binary's one surface renderer: a pipeline costs lavapipe a moment.
SurfaceRenderer& video_renderer_of(const ::testing::SharedGpu& gpu) {
  // The lambda runs on the first call alone, so later calls get the same renderer whatever gpu
  // they pass. The pointer is released from its owner and not deleted, which keeps the renderer
  // out of static destruction at exit.
  static SurfaceRenderer* made = [&] {
    SurfaceRenderer* r =
        SurfaceRenderer::make(gpu.device, gpu::TextureFormat::Rgba8UnormSrgb).release();
    // The renderer is made for the sRGB format; the second format is added so that draw can also
    // be asked for a plain Rgba8Unorm target.
    r->add_format(gpu::TextureFormat::Rgba8Unorm);
    return r;
  }();
  return *made;
}

// NV12 holds one luma byte per pixel, then interleaved cb and cr pairs at half the width and half
// the height. A 32 × 16 picture has 512 bytes in plane0 and 256 in plane1, which is 16 × 8 pairs.
// The callers pass even sides, which the halving and the two-byte steps of the loop rely on.
VideoPicture flat_nv12(std::uint32_t width, std::uint32_t height, std::uint8_t y, std::uint8_t cb,
                       std::uint8_t cr) {
  VideoPicture picture;
  picture.width = width;
  picture.height = height;
  picture.plane0.assign(std::size_t{width} * height, y);
  picture.plane1.resize(std::size_t{width} * height / 2);
  for (std::size_t i = 0; i < picture.plane1.size(); i += 2) {
    picture.plane1[i] = cb;
    picture.plane1[i + 1] = cr;
  }
  return picture;
}

// Takes the frame's size from the picture before moving it in, so the two agree. A test that
// publishes a further picture on the same surface passes a higher sequence; the default of 1
// serves a surface that shows just one.
SurfaceFrame frame_of(VideoPicture picture, VideoRange range, YuvMatrix matrix,
                      std::uint64_t sequence = 1) {
  SurfaceFrame frame;
  frame.width = picture.width;
  frame.height = picture.height;
  frame.range = range;
  frame.matrix = matrix;
  // The transfer is the same for every frame built here, and expected_srgb decodes with the BT.709
  // curve alone; another value would need another curve there.
  frame.transfer = 1;
  frame.sequence = sequence;
  frame.picture = std::move(picture);
  return frame;
}

std::shared_ptr<NativeSurface> surface_showing(SurfaceFrame frame) {
  // The empty weak_ptr means that no player stands behind the surface: its frames come from
  // publish alone.
  auto surface = std::make_shared<NativeSurface>(std::weak_ptr<SurfacePlayer>{});
  surface->publish(std::move(frame));
  return surface;
}

SurfacePlacement node_at(std::shared_ptr<NativeSurface> surface, Vec4 rect, std::uint8_t fit = 0) {
  SurfacePlacement node;
  node.rect = rect;
  node.surface = std::move(surface);
  // The fit byte is 0 for contain and 1 for cover, as the placement cases show. With 128 in the
  // other two bytes those cases expect the picture centred in its node.
  node.fit = {fit, 128, 128};
  return node;
}

// The shader's conversion written out: YUV to R'G'B', the BT.709 curve to
// linear light, then the sRGB encoding of the target.
std::array<double, 3> expected_srgb(int y8, int cb8, int cr8, VideoRange range, YuvMatrix matrix) {
  // Worked for studio luma 126 with neutral chroma: (126 - 16) / 219 is 0.502, the BT.709 curve
  // takes that to about 0.262 in linear light, and the sRGB encoding returns about 140 of 255. The
  // plain target skips the last two steps and shows 128 for the same picture.
  double y = y8 / 255.0;
  double cb = cb8 / 255.0 - 128.0 / 255.0;
  double cr = cr8 / 255.0 - 128.0 / 255.0;
  if (range == VideoRange::Studio) {
    y = (y - 16.0 / 255.0) * 255.0 / 219.0;
    cb *= 255.0 / 224.0;
    cr *= 255.0 / 224.0;
  }
  const double kr = matrix == YuvMatrix::Bt709 ? 0.2126 : 0.299;
  const double kb = matrix == YuvMatrix::Bt709 ? 0.0722 : 0.114;
  const double r = y + 2 * (1 - kr) * cr;
  const double b = y + 2 * (1 - kb) * cb;
  // Green is what remains of luma once the red and blue shares are taken out, so it has to come
  // after r and b. With neutral chroma all three equal y.
  const double g = (y - kr * r - kb * b) / (1 - kr - kb);
  std::array<double, 3> out{};
  const std::array<double, 3> gamma{r, g, b};
  for (std::size_t k = 0; k < 3; ++k) {
    // Some YUV triples lie outside the RGB cube. Clamping before the curve keeps std::pow from a
    // negative base and matches a target that can hold only 0 to 1.
    const double x = std::clamp(gamma[k], 0.0, 1.0);
    const double lin = x < 0.081 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1 / 0.45);
    const double enc = lin <= 0.0031308 ? lin * 12.92 : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
    out[k] = enc * 255.0;
  }
  return out;
}

// The target's rows read back. The map's callback runs on whichever
// thread polls the device, the surface renderer's completion thread among
// them, so the wait is for the callback itself.
std::vector<std::byte> read_video_target(const ::testing::SharedGpu& gpu,
                                         const gpu::Texture& texture) {
  const std::uint32_t row = texture.width() * 4;
  // A texture to buffer copy needs its row pitch in multiples of 256 bytes. The 32 pixel target
  // has rows of 128 bytes, so the pitch is 256 and half of each row in the buffer is padding.
  const std::uint32_t pitch = (row + 255) / 256 * 256;
  gpu::Buffer readback = gpu.device.create_buffer(
      {"video readback", std::uint64_t{pitch} * texture.height(),
       gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, false});
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("video readback");
  encoder.copy_texture_to_buffer({texture, 0, 0}, {readback, 0, pitch},
                                 {texture.width(), texture.height()});
  // The value is 0 while waiting, 1 on success and 2 on failure. The callback shares ownership of
  // it because it may still run after this function has given up and returned.
  auto mapped = std::make_shared<std::atomic<int>>(0);
  encoder.map_buffer_on_submit(readback, gpu::MapMode::Read, [mapped](gpu::MapStatus status) {
    mapped->store(status == gpu::MapStatus::Success ? 1 : 2);
  });
  gpu.queue.submit(encoder.finish());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline bounds the wait at about 20 seconds, so a device that never answers yields an
  // empty vector instead of a hang. Callers check for empty before they index pixels.
  while (mapped->load() == 0 && std::chrono::steady_clock::now() < until) {
    (void)gpu.device.poll(gpu::PollMode::Wait, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (mapped->load() != 1) return {};
  std::span<std::byte> view = readback.mapped_range();
  std::vector<std::byte> pixels;
  // Copies the first row bytes of each pitch, which drops the padding and leaves the tight rows
  // that pixel() indexes.
  for (std::uint32_t y = 0; y < texture.height(); ++y)
    pixels.insert(pixels.end(), view.begin() + std::size_t{y} * pitch,
                  view.begin() + std::size_t{y} * pitch + row);
  readback.unmap();
  return pixels;
}

// Holds borrowed pointers to the shared device and renderer. A fresh fixture is made for each
// test, but what it points to is not, so renderer state left by one test is seen by the next.
struct VideoGpuFixture : ::testing::Test {
  void SetUp() override {
    gpu = ::testing::shared_gpu();
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use gpu and
    // video without a null check.
    ASSERT_NE(gpu, nullptr);
    video = &video_renderer_of(*gpu);
  }

  gpu::Texture make_target(gpu::TextureFormat format) const {
    return gpu->device.create_texture(
        {"video target", kVideoTargetWidth, kVideoTargetHeight, format,
         gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  }

  // Prepares the nodes, draws every entry into a cleared target and reads
  // it back as RGBA rows.
  std::vector<std::byte> draw(std::span<const SurfacePlacement> nodes,
                              gpu::TextureFormat format = gpu::TextureFormat::Rgba8UnormSrgb) {
    // Set on every draw, since the renderer is shared and the previous test may have drawn to the
    // other kind of target. It comes before prepare, which builds the frame's uniforms.
    video->target_not_srgb = !gpu::is_srgb(format);
    video->prepare(gpu->queue, nodes, kVideoTargetWidth, kVideoTargetHeight);
    // prepare stages its uploads in the belt. They are flushed ahead of finish_frame so that the
    // planes and uniforms are on the queue before the pass that reads them.
    if (video->belt) video->belt->flush();
    const gpu::Texture target = make_target(format);
    gpu::CommandEncoder encoder = gpu->device.create_command_encoder("video frame");
    gpu::ColorAttachment attachment;
    attachment.view = target.create_view();
    gpu::RenderPass pass = encoder.begin_render_pass({"video", {attachment}});
    for (std::size_t i = 0; i < video->entries.size(); ++i)
      video->draw_with_format(pass, i, format, false);
    pass.end();
    video->finish_frame(gpu->queue, encoder);
    // The readback goes to the queue in its own encoder after finish_frame, so the copy sees the
    // finished drawing.
    return read_video_target(*gpu, target);
  }

  static std::array<int, 4> pixel(const std::vector<std::byte>& rgba, std::uint32_t x,
                                  std::uint32_t y) {
    // The rows are tight, four bytes a pixel: pixel (7, 5) starts at (5 × 32 + 7) × 4 = 668. The
    // at() calls throw on a short vector rather than read past it.
    const std::size_t at = (std::size_t{y} * kVideoTargetWidth + x) * 4;
    return {static_cast<int>(rgba.at(at)), static_cast<int>(rgba.at(at + 1)),
            static_cast<int>(rgba.at(at + 2)), static_cast<int>(rgba.at(at + 3))};
  }

  const ::testing::SharedGpu* gpu = nullptr;
  SurfaceRenderer* video = nullptr;
};

struct ConversionCase {
  const char* name;
  int y, cb, cr;
  VideoRange range;
  YuvMatrix matrix;
};

// Each case fills the whole target with one colour, so any inner pixel will do and filtering
// between texels cannot change the result. The cases cover both ranges and both matrices, with
// neutral chroma for the greys and strong chroma where a swapped cb and cr or a wrong matrix would
// show.
TEST_F(VideoGpuFixture, FlatPicturesReadBackAsTheConversionFormulaSays) {
  const ConversionCase cases[] = {
      {"studio black", 16, 128, 128, VideoRange::Studio, YuvMatrix::Bt601},
      {"studio white", 235, 128, 128, VideoRange::Studio, YuvMatrix::Bt601},
      {"studio grey 601", 126, 128, 128, VideoRange::Studio, YuvMatrix::Bt601},
      {"studio red-ish 601", 81, 90, 240, VideoRange::Studio, YuvMatrix::Bt601},
      {"studio blue-ish 709", 63, 240, 102, VideoRange::Studio, YuvMatrix::Bt709},
      {"full grey 709", 128, 128, 128, VideoRange::Full, YuvMatrix::Bt709},
      {"full green-ish 601", 150, 44, 21, VideoRange::Full, YuvMatrix::Bt601},
      {"full colour 709", 90, 180, 60, VideoRange::Full, YuvMatrix::Bt709},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = surface_showing(
        frame_of(flat_nv12(kVideoTargetWidth, kVideoTargetHeight, static_cast<std::uint8_t>(c.y),
                           static_cast<std::uint8_t>(c.cb), static_cast<std::uint8_t>(c.cr)),
                 c.range, c.matrix));
    const SurfacePlacement nodes[] = {
        node_at(surface, {0, 0, kVideoTargetWidth, kVideoTargetHeight})};
    const std::vector<std::byte> rgba = draw(nodes);
    ASSERT_FALSE(rgba.empty());
    // The tolerance of two levels leaves room for rounding in the 8-bit planes, the shader's
    // floats and the target.
    const std::array<double, 3> want = expected_srgb(c.y, c.cb, c.cr, c.range, c.matrix);
    const std::array<int, 4> got = pixel(rgba, 7, 5);
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], want[k], 2.0) << "channel " << k;
    EXPECT_EQ(got[3], 255);
  }
}

TEST_F(VideoGpuFixture, APlainTargetTakesTheGammaValuesUnconverted) {
  // On a target without sRGB encoding the shader skips the curve: luma
  // 126 studio range is (126 - 16) / 219 of full scale.
  auto surface =
      surface_showing(frame_of(flat_nv12(kVideoTargetWidth, kVideoTargetHeight, 126, 128, 128),
                               VideoRange::Studio, YuvMatrix::Bt709));
  const SurfacePlacement nodes[] = {
      node_at(surface, {0, 0, kVideoTargetWidth, kVideoTargetHeight})};
  const std::vector<std::byte> rgba = draw(nodes, gpu::TextureFormat::Rgba8Unorm);
  ASSERT_FALSE(rgba.empty());
  const std::array<int, 4> got = pixel(rgba, 3, 3);
  // The expected level is 110 / 219 × 255, about 128. Had the curve still been applied, the sRGB
  // value would be near 140, well outside the tolerance of 1.
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(got[k], (126.0 - 16.0) / 219.0 * 255.0, 1.0);
}

TEST_F(VideoGpuFixture, RoundedCornersAndTheClipLeaveTheirPixelsUntouched) {
  auto surface =
      surface_showing(frame_of(flat_nv12(kVideoTargetWidth, kVideoTargetHeight, 235, 128, 128),
                               VideoRange::Studio, YuvMatrix::Bt601));
  SurfacePlacement node = node_at(surface, {0, 0, kVideoTargetWidth, kVideoTargetHeight});
  // The centre of pixel (0, 0) is at (0.5, 0.5), about 10.6 from the corner circle's centre at (8,
  // 8) and so outside its radius of 8. Column 28 lies past the clip's edge at 24. An untouched
  // pixel keeps the cleared alpha of 0, where a pixel drawn black would have 255.
  node.radii = {8, 8, 8, 8};
  node.clip = {0, 0, 24, 16};
  const SurfacePlacement nodes[] = {node};
  const std::vector<std::byte> rgba = draw(nodes);
  ASSERT_FALSE(rgba.empty());
  EXPECT_EQ(pixel(rgba, 0, 0), (std::array<int, 4>{0, 0, 0, 0})) << "the rounded corner";
  EXPECT_EQ(pixel(rgba, 28, 8), (std::array<int, 4>{0, 0, 0, 0})) << "past the clip";
  EXPECT_EQ(pixel(rgba, 12, 8), (std::array<int, 4>{255, 255, 255, 255})) << "inside";
}

TEST_F(VideoGpuFixture, AContainedPictureLeavesTheNodeOutsideItUntouched) {
  // 16 × 16 in a 32 × 16 node, centred: columns 8..23.
  auto surface = surface_showing(
      frame_of(flat_nv12(16, 16, 235, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  const SurfacePlacement nodes[] = {
      node_at(surface, {0, 0, kVideoTargetWidth, kVideoTargetHeight})};
  const std::vector<std::byte> rgba = draw(nodes);
  ASSERT_FALSE(rgba.empty());
  // Columns 7 and 24 are the nearest ones outside the picture, so a placement off by a single
  // pixel fails on one side or the other.
  EXPECT_EQ(pixel(rgba, 7, 8)[3], 0);
  EXPECT_EQ(pixel(rgba, 8, 8), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(rgba, 23, 8), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(rgba, 24, 8)[3], 0);
}

// A grid of studio-range white dots on black, one in each `period` ×
// `period` cell, `offset` texels into it on both axes.
VideoPicture dot_grid(std::uint32_t width, std::uint32_t height, std::uint32_t period,
                      std::uint32_t offset) {
  VideoPicture picture = flat_nv12(width, height, 16, 128, 128);
  for (std::uint32_t y = offset; y < height; y += period)
    for (std::uint32_t x = offset; x < width; x += period)
      picture.plane0[std::size_t{y} * width + x] = 235;
  return picture;
}

// The sRGB encoding of a linear value, in target levels.
double srgb_level(double linear) {
  // Gives the level expected when light is averaged before encoding: 1 / 64 of white becomes about
  // 34 and 1 / 9 about 94. Averaging encoded values instead would give about 4 and 28.
  const double enc =
      linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return enc * 255.0;
}

struct TapsCase {
  const char* name;
  std::uint32_t shrink;  // picture texels per shown pixel, on each axis
  std::uint32_t dot;     // where the dot lies in its pixel's texels
  double white;          // the share of white a pixel reads, in linear light
};

// A picture shown smaller is averaged over ceil(shrink) taps an axis, up
// to 8, evenly over the pixel, each sampled bilinearly: with the dot grid's
// period the shrink, every pixel holds one dot. 8 and 3 to one are a
// 3840 × 2160 picture shown 480 × 270 and 1280 × 720, scaled to the
// target: each tap on one texel centre, a pixel reads 1 / shrink² of
// white. At 24 to one the 8 taps stand on every third texel, the second
// of each three: a dot there is one tap of 64, a dot beside it none. At
// its own size the picture is copied texel for pixel.
TEST_F(VideoGpuFixture, AShrunkPictureIsAveragedOverItsTaps) {
  const TapsCase cases[] = {
      {"eight to one", 8, 0, 1.0 / 64},
      {"three to one", 3, 0, 1.0 / 9},
      {"24 to one, on a tap", 24, 1, 1.0 / 64},
      {"24 to one, between taps", 24, 0, 0.0},
      {"own size", 1, 0, 1.0},
  };
  for (const TapsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A period of 1 would make the own-size picture white throughout. With 2 the dots fall on even
    // columns and rows, so (4, 6) is a dot and (5, 6) is black beside it.
    const std::uint32_t period = std::max<std::uint32_t>(c.shrink, 2);
    auto surface = surface_showing(frame_of(
        dot_grid(kVideoTargetWidth * c.shrink, kVideoTargetHeight * c.shrink, period, c.dot),
        VideoRange::Studio, YuvMatrix::Bt601));
    const SurfacePlacement nodes[] = {
        node_at(surface, {0, 0, kVideoTargetWidth, kVideoTargetHeight})};
    const std::vector<std::byte> rgba = draw(nodes);
    ASSERT_FALSE(rgba.empty());
    if (c.shrink == 1) {
      EXPECT_EQ(pixel(rgba, 4, 6), (std::array<int, 4>{255, 255, 255, 255})) << "a dot";
      EXPECT_EQ(pixel(rgba, 5, 6), (std::array<int, 4>{0, 0, 0, 255})) << "beside it";
      continue;
    }
    const double want = srgb_level(c.white);
    // Two pixels far apart must read the same share, which shows that the taps keep their place in
    // the texels across the target.
    for (const auto& [x, y] : {std::pair{3u, 2u}, std::pair{20u, 11u}}) {
      const std::array<int, 4> got = pixel(rgba, x, y);
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want, 2.0) << "pixel " << x << ", " << y << " channel " << k;
    }
  }
}

// The image is the x, y, width and height the whole picture takes on the target, which under cover
// reaches past the node's rect.
struct PlacementCase {
  const char* name;
  std::uint32_t width, height;
  Vec4 rect;
  std::uint8_t fit;
  PictureOrientation orientation;
  std::array<float, 4> image;
  bool texel_for_pixel;
};

// Contain takes the smaller scale: 400 / 1280 gives 400 × 225, with (400 - 225) / 2 = 87.5 above
// it. Cover takes the larger, 400 / 720, so the width is 711.11 and the left edge (400 - 711.11) /
// 2 = -155.56. A quarter turn swaps the sides before fitting, so 1920 × 1080 fills a 1080 × 1920
// node exactly.
TEST(VideoPlacement, FitAlignmentTurnsAndSnapping) {
  const PlacementCase cases[] = {
      {"own size on whole pixels",
       1280,
       720,
       {0, 0, 1280, 720},
       0,
       kIdentityPictureOrientation,
       {0, 0, 1280, 720},
       true},
      {"own size at x 10.5 rounds to 11",
       1280,
       720,
       {10.5f, 0, 1280, 720},
       0,
       kIdentityPictureOrientation,
       {11, 0, 1280, 720},
       true},
      {"contain in a square",
       1280,
       720,
       {0, 0, 400, 400},
       0,
       kIdentityPictureOrientation,
       {0, 87.5f, 400, 225},
       false},
      {"cover in a square",
       1280,
       720,
       {0, 0, 400, 400},
       1,
       kIdentityPictureOrientation,
       {-155.5556f, 0, 711.1111f, 400},
       false},
      {"a quarter turn fits the turned size",
       1920,
       1080,
       {0, 0, 1080, 1920},
       0,
       PictureOrientation{0, 1, -1, 0},
       {0, 0, 1080, 1920},
       true},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    SurfacePlacement node = node_at(nullptr, c.rect, c.fit);
    const VideoPlacement placed = place_video(node, c.width, c.height, c.orientation, false);
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(placed.image[k], c.image[k], 0.01f) << k;
    // The flag holds where one texel covers one pixel, also after snapping to a whole pixel or
    // turning; the scaled cases must not set it.
    EXPECT_EQ(placed.texel_for_pixel, c.texel_for_pixel);
  }
}

// The frame, target and opacity all have different numbers, so a value written to the wrong slot
// shows. The picture's 64 × 32 appears in sampling, the target's 100 × 50 in viewport and the
// opacity in the last component of color.
TEST(VideoPlacement, UniformsCarryTheFrameAndTheTarget) {
  SurfaceFrame frame =
      frame_of(flat_nv12(64, 32, 16, 128, 128), VideoRange::Full, YuvMatrix::Bt709);
  SurfacePlacement node = node_at(nullptr, {0, 0, 64, 32});
  node.opacity = 0.5f;
  const VideoPlacement placed = place_video(node, 64, 32, kIdentityPictureOrientation, false);
  const VideoUniforms srgb = video_uniforms(node, frame, placed, 100, 50, false);
  EXPECT_EQ(srgb.viewport, (std::array<float, 4>{100, 50, 0, 0}));
  EXPECT_EQ(srgb.color, (std::array<float, 4>{2.0f, 1.0f, 1.0f, 0.5f}));
  EXPECT_EQ(srgb.sampling, (std::array<float, 4>{1.0f, 64, 32, 0}));
  EXPECT_EQ(srgb.orient, (std::array<float, 4>{1, 0, 0, 1}));
  // Only the final argument differs from the call above, and it turns the third component of color
  // from 1 to 2.
  EXPECT_EQ(video_uniforms(node, frame, placed, 100, 50, true).color[2], 2.0f);
}

TEST_F(VideoGpuFixture, NodesWithoutAPictureOrAreaMakeNoEntry) {
  auto shown = surface_showing(
      frame_of(flat_nv12(16, 16, 100, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  auto empty = std::make_shared<NativeSurface>(std::weak_ptr<SurfacePlayer>{});
  const SurfacePlacement first[] = {node_at(shown, {0, 0, 16, 16})};
  (void)draw(first);
  // The first draw puts the surface in the map, so that the second can show it is kept there
  // although its node has no width and makes no entry.
  ASSERT_TRUE(video->surface_map.contains(shown.get()));
  const SurfacePlacement nodes[] = {node_at(shown, {0, 0, 0, 16}), node_at(empty, {0, 0, 16, 16})};
  (void)draw(nodes);
  EXPECT_TRUE(video->entries.empty());
  EXPECT_TRUE(video->surface_map.contains(shown.get())) << "a zero-width node keeps the picture";
  EXPECT_FALSE(video->surface_map.contains(empty.get()));
}

TEST_F(VideoGpuFixture, APictureTooLargeFailsUntilAGoodOneComes) {
  // The limit belongs to the shared renderer and is put back at the end. The checks in between are
  // EXPECT and not ASSERT, so a failed one does not return early and leave the small limit to
  // later tests.
  const std::uint32_t kept = video->max_texture_side;
  video->max_texture_side = 4096;
  auto surface = surface_showing(
      frame_of(flat_nv12(8192, 4320, 100, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  const SurfacePlacement nodes[] = {node_at(surface, {0, 0, 32, 16})};
  (void)draw(nodes);
  EXPECT_TRUE(video->entries.empty());
  EXPECT_EQ(surface->error(), "video dimensions exceed this GPU device's texture limit");
  // The new picture is exactly 4096 wide, so this also shows that a side equal to the limit is
  // accepted. Its sequence of 2 marks it as newer than the refused one, and the error clears once
  // it is prepared.
  surface->publish(
      frame_of(flat_nv12(4096, 2160, 100, 128, 128), VideoRange::Studio, YuvMatrix::Bt601, 2));
  (void)draw(nodes);
  EXPECT_EQ(video->entries.size(), 1u);
  EXPECT_EQ(surface->error(), std::nullopt);
  video->max_texture_side = kept;
}

TEST_F(VideoGpuFixture, TwoNodesOnOneSurfaceShareTheirPlanes) {
  auto surface = surface_showing(
      frame_of(flat_nv12(16, 16, 100, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  const SurfacePlacement nodes[] = {node_at(surface, {0, 0, 16, 16}),
                                    node_at(surface, {16, 0, 16, 16})};
  (void)draw(nodes);
  ASSERT_EQ(video->entries.size(), 2u);
  // One surface has one set of planes however often it is placed, while each node needs uniforms
  // of its own for its rect.
  EXPECT_EQ(video->entries[0].prepared, video->entries[1].prepared);
  EXPECT_NE(video->entries[0].uniforms.state(), video->entries[1].uniforms.state());
}

TEST_F(VideoGpuFixture, SteadyPlaybackMakesNoGpuObjectsAfterTheRingFills) {
  auto surface = surface_showing(
      frame_of(flat_nv12(16, 16, 16, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  const SurfacePlacement nodes[] = {node_at(surface, {0, 0, 16, 16})};
  std::array<int, 4> previous{};
  VideoObjectCounts after_ring;
  for (std::uint64_t picture = 1; picture <= 12; ++picture) {
    // Luma runs from 31 to 196 in steps of 15, inside the studio range, so each picture must read
    // brighter than the one before. A slot reused with stale contents would break the rise.
    surface->publish(
        frame_of(flat_nv12(16, 16, static_cast<std::uint8_t>(16 + picture * 15), 128, 128),
                 VideoRange::Studio, YuvMatrix::Bt601, picture));
    const std::vector<std::byte> rgba = draw(nodes);
    ASSERT_FALSE(rgba.empty());
    const std::array<int, 4> shown = pixel(rgba, 4, 4);
    EXPECT_GT(shown[0], previous[0]) << "picture " << picture << " rises";
    previous = shown;
    // The counts are taken after the third picture and must not move during the nine that follow.
    if (picture == 3) after_ring = video->made;
  }
  EXPECT_EQ(video->made.textures, after_ring.textures);
  EXPECT_EQ(video->made.bind_groups, after_ring.bind_groups);
  EXPECT_EQ(video->made.buffers, after_ring.buffers);
  EXPECT_LE(video->rings.at(surface.get()).slots.size(), kVideoPlaneRing);
}

TEST_F(VideoGpuFixture, ANinthPlanePairEvictsTheOldestBindGroup) {
  // Each picture of a new size starts the ring again, so every picture
  // binds textures the entry has not bound before.
  auto surface = surface_showing(
      frame_of(flat_nv12(16, 16, 100, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  const SurfacePlacement nodes[] = {node_at(surface, {0, 0, 32, 16})};
  for (std::uint32_t k = 1; k <= 10; ++k) {
    // Widths run from 18 to 36, each used once, so no plane pair is met twice.
    surface->publish(frame_of(flat_nv12(16 + 2 * k, 16, 100, 128, 128), VideoRange::Studio,
                              YuvMatrix::Bt601, k + 1));
    (void)draw(nodes);
    ASSERT_EQ(video->entries.size(), 1u);
    // The cache stays one behind the pictures drawn: 0 after the first, 1 after the second, until
    // it stops at kVideoBindGroupCache.
    EXPECT_EQ(video->entries[0].cache.size(), std::min<std::size_t>(k - 1, kVideoBindGroupCache));
  }
}

TEST_F(VideoGpuFixture, AFrameWithoutDrawnVideoRegistersNothing) {
  // The counters run for the renderer's whole life, so the test compares them with a reading taken
  // just before the empty frame.
  const VideoObjectCounts before = video->made;
  (void)draw({});
  EXPECT_EQ(video->made.callbacks, before.callbacks);
  EXPECT_EQ(video->made.wakes, before.wakes);
}

TEST_F(VideoGpuFixture, DrawnPicturesGoOnceTheirFrameCompletes) {
  auto a = surface_showing(
      frame_of(flat_nv12(16, 16, 60, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  auto b = surface_showing(
      frame_of(flat_nv12(16, 16, 90, 128, 128), VideoRange::Studio, YuvMatrix::Bt601));
  const SurfacePlacement nodes[] = {node_at(a, {0, 0, 16, 16}), node_at(b, {16, 0, 16, 16})};
  video->prepare(gpu->queue, nodes, kVideoTargetWidth, kVideoTargetHeight);
  // Weak pointers let the test see when the prepared pictures are released without keeping them
  // alive itself.
  const std::weak_ptr<const PreparedFrame> first = video->entries[0].prepared;
  const std::weak_ptr<const PreparedFrame> second = video->entries[1].prepared;
  const gpu::Texture target = make_target(gpu::TextureFormat::Rgba8UnormSrgb);
  gpu::CommandEncoder encoder = gpu->device.create_command_encoder("video frame");
  gpu::ColorAttachment attachment;
  attachment.view = target.create_view();
  gpu::RenderPass pass = encoder.begin_render_pass({"video", {attachment}});
  video->draw_with_format(pass, 0, gpu::TextureFormat::Rgba8UnormSrgb, false);
  video->draw_with_format(pass, 1, gpu::TextureFormat::Rgba8UnormSrgb, false);
  pass.end();
  if (video->belt) video->belt->flush();
  video->finish_frame(gpu->queue, encoder);
  // The surfaces leave the frame: only the reports hold the pictures now.
  video->prepare(gpu->queue, {}, kVideoTargetWidth, kVideoTargetHeight);
  a.reset();
  b.reset();
  // The reports go on whichever thread polls once the GPU is done.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Both must expire, since one report that releases only the last drawn picture would leave the
  // other behind. The deadline turns a picture that is never released into a failure, not a hang.
  while (!(first.expired() && second.expired()) && std::chrono::steady_clock::now() < until) {
    (void)gpu->device.poll(gpu::PollMode::Wait, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(second.expired());
}

TEST_F(VideoGpuFixture, DroppingThePendingRecordDuringTheCompileEndsTheThread) {
  // The counter is shared with the callback, which may run after the test has stopped waiting.
  auto woke = std::make_shared<std::atomic<int>>(0);
  {
    // The record is destroyed at the end of this block, while the thread may still be compiling.
    PendingSurfaceRenderer pending = spawn_video_pipeline_thread(
        gpu->device, gpu::TextureFormat::Rgba8Unorm, [woke] { woke->fetch_add(1); });
  }
  // The thread sends to nobody, wakes once and ends.
  for (int i = 0; i < 500 && woke->load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait before this lasts at most 500 × 10 ms, about five seconds; a thread that never wakes
  // leaves the count at 0.
  EXPECT_EQ(woke->load(), 1);
}

}  // namespace
}  // namespace tarn
