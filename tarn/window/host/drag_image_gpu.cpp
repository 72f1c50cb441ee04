/*
 * Draws the window's frame again into a texture of its own, reads back the part under the element
 * and hands it to `export_drag_image`. The steps depend on their order: encode the frame, encode
 * the copy, submit, map, wait, read, unmap. The calling thread blocks during the wait, and every
 * failure yields no picture.
 */
#include "tarn/window/host/drag_image_gpu.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "tarn/render/frame_drift.h"

namespace tarn {
namespace {

// A drag waits for its picture at most this long; without one it starts
// pictureless.
constexpr std::chrono::seconds kReadbackLimit{2};

// Only four-byte colour formats get through, because the conversion to straight RGBA steps four
// bytes per pixel.
std::optional<FrameChannels> frame_channels(gpu::TextureFormat format) {
  switch (format) {
    case gpu::TextureFormat::Rgba8Unorm:
    case gpu::TextureFormat::Rgba8UnormSrgb:
      return FrameChannels::Rgba;
    case gpu::TextureFormat::Bgra8Unorm:
    case gpu::TextureFormat::Bgra8UnormSrgb:
      return FrameChannels::Bgra;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<ExportedDragImage> render_drag_image(GpuWindow& window, const GpuFrameInput& input,
                                                   Rect box, float scale) {
  if (!window.context || !window.renderer || !(scale > 0.0f)) return std::nullopt;
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  const gpu::TextureFormat format = window_view_format(window);
  const std::optional<FrameChannels> channels = frame_channels(format);
  if (!channels) return std::nullopt;
  const std::optional<PixelRect> r = drag_pixel_rect(box, scale, config.width, config.height);
  if (!r) return std::nullopt;
  const std::uint32_t w = r->x1 - r->x0;
  const std::uint32_t h = r->y1 - r->y0;
  GpuContext& context = *window.context;
  // The texture has the full window size although only a part is copied, since the whole frame is
  // encoded into it. CopySrc is what lets the copy below read it.
  const gpu::Texture texture = context.device.create_texture(
      {"drag image", config.width, config.height, format,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  // The same pitch sizes the buffer, lays out the copy and steps through the rows in the export,
  // so padding after w * 4 bytes does no harm.
  const std::uint32_t pitch = readback_bytes_per_row(w);
  const gpu::Buffer buffer = context.device.create_buffer(
      {"drag image readback", std::uint64_t{pitch} * h,
       gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, false});
  gpu::CommandEncoder encoder = context.device.create_command_encoder("drag image");
  encode_window_frame(window, input, texture, encoder);
  encoder.copy_texture_to_buffer({texture, r->x0, r->y0}, {buffer, 0, pitch}, {w, h});
  window.renderer->finish_frame(context.queue, encoder);
  // The flag is shared with the callback, which may still run after a timed-out wait has ended
  // this function; a local variable would be gone by then.
  auto mapped = std::make_shared<std::atomic<bool>>(false);
  buffer.map_async(gpu::MapMode::Read, [mapped](gpu::MapStatus status) {
    mapped->store(status == gpu::MapStatus::Success);
  });
  (void)context.device.poll(gpu::PollMode::Wait, kReadbackLimit);
  // The poll's own result is ignored: the flag alone tells a finished mapping from a failed or
  // late one, and the range may be read only after success.
  if (!mapped->load()) return std::nullopt;
  const std::span<const std::byte> bytes = buffer.mapped_range();
  const std::span<const std::uint8_t> rows(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  // The copy holds only the rectangle: it is read as a frame of its size.
  const Rect whole{0.0f, 0.0f, static_cast<float>(w) / scale, static_cast<float>(h) / scale};
  const FrameFormat frame_format{
      *channels, gpu::is_srgb(config.format) ? FrameTransfer::Srgb : FrameTransfer::Plain,
      config.alpha_mode == gpu::CompositeAlphaMode::Opaque ? FrameAlpha::Opaque
                                                           : FrameAlpha::Premultiplied};
  // Dividing by the scale and multiplying again may land just beside w, but rounding up and the
  // limit w bring the full rectangle back.
  std::optional<ExportedDragImage> image =
      export_drag_image(rows, pitch, w, h, whole, scale, frame_format);
  // The PNG is already a separate vector here; `rows` points into the mapping and must not be read
  // after this.
  buffer.unmap();
  if (!image) return std::nullopt;
  // The export saw a frame starting at 0, 0, so the rectangle's place in the window is put back:
  // pixel 15 at scale 1.5 is point 10.
  image->origin = {static_cast<float>(r->x0) / scale, static_cast<float>(r->y0) / scale};
  return image;
}

}  // namespace tarn
