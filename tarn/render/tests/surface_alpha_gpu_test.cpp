// The straight-alpha conversion of a see-through window's frame, on
// lavapipe: which surfaces get one, what the pass writes, and when the
// composition texture is made again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gpu/descriptors.h"
#include "tarn/render/surface_alpha.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

using gpu::CompositeAlphaMode;

// Four 8-bit channels in the order red, green, blue, alpha with no sRGB encoding, so a byte read
// back is its channel value times 255 and byte i belongs to channel i % 4.
constexpr gpu::TextureFormat kFormat = gpu::TextureFormat::Rgba8Unorm;

// Both conditions have to hold at once: the window is transparent and the surface takes
// PostMultiplied. Each other row breaks one of them and expects an empty optional.
TEST(SurfaceAlpha, OnlyASeeThroughWindowOnAStraightAlphaSurfaceConverts) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  struct Case {
    const char* what;
    bool transparent;
    CompositeAlphaMode mode;
    bool converts;
  };
  const Case cases[] = {
      {"see-through, straight", true, CompositeAlphaMode::PostMultiplied, true},
      {"opaque window, straight", false, CompositeAlphaMode::PostMultiplied, false},
      {"see-through, premultiplied", true, CompositeAlphaMode::PreMultiplied, false},
      {"see-through, opaque", true, CompositeAlphaMode::Opaque, false},
      {"see-through, inherited", true, CompositeAlphaMode::Inherit, false},
  };
  for (const Case& c : cases) {
    gpu::SurfaceConfiguration configuration;
    configuration.format = kFormat;
    configuration.width = 40;
    // A texture cannot have a side of zero, so the height of 0 has to come back as 1 while the
    // width of 40 passes through unchanged.
    configuration.height = 0;
    configuration.alpha_mode = c.mode;
    const std::optional<AlphaConversion> conversion =
        ensure_alpha_conversion(gpu->device, c.transparent, configuration, kFormat);
    // An unexpected answer ends the test here. Rows that rightly get no conversion leave at the
    // next line, before the optional is read.
    ASSERT_EQ(conversion.has_value(), c.converts) << c.what;
    if (!conversion) continue;
    EXPECT_EQ(conversion->width, 40u);
    EXPECT_EQ(conversion->height, 1u) << "each side at least 1";
    EXPECT_EQ(conversion->composition.format(), kFormat);
  }
  EXPECT_TRUE(::testing::wait_idle(gpu->device));
}

// One premultiplied texel through the pass: colour over alpha, alpha as
// it stands; no alpha is transparent black whatever the colour.
TEST(SurfaceAlpha, ThePassDividesColourByAlpha) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  struct Case {
    const char* what;
    std::array<float, 4> premultiplied;
    std::array<int, 4> straight;
  };
  // For half alpha, 0.25 / 0.5 is 0.5, which is stored as 128. For a quarter alpha, 0.25 / 0.25
  // gives 255, 0.125 / 0.25 gives 128, and alpha itself, 0.25 × 255, rounds to 64. The row with no
  // alpha would divide by zero, so it has to come out as four zeros.
  const Case cases[] = {
      {"half alpha", {0.25f, 0.25f, 0.25f, 0.5f}, {128, 128, 128, 128}},
      {"no alpha, some colour", {0.6f, 0.3f, 0.1f, 0.0f}, {0, 0, 0, 0}},
      {"opaque", {0.2f, 0.4f, 0.6f, 1.0f}, {51, 102, 153, 255}},
      {"a quarter alpha", {0.25f, 0.0f, 0.125f, 0.25f}, {255, 0, 128, 64}},
  };
  // One conversion and one frame serve all the rows. The clear at the start of each row overwrites
  // the whole composition texture, so nothing carries over.
  AlphaConversion conversion = build_alpha_conversion(gpu->device, kFormat, 4, 2);
  const gpu::Texture frame = gpu->device.create_texture(
      {"frame", 4, 2, kFormat,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  for (const Case& c : cases) {
    gpu::CommandEncoder encoder = gpu->device.create_command_encoder("frame");
    gpu::ColorAttachment fill{conversion.composition_view, gpu::LoadOp::Clear, {}};
    std::copy(c.premultiplied.begin(), c.premultiplied.end(), fill.clear);
    // The clear alone fills the composition texture, so this pass ends without a draw. It must be
    // encoded ahead of the conversion pass, which reads what it wrote.
    encoder.begin_render_pass({"premultiplied frame", {fill}}).end();
    encode_straight_alpha_pass(conversion, encoder, frame.create_view());
    gpu->queue.submit(encoder.finish());
    const std::vector<std::byte> pixels = ::testing::read_texture(*gpu, frame);
    ASSERT_EQ(pixels.size(), 4u * 2u * 4u) << c.what;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int got = std::to_integer<int>(pixels[i]);
      // The value is rounded to 8 bits twice, once going into the composition texture and once
      // going into the frame, so one step of difference is allowed.
      EXPECT_LE(std::abs(got - c.straight[i % 4]), 1)
          << c.what << ": channel " << i % 4 << " of pixel " << i / 4 << " is " << got;
    }
  }
}

TEST(SurfaceAlpha, AResizeMakesATextureOnlyForANewSize) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  AlphaConversion conversion = build_alpha_conversion(gpu->device, kFormat, 8, 8);
  struct Step {
    const char* what;
    std::uint32_t width, height;
    bool made;
    std::uint32_t kept_width, kept_height;
  };
  // The steps share one conversion, so their order matters. 0 × 0 is held as 1 × 1, and therefore
  // both a second 0 × 0 and a plain 1 × 1 match the held size and must keep the texture. The last
  // step changes the width alone, which is enough to need a new one.
  const Step steps[] = {
      {"the same size", 8, 8, false, 8, 8},    {"to nothing", 0, 0, true, 1, 1},
      {"to nothing again", 0, 0, false, 1, 1}, {"to one pixel", 1, 1, false, 1, 1},
      {"wider", 30, 1, true, 30, 1},
  };
  for (const Step& step : steps) {
    // The texture's state tells whether it was replaced; the sizes alone would not show a needless
    // new texture of the same size.
    const auto before = conversion.composition.state();
    conversion.resize(gpu->device, step.width, step.height);
    EXPECT_EQ(conversion.composition.state() != before, step.made) << step.what;
    EXPECT_EQ(conversion.width, step.kept_width) << step.what;
    EXPECT_EQ(conversion.height, step.kept_height) << step.what;
    EXPECT_EQ(conversion.composition.width(), step.kept_width) << step.what;
  }
  EXPECT_TRUE(::testing::wait_idle(gpu->device));
}

}  // namespace
}  // namespace tarn
