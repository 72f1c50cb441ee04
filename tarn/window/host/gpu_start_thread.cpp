/*
 * Makes a window's GPU objects on a separate thread and draws one offscreen frame with them before
 * handing them over. The spawning call moves the request into the thread, which builds and warms
 * the window, stores it or the error in the shared packet under the packet's lock, and then posts
 * if a callback was given. The thread's id also goes into the packet, so its priority can be
 * raised from outside while it works.
 */
#include "tarn/window/host/gpu_start_thread.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <system_error>
#include <utility>

#include "base/thread_name.h"
#include "base/thread_priority.h"
#include "tarn-core/trace.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn/window/host/gpu_window.h"

namespace tarn {

namespace {

// The warm frame has no glyph masks of its own and draws no pictures: what
// it must build is the pipeline, not the picture.
std::vector<Instance> warm_records(std::vector<Instance> instances) {
  std::erase_if(instances, [](const Instance& instance) {
    // A record with no kind equals none of these and stays in.
    const std::optional<InstanceKind> kind = kind_of(instance);
    return kind == InstanceKind::Glyph || kind == InstanceKind::Image ||
           kind == InstanceKind::Effect || kind == InstanceKind::BackdropBlur;
  });
  return instances;
}

void draw_warm_frame(GpuWindow& window, std::span<const Instance> instances) {
  GpuContext& context = *window.context;
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  // Pipelines are tied to their target's format, so the texture takes the window's own view
  // format.
  const gpu::TextureFormat format = window_view_format(window);
  gpu::Texture texture = context.device.create_texture(
      {"tarn warm frame", std::max(config.width, 1u), std::max(config.height, 1u), format,
       gpu::TextureUsageBit::RenderAttachment});
  GlyphAtlas atlas;
  gpu::CommandEncoder encoder = context.device.create_command_encoder("warm frame");
  RendererFrame frame;
  frame.device = context.device;
  frame.queue = context.queue;
  frame.encoder = &encoder;
  frame.target = {texture.create_view(), texture, texture.width(), texture.height()};
  frame.surface_format = format;
  frame.instances = instances;
  frame.atlas = &atlas;
  (void)Renderer::draw(window.renderer.get(), frame);
  // The wait below lasts at most ten seconds and its result is dropped, so a slow device delays
  // the start without failing it.
  window.renderer->finish_frame(context.queue, encoder);
  (void)context.device.poll(gpu::PollMode::Wait, std::chrono::seconds(10));
}

void run_gpu_start(GpuStartRequest request) {
  base::set_thread_name("tarn-gpu-window");
  request.packet->thread_id = gettid();
  if (request.below_normal) (void)base::lower_thread_priority();
  auto made = warm_gpu_frame(request);
  {
    // State and payload change under one lock, so a reader holding it never sees Ready without the
    // window.
    const std::lock_guard guard(request.packet->lock);
    if (made) {
      request.packet->state = GpuStartPacket::State::Ready;
      request.packet->window = std::move(*made);
    } else {
      request.packet->state = GpuStartPacket::State::Failed;
      request.packet->reason = made.error();
    }
  }
  // Runs after the lock is released, so a reader it wakes need not wait for this thread.
  if (request.post) request.post();
}

}  // namespace

base::Result<std::unique_ptr<GpuWindow>> warm_gpu_frame(const GpuStartRequest& request) {
  // A side of zero becomes one: 0 by 600 is made as 1 by 600.
  const wsys::PhysicalSize size{std::max(request.size.width, 1u),
                                std::max(request.size.height, 1u)};
  SharedDisplayList& display_list = *request.display_list;
  auto made = make_gpu_window(request.native, size, request.srgb_blend, request.video_needs_gpu);
  if (!made) return made;
  GpuWindow& window = **made;
  window.composition = create_composition_tree(request.native);
  std::vector<Instance> instances;
  {
    const std::lock_guard guard(display_list.lock);
    // Takes the records and leaves the list empty; the lock is not held while drawing.
    instances = std::exchange(display_list.instances, {});
  }
  draw_warm_frame(window, warm_records(std::move(instances)));
  trace_mark("gpu.window.warmed");
  return made;
}

base::Result<std::shared_ptr<StartThread>> spawn_gpu_start(GpuStartRequest request) {
  // When the thread cannot start, the caller gets the error here; the packet stays unchanged and
  // nothing is posted.
  try {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread thread([request = std::move(request), ended = std::move(ended)]() mutable {
      run_gpu_start(std::move(request));
      // Once the future is ready, the packet is filled and any post has been made.
      ended.set_value();
    });
    return std::make_shared<StartThread>(std::move(thread), std::move(done));
  } catch (const std::system_error& error) {
    return base::err(error.what());
  }
}

bool raise_gpu_start_thread(const GpuStartPacket& packet) {
  const pid_t tid = packet.thread_id.load();
  // A zero id means the thread has not stored its own yet; the call then changes nothing and
  // returns false.
  return tid != 0 && base::set_thread_priority(tid, base::ThreadPriority::Normal);
}

}  // namespace tarn
