#include "tarn/testing/render_scene.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "morvex_paths.h"
#include "tarn-core/first_frame_signal.h"
#include "tarn-core/image.h"
#include "tarn-core/image_atlas.h"
#include "tarn-staging/device_poll.h"
#include "tarn-staging/readback.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn/render/cpu_boot/image_pages.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/render/renderer.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/frame/caption_sync.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"
#include "testing/png_compare.h"
#include "testing/shared_gpu.h"

namespace tarn::testing {
namespace {

// The frame buffer's premultiplied BGRA8 as straight RGBA.
RgbaImage straight_rgba(const std::vector<std::uint8_t>& bgra, std::uint32_t width,
                        std::uint32_t height) {
  RgbaImage image{.width = width, .height = height, .premultiplied = false, .pixels = {}};
  image.pixels.resize(bgra.size());
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    const std::uint32_t a = bgra[i + 3];
    auto unmultiply = [a](std::uint8_t c) {
      return a == 0 ? std::uint8_t{0}
                    : static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2) / a));
    };
    image.pixels[i] = unmultiply(bgra[i + 2]);
    image.pixels[i + 1] = unmultiply(bgra[i + 1]);
    image.pixels[i + 2] = unmultiply(bgra[i]);
    image.pixels[i + 3] = static_cast<std::uint8_t>(a);
  }
  return image;
}

// A fresh runtime has built nothing: the first frame step commits, lays
// out and paints.
void run_one_frame(Runtime& runtime, AppHooks& hooks) {
  runtime.commit.dirty = 1;
  runtime.frame_step(hooks, 0.0, 0.0, 0.0);
}

// An element's own picture and the pictures inside its text's lines.
std::vector<LiveImage> shown_pictures(const Runtime& runtime) {
  std::vector<LiveImage> out;
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (node.visual && (*node.visual)->image) out.push_back(*(*node.visual)->image);
    if (!node.text || !(*node.text)->extras) continue;
    for (const InlineSpan& span : (*(*node.text)->extras)->inline_spans)
      if (span.payload && span.payload->image) out.push_back(span.payload->image->picture);
  }
  return out;
}

bool any_pending(const std::vector<LiveImage>& pictures) {
  return std::ranges::any_of(pictures, [](const LiveImage& picture) {
    return picture.pixel_size() == std::pair<uint32_t, uint32_t>{0, 0};
  });
}

// Pictures decode on workers and wake the window when they are published.
// A tree that shows pictures gets frames until they all have pixels (for at
// most 5 s: a picture whose decode failed stays empty), then one frame that
// paints them all, since the last may have arrived after the paint.
void run_until_pictures_arrive(Runtime& runtime, AppHooks& hooks) {
  struct Wakes {
    std::mutex lock;
    std::condition_variable changed;
    bool woken = false;
  };
  const auto wakes = std::make_shared<Wakes>();
  runtime.wake.slot.waiting = true;
  runtime.attach_window_handle([wakes] {
    std::lock_guard guard(wakes->lock);
    wakes->woken = true;
    wakes->changed.notify_all();
  });
  run_one_frame(runtime, hooks);
  const std::vector<LiveImage> pictures = shown_pictures(runtime);
  if (pictures.empty()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (any_pending(pictures)) {
    (void)runtime.wake.slot.take_pending();
    // A picture published before the window registered on it sent no wake.
    std::unique_lock guard(wakes->lock);
    if (!wakes->changed.wait_until(guard, deadline,
                                   [&] { return wakes->woken || !any_pending(pictures); }))
      break;
    wakes->woken = false;
  }
  run_one_frame(runtime, hooks);
}

// What a present does once the frame is shown.
// What the pointer's routing gives an element it rests on.
void hover(Runtime& runtime, const std::vector<std::string>& keys) {
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (!node.key || std::ranges::find(keys, *node.key) == keys.end()) continue;
    runtime.motion.scene.set_scalar(node.node_id, prop_of(MotionChannel::Hover),
                                    ValueKind::Presence, 1.0f);
  }
}

// The path of the first hovered element, as the pointer's routing keeps it.
std::optional<std::string> hovered_caption_path(const Runtime& runtime,
                                                const std::vector<std::string>& keys) {
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (node.key && std::ranges::find(keys, *node.key) != keys.end()) return std::string(node.path);
  }
  return std::nullopt;
}

// One renderer for the whole test process: lavapipe takes a while to make
// an uber pipeline and keeps no pipeline cache. It remembers which run it
// drew last, since another run's atlases are new to it.
struct SceneRenderer {
  std::unique_ptr<Renderer> renderer;
  std::uint64_t last_run = 0;
};

SceneRenderer& scene_renderer(const ::testing::SharedGpu& gpu) {
  static SceneRenderer made{std::make_unique<Renderer>(gpu.device, gpu::TextureFormat::Bgra8Unorm),
                            0};
  return made;
}

std::uint64_t next_run_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

// The frame's target read back through a buffer mapped once the frame's
// work is done: premultiplied BGRA rows.
std::optional<std::vector<std::uint8_t>> draw_and_read_back(Renderer& renderer,
                                                            const ::testing::SharedGpu& gpu,
                                                            RendererFrame frame) {
  const std::uint32_t width = frame.target.width;
  const std::uint32_t height = frame.target.height;
  const std::uint32_t pitch = (width * 4 + 255) / 256 * 256;
  gpu::Buffer readback = gpu.device.create_buffer(
      {"scene readback", std::uint64_t{pitch} * height,
       gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, false});
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  frame.encoder = &encoder;
  (void)Renderer::draw(&renderer, frame);
  encoder.copy_texture_to_buffer({frame.target.texture, 0, 0}, {readback, 0, pitch},
                                 {width, height});
  encoder.map_buffer_on_submit(readback, gpu::MapMode::Read, [](gpu::MapStatus) {});
  renderer.finish_frame(gpu.queue, encoder);
  const GpuPollOutcome polled = poll_gpu_device(gpu.device, gpu::PollMode::Wait);
  if (!std::holds_alternative<GpuPollDone>(polled)) return std::nullopt;
  return read_back_rows({readback, width, height, 4, pitch});
}

void after_present() {
  text_incomplete().store(false);
  signal_first_frame_shown();
}

std::filesystem::path reference_of(std::string_view name, const std::source_location& caller) {
  std::filesystem::path file = caller.file_name();
  if (file.is_relative()) file = std::filesystem::path(MORVEX_BINARY_DIR) / file;
  return (file.parent_path() / "references" / (std::string(name) + ".png")).lexically_normal();
}

}  // namespace

struct SceneRun::Parts {
  AppHooks& hooks;
  SceneSize size;
  std::uint64_t serial = next_run_serial();
  // The atlas outlives the runtime that borrows it.
  ImageAtlas images;
  Runtime runtime;

  Parts(AppHooks& h, const SceneSize& s)
      : hooks(h),
        size(s),
        runtime(s.width, s.height, s.scale, static_cast<std::uint8_t>(s.theme),
                TextContext::create({}, "Inter", "Inter")) {}
};

SceneRun::SceneRun(AppHooks& hooks, const SceneSize& size) {
  ::testing::use_private_font_folder();
  parts_ = std::make_unique<Parts>(hooks, size);
  Runtime& runtime = parts_->runtime;
  runtime.texts.text->atlas.gpu_fill_state = GpuFillState::CpuFills;
  runtime.paint.images = &parts_->images;
  // The CPU renderer blends into plain BGRA8 bytes, which a screen shows as
  // sRGB: colours are encoded before they are blended, as a window's are.
  runtime.paint.srgb_colors = SrgbColors::On;
  runtime.motion.reduced_motion = size.reduced_motion ? 1 : 0;
  (void)sync_caption_metrics(runtime, size.caption_height,
                             NativeCaption{.maximised = size.maximised});
  run_until_pictures_arrive(runtime, hooks);
  // The pointer on a caption button shows in the caption's state, as the
  // window's host mirrors it.
  if (size.caption_height && !size.hovered.empty()) {
    runtime.pointer.state.hovered_path = hovered_caption_path(runtime, size.hovered);
    (void)sync_caption_metrics(runtime, size.caption_height,
                               NativeCaption{.maximised = size.maximised});
  }
  if (!size.hovered.empty()) {
    hover(runtime, size.hovered);
    runtime.commit.dirty = 1;
    run_one_frame(runtime, hooks);
  }
  if (size.clock > 0.0) {
    runtime.commit.dirty = 1;
    frame(size.clock - runtime.motion.clock);
  }
}

SceneRun::~SceneRun() = default;

bool SceneRun::frame(double dt) {
  return parts_->runtime.frame_step(parts_->hooks, dt, dt, 0.0);
}

int SceneRun::settle(int limit) {
  int frames = 0;
  while (frames < limit && frame())
    ++frames;
  return frames;
}

Runtime& SceneRun::runtime() {
  return parts_->runtime;
}

RgbaImage SceneRun::picture() {
  Runtime& runtime = parts_->runtime;
  const SceneSize& size = parts_->size;
  const auto width = static_cast<std::uint32_t>(size.width * size.scale + 0.5f);
  const auto height = static_cast<std::uint32_t>(size.height * size.scale + 0.5f);
  const Color clear = runtime.window_clear_color();
  std::vector<ImageRowSpan> rows = take_image_pages(parts_->images);
  CpuPaintInput input =
      build_paint_input(runtime.paint.display_list.instances, rows, runtime.texts.text->atlas,
                        width, height, Vec4{clear.r, clear.g, clear.b, clear.a});
  input.modes.per_channel_text = size.per_channel_text;
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0);
  CpuBootRenderer renderer(1);
  const FrameTarget target{pixels.data(), pixels.size(), std::uint64_t{width} * 4, width, height};
  EXPECT_TRUE(paint_cpu_frame(renderer, input, target)) << "the frame needs the GPU";
  after_present();
  return straight_rgba(pixels, width, height);
}

RgbaImage SceneRun::gpu_picture() {
  const ::testing::SharedGpu* gpu = ::testing::shared_gpu();
  if (gpu == nullptr) {
    ADD_FAILURE() << "no lavapipe device";
    return {};
  }
  SceneRenderer& scene = scene_renderer(*gpu);
  Runtime& runtime = parts_->runtime;
  GlyphAtlas& glyphs = runtime.texts.text->atlas;
  // Another run's atlases are new to the renderer, as a window's are after
  // its GPU side was made again.
  if (scene.last_run != parts_->serial) {
    glyphs.reset_gpu_state();
    scene.last_run = parts_->serial;
  }
  // The CPU picture took the image pages' marks; the GPU gets every row.
  for (image::AtlasPage& page : parts_->images.pages)
    if (!page.pixels.empty()) page.dirty = std::pair<std::uint32_t, std::uint32_t>{0, page.height};
  const SceneSize& size = parts_->size;
  const auto width = static_cast<std::uint32_t>(size.width * size.scale + 0.5f);
  const auto height = static_cast<std::uint32_t>(size.height * size.scale + 0.5f);
  gpu::Texture target = gpu->device.create_texture(
      {"window", width, height, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  scene.renderer->upload_image_atlas(gpu->device, gpu->queue, parts_->images.pages);
  const Color clear = runtime.window_clear_color();
  RendererFrame frame;
  frame.device = gpu->device;
  frame.queue = gpu->queue;
  frame.target = {target.create_view(), target, width, height};
  frame.surface_format = gpu::TextureFormat::Bgra8Unorm;
  frame.clear_colour = {clear.r, clear.g, clear.b, clear.a};
  frame.instances = runtime.paint.display_list.instances;
  frame.surfaces = runtime.paint.display_list.surfaces;
  frame.atlas = &glyphs;
  frame.layer_registry = &runtime.paint.pass.layer_registry;
  std::optional<std::vector<std::uint8_t>> pixels =
      draw_and_read_back(*scene.renderer, *gpu, frame);
  if (!pixels) {
    ADD_FAILURE() << "the GPU frame was not read back";
    return {};
  }
  after_present();
  return straight_rgba(*pixels, width, height);
}

RgbaImage render_scene(AppHooks& hooks, const SceneSize& size) {
  SceneRun run(hooks, size);
  return run.picture();
}

RgbaImage render_scene(const El& tree, const SceneSize& size) {
  StatesView none;
  ScriptedHooks hooks(none);
  hooks.on_view = [&tree] { return tree; };
  return render_scene(hooks, size);
}

RgbaImage render_scene_gpu(AppHooks& hooks, const SceneSize& size) {
  SceneRun run(hooks, size);
  return run.gpu_picture();
}

RgbaImage render_scene_gpu(const El& tree, const SceneSize& size) {
  StatesView none;
  ScriptedHooks hooks(none);
  hooks.on_view = [&tree] { return tree; };
  return render_scene_gpu(hooks, size);
}

GpuLayerUse last_gpu_layer_use() {
  const ::testing::SharedGpu* gpu = ::testing::shared_gpu();
  if (gpu == nullptr) return {};
  const LayerTargetStats stats = scene_renderer(*gpu).renderer->layer_target_stats();
  return {stats.passes, stats.videos};
}

void expect_matches_reference(const RgbaImage& image, std::string_view name, std::uint8_t tolerance,
                              std::uint64_t allowed, std::source_location caller) {
  EXPECT_TRUE(::testing::matches_png_reference(image, reference_of(name, caller),
                                               ::testing::PngTolerance{tolerance, allowed}));
}

}  // namespace tarn::testing
