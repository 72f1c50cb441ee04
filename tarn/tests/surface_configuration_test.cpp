/*
 * Checks how the configuration of a window's surface is chosen from what the surface offers. Each
 * case starts from a plain configuration and a set of capabilities, passes both to
 * choose_surface_configuration with the blending wish, and compares the format, view formats,
 * usages, latency and alpha mode that come back. The see-through alpha mode is returned beside the
 * configuration, not inside it. A last test passes empty capabilities.
 */
#include "tarn/window/host/surface_configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

using gpu::CompositeAlphaMode;
using gpu::TextureFormat;
using gpu::TextureUsageBit;

// Surfaces as drivers describe them: lavapipe on Xvfb lists sRGB BGRA
// before plain BGRA and offers opaque and inherited alpha only.
TEST(SurfaceConfigurationChoice, FormatsUsagesAndAlphaFollowWhatTheSurfaceOffers) {
  struct Case {
    std::string what;
    std::vector<TextureFormat> formats;
    gpu::TextureUsage usages;
    std::vector<CompositeAlphaMode> alphas;
    // False prefers an sRGB format wherever it stands in the list. True prefers the plain one:
    // from {Bgra8UnormSrgb, Bgra8Unorm} it takes Bgra8Unorm, and when only Bgra8UnormSrgb is
    // offered it keeps that format and adds Bgra8Unorm as a view format.
    bool srgb_blend;
    TextureFormat format;
    std::vector<TextureFormat> view_formats;
    // The cases offer both copy usages or neither, so one flag gives the expected answer for
    // CopySrc and CopyDst.
    bool copies;
    // Empty when the surface offers neither premultiplied nor postmultiplied alpha; Inherit does
    // not count as see-through, as the cases with x_alphas show. Even with a value here the
    // configuration itself stays Opaque.
    std::optional<CompositeAlphaMode> transparent;
  };
  const gpu::TextureUsage all =
      TextureUsageBit::RenderAttachment | TextureUsageBit::CopySrc | TextureUsageBit::CopyDst;
  const std::vector<CompositeAlphaMode> x_alphas = {CompositeAlphaMode::Opaque,
                                                    CompositeAlphaMode::Inherit};
  const std::vector<TextureFormat> both = {TextureFormat::Bgra8UnormSrgb,
                                           TextureFormat::Bgra8Unorm};
  const Case cases[] = {
      {"lavapipe on X", both, all, x_alphas, false, TextureFormat::Bgra8UnormSrgb, {}, true, {}},
      {"plain listed first",
       {TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb},
       all,
       x_alphas,
       false,
       TextureFormat::Bgra8UnormSrgb,
       {},
       true,
       {}},
      {"gamma blending takes the plain twin",
       both,
       all,
       x_alphas,
       true,
       TextureFormat::Bgra8Unorm,
       {},
       true,
       {}},
      {"gamma blending on sRGB only views it plain",
       {TextureFormat::Bgra8UnormSrgb},
       all,
       x_alphas,
       true,
       TextureFormat::Bgra8UnormSrgb,
       {TextureFormat::Bgra8Unorm},
       true,
       {}},
      {"no sRGB keeps the plain format",
       {TextureFormat::Rgba8Unorm},
       all,
       x_alphas,
       true,
       TextureFormat::Rgba8Unorm,
       {},
       true,
       {}},
      {"no copy usages",
       both,
       TextureUsageBit::RenderAttachment,
       x_alphas,
       false,
       TextureFormat::Bgra8UnormSrgb,
       {},
       false,
       {}},
      {"premultiplied before postmultiplied",
       both,
       all,
       {CompositeAlphaMode::Opaque, CompositeAlphaMode::PostMultiplied,
        CompositeAlphaMode::PreMultiplied},
       false,
       TextureFormat::Bgra8UnormSrgb,
       {},
       true,
       CompositeAlphaMode::PreMultiplied},
      {"postmultiplied alone",
       both,
       all,
       {CompositeAlphaMode::Opaque, CompositeAlphaMode::PostMultiplied},
       false,
       TextureFormat::Bgra8UnormSrgb,
       {},
       true,
       CompositeAlphaMode::PostMultiplied},
      {"opaque only",
       both,
       all,
       {CompositeAlphaMode::Opaque},
       false,
       TextureFormat::Bgra8UnormSrgb,
       {},
       true,
       {}},
  };
  for (const Case& c : cases) {
    gpu::SurfaceConfiguration plain;
    // The first offered format is only the starting point: with Bgra8Unorm listed first, the
    // choice still has to move to Bgra8UnormSrgb.
    plain.format = c.formats.front();
    plain.width = 1200;
    plain.height = 800;
    // Differs from the expected 1 on purpose, so the check below shows that the choice sets the
    // latency itself, while width and height have to come through unchanged.
    plain.desired_maximum_frame_latency = 3;
    const gpu::SurfaceCapabilities offered{c.formats, c.usages, c.alphas, {}};
    const ChosenSurfaceConfiguration chosen =
        choose_surface_configuration(plain, offered, c.srgb_blend);
    const gpu::SurfaceConfiguration& got = chosen.configuration;
    EXPECT_EQ(got.format, c.format) << c.what;
    EXPECT_EQ(got.view_formats, c.view_formats) << c.what;
    EXPECT_TRUE(got.usage.has(TextureUsageBit::RenderAttachment)) << c.what;
    EXPECT_EQ(got.usage.has(TextureUsageBit::CopySrc), c.copies) << c.what;
    EXPECT_EQ(got.usage.has(TextureUsageBit::CopyDst), c.copies) << c.what;
    EXPECT_EQ(chosen.transparent_alpha_mode, c.transparent) << c.what;
    EXPECT_EQ(got.present_mode, gpu::PresentMode::Fifo) << c.what;
    EXPECT_EQ(got.desired_maximum_frame_latency, 1u) << c.what;
    EXPECT_EQ(got.alpha_mode, CompositeAlphaMode::Opaque) << "the surface's own: " << c.what;
    EXPECT_EQ(got.width, 1200u) << c.what;
    EXPECT_EQ(got.height, 800u) << c.what;
  }
}

// A surface whose capabilities cannot be read still gets the plain
// configuration, without copies or a see-through mode.
TEST(SurfaceConfigurationChoice, UnreadableCapabilitiesLeaveThePlainConfiguration) {
  gpu::SurfaceConfiguration plain;
  plain.format = TextureFormat::Bgra8Unorm;
  // Empty capabilities list no format at all, so the format already in the plain configuration has
  // to survive.
  const ChosenSurfaceConfiguration chosen =
      choose_surface_configuration(plain, gpu::SurfaceCapabilities{}, false);
  EXPECT_EQ(chosen.configuration.format, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(chosen.configuration.usage, gpu::TextureUsage(TextureUsageBit::RenderAttachment));
  EXPECT_FALSE(chosen.transparent_alpha_mode);
}

}  // namespace
}  // namespace tarn
