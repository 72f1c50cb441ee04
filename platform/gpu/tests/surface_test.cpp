#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"
#include "testing/shared_gpu.h"
#include "testing/xvfb.h"

namespace {

using gpu::CompositeAlphaMode;
using gpu::TextureFormat;

// A window of the test's own X connection, and lavapipe's surface on it.
struct XSurface {
  std::unique_ptr<testing::Xvfb> server;
  std::uint64_t window = 0;
  gpu::Surface surface;
};

base::Result<XSurface> x_surface(std::uint32_t width, std::uint32_t height) {
  auto server = testing::Xvfb::start();
  if (!server) return base::err(server.error());
  XSurface made{std::move(*server), 0, {}};
  made.window = made.server->map_cover(0, 0, width, height);
  // A server of an earlier test may have had the same name.
  if (!gpu::Instance::prepare_connection(made.server->display()))
    return base::err("cannot open the server's display");
  auto surface = gpu::Instance::process().create_xlib_surface(made.server->display(), made.window);
  if (!surface) return base::err(surface.error());
  made.surface = *surface;
  return made;
}

bool offers(const std::vector<TextureFormat>& formats, TextureFormat format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// What lavapipe offers an Xvfb window: BGRA in both encodings, copies both
// ways, FIFO, and no alpha the server would composite.
TEST(GpuSurface, LavapipePresentsToAnXWindowWithOpaqueOrInheritedAlpha) {
  const gpu::Adapter adapter = ::testing::lavapipe_adapter();
  ASSERT_NE(adapter.state(), nullptr) << "no lavapipe";
  auto made = x_surface(64, 32);
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(made->surface.presents_with(adapter));
  auto offered = made->surface.capabilities(adapter);
  ASSERT_TRUE(offered) << offered.error();
  EXPECT_TRUE(offers(offered->formats, TextureFormat::Bgra8UnormSrgb));
  EXPECT_TRUE(offers(offered->formats, TextureFormat::Bgra8Unorm));
  EXPECT_TRUE(offered->usages.has(gpu::TextureUsageBit::RenderAttachment |
                                  gpu::TextureUsageBit::CopySrc | gpu::TextureUsageBit::CopyDst));
  EXPECT_EQ(offered->alpha_modes, (std::vector<CompositeAlphaMode>{CompositeAlphaMode::Opaque,
                                                                   CompositeAlphaMode::Inherit}));
  EXPECT_NE(std::find(offered->present_modes.begin(), offered->present_modes.end(),
                      gpu::PresentMode::Fifo),
            offered->present_modes.end());

  auto plain = made->surface.default_configuration(adapter, 64, 32);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->format, offered->formats.front());
  EXPECT_EQ(plain->alpha_mode, CompositeAlphaMode::Opaque);
  EXPECT_EQ(plain->width, 64u);
  EXPECT_EQ(plain->height, 32u);
}

TEST(GpuSurface, NoWindowOrNoDisplayMakesNoSurface) {
  const gpu::Instance& instance = gpu::Instance::process();
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  auto no_window = instance.create_xlib_surface((*server)->display(), 0);
  ASSERT_FALSE(no_window);
  EXPECT_EQ(no_window.error(), "no X window to draw into");
  auto no_display = instance.create_xlib_surface(":4095", 1);
  ASSERT_FALSE(no_display);
  EXPECT_EQ(no_display.error(), "cannot open display \":4095\"");
  EXPECT_FALSE(gpu::Surface().presents_with(::testing::lavapipe_adapter()));
}

// A server that ends leaves the layer's connection to it broken: a surface
// asked for later (as a GPU start thread asks) fails with the reason and
// opens no new connection, since Xlib would end the process if that server
// died while it opened one.
TEST(GpuSurface, ASurfaceAfterTheServerWentFailsWithoutANewConnection) {
  auto made = x_surface(16, 16);
  ASSERT_TRUE(made) << made.error();
  const std::string display = made->server->display();
  const std::uint64_t window = made->window;
  made->surface = gpu::Surface();
  made->server->kill_server();
  auto after = gpu::Instance::process().create_xlib_surface(display, window);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "the connection to display \"" + display + "\" was lost");
}

gpu::SurfaceConfiguration configuration_of(std::uint32_t width, std::uint32_t height) {
  gpu::SurfaceConfiguration configuration;
  configuration.usage = gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc;
  configuration.format = TextureFormat::Bgra8Unorm;
  configuration.width = width;
  configuration.height = height;
  return configuration;
}

// Fills the acquired texture with one colour and reads it back before it is
// presented.
std::vector<std::byte> fill_and_read(const ::testing::SharedGpu& gpu, const gpu::Texture& texture,
                                     float r, float g, float b) {
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("fill");
  gpu::RenderPass pass = encoder.begin_render_pass(
      {"fill", {{texture.create_view(), gpu::LoadOp::Clear, {r, g, b, 1}}}});
  pass.end();
  gpu.queue.submit(encoder.finish());
  return ::testing::read_texture(gpu, texture);
}

// The server's picture of the window, as BGRA bytes like the swap chain's.
std::vector<std::byte> grab_bgra(testing::Xvfb& server, std::uint64_t window) {
  auto image = server.grab(window);
  if (!image) return {};
  std::vector<std::byte> bytes(image->pixels.size());
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    bytes[i] = std::byte{image->pixels[i + 2]};
    bytes[i + 1] = std::byte{image->pixels[i + 1]};
    bytes[i + 2] = std::byte{image->pixels[i]};
    bytes[i + 3] = std::byte{image->pixels[i + 3]};
  }
  return bytes;
}

// The server's picture once it shows `want`, or the last one after 2 s:
// lavapipe hands a FIFO present to its own thread, which puts the image on
// the server after the present call returned.
std::vector<std::byte> shown_bgra(testing::Xvfb& server, std::uint64_t window,
                                  const std::vector<std::byte>& want) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::vector<std::byte> shown = grab_bgra(server, window);
  while (shown != want && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    shown = grab_bgra(server, window);
  }
  return shown;
}

// What is presented is what the window shows, byte for byte, frame after
// frame, and again after the swap chain is made anew at another size.
TEST(GpuSwapChain, APresentedTextureIsWhatTheServerShows) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr) << "no lavapipe device";
  auto made = x_surface(48, 24);
  ASSERT_TRUE(made) << made.error();
  gpu->device.push_error_scope(gpu::ErrorFilter::Internal);
  made->surface.configure(gpu->device, configuration_of(48, 24));
  EXPECT_FALSE(gpu->device.pop_error_scope());

  const float colours[][3] = {{1, 0, 0}, {0, 0.5f, 1}, {0.25f, 1, 0}, {1, 1, 1}};
  for (const auto& colour : colours) {
    auto acquired = made->surface.get_current_texture(std::chrono::milliseconds(100));
    ASSERT_EQ(acquired.status, gpu::SurfaceStatus::Success);
    EXPECT_EQ(acquired.texture.width(), 48u);
    const auto drawn = fill_and_read(*gpu, acquired.texture, colour[0], colour[1], colour[2]);
    ASSERT_EQ(made->surface.present(), gpu::SurfaceStatus::Success);
    ASSERT_TRUE(::testing::wait_idle(gpu->device));
    EXPECT_EQ(shown_bgra(*made->server, made->window, drawn), drawn) << colour[0] << colour[1];
  }

  made->surface = gpu::Surface();
  made->server->remove_window(made->window);
  made->window = made->server->map_cover(0, 0, 30, 20);
  auto other = gpu::Instance::process().create_xlib_surface(made->server->display(), made->window);
  ASSERT_TRUE(other) << other.error();
  made->surface = *other;
  made->surface.configure(gpu->device, configuration_of(30, 20));
  auto acquired = made->surface.get_current_texture(std::chrono::milliseconds(100));
  ASSERT_EQ(acquired.status, gpu::SurfaceStatus::Success);
  EXPECT_EQ(acquired.texture.height(), 20u);
  const auto drawn = fill_and_read(*gpu, acquired.texture, 0, 1, 0);
  ASSERT_EQ(made->surface.present(), gpu::SurfaceStatus::Success);
  ASSERT_TRUE(::testing::wait_idle(gpu->device));
  EXPECT_EQ(shown_bgra(*made->server, made->window, drawn), drawn);
}

// lavapipe takes the rectangles a present names as changed; a present with
// them and one without both show the texture.
TEST(GpuSwapChain, APresentNamingWhatChangedShowsTheTexture) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr) << "no lavapipe device";
  auto made = x_surface(40, 20);
  ASSERT_TRUE(made) << made.error();
  made->surface.configure(gpu->device, configuration_of(40, 20));
  EXPECT_TRUE(made->surface.presents_incrementally());
  const gpu::Surface::DirtyRect all_of_it{0, 0, 40, 20};
  const float colours[][3] = {{0, 0, 1}, {1, 0.5f, 0}};
  for (const auto& colour : colours) {
    auto acquired = made->surface.get_current_texture(std::chrono::milliseconds(100));
    ASSERT_EQ(acquired.status, gpu::SurfaceStatus::Success);
    const auto drawn = fill_and_read(*gpu, acquired.texture, colour[0], colour[1], colour[2]);
    const bool named = colour[0] > 0.5f;
    ASSERT_EQ(made->surface.present(named ? std::span(&all_of_it, 1)
                                          : std::span<const gpu::Surface::DirtyRect>()),
              gpu::SurfaceStatus::Success);
    ASSERT_TRUE(::testing::wait_idle(gpu->device));
    EXPECT_EQ(shown_bgra(*made->server, made->window, drawn), drawn) << named;
  }
}

// Reconfiguring the same surface at a new size gives textures of that size;
// a surface never configured gives none.
TEST(GpuSwapChain, ReconfiguringTakesTheNewSize) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr) << "no lavapipe device";
  auto made = x_surface(40, 40);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->surface.get_current_texture(std::chrono::milliseconds(100)).status,
            gpu::SurfaceStatus::Other);
  made->surface.configure(gpu->device, configuration_of(40, 40));
  auto first = made->surface.get_current_texture(std::chrono::milliseconds(100));
  ASSERT_EQ(first.status, gpu::SurfaceStatus::Success);
  fill_and_read(*gpu, first.texture, 1, 0, 0);
  made->surface.configure(gpu->device, configuration_of(40, 40));
  EXPECT_FALSE(first.texture.valid()) << "the old chain's texture is gone";
  auto second = made->surface.get_current_texture(std::chrono::milliseconds(100));
  ASSERT_EQ(second.status, gpu::SurfaceStatus::Success);
  const auto drawn = fill_and_read(*gpu, second.texture, 0, 0, 1);
  ASSERT_EQ(made->surface.present(), gpu::SurfaceStatus::Success);
  ASSERT_TRUE(::testing::wait_idle(gpu->device));
  EXPECT_EQ(shown_bgra(*made->server, made->window, drawn), drawn);
  made->surface.unconfigure();
  EXPECT_EQ(made->surface.present(), gpu::SurfaceStatus::Other);
}

}  // namespace
