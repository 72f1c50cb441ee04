#pragma once

// The renderer's companion for video: the pipelines that draw decoded
// pictures, the planes uploaded from them, one entry per video the frame
// places, and the reports that keep a drawn picture's planes alive until
// the GPU has finished with them. Main thread only, except where a
// record says otherwise.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"
#include "tarn-core/instance.h"
#include "tarn-core/native_surface.h"
#include "tarn-staging/upload_belt.h"

namespace tarn {

// The video shader's uniform block, byte for byte.
struct VideoUniforms {
  std::array<float, 4> viewport{};
  std::array<float, 4> node{};
  std::array<float, 4> image{};
  std::array<float, 4> radii{};
  std::array<float, 4> clip{};
  std::array<std::uint32_t, 4> fade{};
  std::array<float, 4> color{};
  std::array<float, 4> sampling{};
  std::array<float, 4> orient{};
};
static_assert(sizeof(VideoUniforms) == 144);
static_assert(offsetof(VideoUniforms, node) == 16);
static_assert(offsetof(VideoUniforms, image) == 32);
static_assert(offsetof(VideoUniforms, radii) == 48);
static_assert(offsetof(VideoUniforms, clip) == 64);
static_assert(offsetof(VideoUniforms, fade) == 80);
static_assert(offsetof(VideoUniforms, color) == 96);
static_assert(offsetof(VideoUniforms, sampling) == 112);
static_assert(offsetof(VideoUniforms, orient) == 128);

// Where a picture lands in its node.
struct VideoPlacement {
  // x, y, width, height of the placed picture.
  std::array<float, 4> image{};
  float scale = 1.0f;
  bool texel_for_pixel = false;
};

// Fit, alignment, quarter turns and pixel snapping of a `width` × `height`
// picture (before its turn) in the placement's rect.
VideoPlacement place_video(const SurfacePlacement& node, std::uint32_t width, std::uint32_t height,
                           const PictureOrientation& orientation, bool natural_size);
VideoUniforms video_uniforms(const SurfacePlacement& node, const SurfaceFrame& frame,
                             const VideoPlacement& placed, std::uint32_t target_width,
                             std::uint32_t target_height, bool target_not_srgb);

struct VideoPlane {
  gpu::Texture texture;
  gpu::TextureView view;
};
// Plane 1 is plane 0 again for a BGRA picture.
struct VideoPlanes {
  VideoPlane plane0;
  VideoPlane plane1;
};

// The planes one picture was uploaded into, with the picture they hold.
struct PreparedFrame {
  std::shared_ptr<const VideoPlanes> planes;
  std::shared_ptr<const SurfaceFrame> source;
};

struct BindGroupCacheItem {
  std::shared_ptr<const VideoPlanes> planes;
  gpu::BindGroup group;
};

struct SurfaceEntry {
  // Oldest first, at most kVideoBindGroupCache.
  std::vector<BindGroupCacheItem> cache;
  std::shared_ptr<NativeSurface> surface;
  gpu::BindGroup group;
  gpu::Buffer uniforms;
  std::shared_ptr<const PreparedFrame> prepared;
  // Display-list records drawn before this video.
  std::uint32_t position = 0;
  bool drawn = false;
  bool drawn_in_layer = false;
};

inline constexpr std::size_t kVideoBindGroupCache = 8;
// The decoder queues at most three pictures; each surface keeps as many
// plane pairs and reuses one once the GPU is done with it.
inline constexpr std::size_t kVideoPlaneRing = 3;

// A plane pair is free again once no prepared frame made on it is held
// (bind-group caches hold planes, not frames).
struct RingSlot {
  std::shared_ptr<const VideoPlanes> planes;
  std::weak_ptr<const PreparedFrame> user;
};
// One surface's plane pairs, all of one size and layout.
struct PlaneRing {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PictureLayout layout = PictureLayout::Nv12;
  std::vector<RingSlot> slots;
};

// Kept until the GPU has finished the frame that drew the entry.
struct CompletionReport {
  std::shared_ptr<NativeSurface> surface;
  std::shared_ptr<const PreparedFrame> prepared;
};

// The completion thread's wake-up: at most one waits.
struct CompletionSignal {
  std::mutex mutex;
  std::condition_variable ready;
  bool pending = false;
  bool closed = false;
};

// GPU objects made for video, for the steady-playback check.
struct VideoObjectCounts {
  std::uint64_t textures = 0;
  std::uint64_t bind_groups = 0;
  std::uint64_t buffers = 0;
  std::uint64_t callbacks = 0;
  std::uint64_t wakes = 0;
};

class SurfaceRenderer {
 public:
  // The layout and the primary format's picture pipeline, on this thread.
  static std::unique_ptr<SurfaceRenderer> make(const gpu::Device& device,
                                               gpu::TextureFormat format);
  // Starts the completion thread.
  static std::unique_ptr<SurfaceRenderer> build(const gpu::Device& device,
                                                gpu::TextureFormat format,
                                                gpu::BindGroupLayout layout,
                                                gpu::RenderPipeline picture);
  SurfaceRenderer(const SurfaceRenderer&) = delete;
  SurfaceRenderer& operator=(const SurfaceRenderer&) = delete;
  ~SurfaceRenderer();

  void add_format(gpu::TextureFormat format);
  // The Rgba16Float additive pipeline, once the renderer draws dissolve layers.
  void ensure_dissolve();
  // One entry per drawable node; failures go on the node's surface.
  void prepare(const gpu::Queue& queue, std::span<const SurfacePlacement> nodes,
               std::uint32_t target_width, std::uint32_t target_height);
  // Places entry `index` in a layer's own target: `viewport` is the
  // target's width and height and its top-left in display-list space.
  void place_in_target(const gpu::Queue& queue, std::size_t index,
                       const std::array<float, 4>& viewport);
  void draw_with_format(gpu::RenderPass& pass, std::size_t index, gpu::TextureFormat format,
                        bool dissolve);
  // Reports for the drawn entries, the submit, and one wake-up.
  void finish_frame(const gpu::Queue& queue, gpu::CommandEncoder& encoder);

  std::vector<SurfaceEntry> entries;
  std::unordered_map<const NativeSurface*, std::shared_ptr<const PreparedFrame>> surface_map;
  std::unordered_map<const NativeSurface*, PlaneRing> rings;
  std::optional<UploadBelt> belt;
  bool target_not_srgb = false;
  std::uint32_t max_texture_side = 0;
  VideoObjectCounts made;

 private:
  SurfaceRenderer() = default;
  // The picture uploaded into a free pair of the surface's ring, or why not.
  base::Result<std::shared_ptr<const PreparedFrame>> prepare_picture(
      const gpu::Queue& queue, const NativeSurface* key, std::shared_ptr<const SurfaceFrame> frame);
  RingSlot& ring_slot(const NativeSurface* key, const VideoPicture& picture);
  VideoPlanes make_plane_pair(const VideoPicture& picture);
  void upload(const gpu::Queue& queue, const VideoPlane& plane,
              std::span<const std::uint8_t> bytes);
  gpu::BindGroup bind_group(const gpu::Buffer& uniforms, const VideoPlanes& planes);
  void update_entry(const gpu::Queue& queue, SurfaceEntry& entry,
                    std::shared_ptr<const PreparedFrame> prepared, const VideoUniforms& uniforms);
  SurfaceEntry new_entry(std::shared_ptr<const PreparedFrame> prepared,
                         const VideoUniforms& uniforms);

  gpu::Device device_;
  gpu::TextureFormat primary_ = gpu::TextureFormat::Bgra8Unorm;
  gpu::BindGroupLayout layout_;
  gpu::RenderPipeline picture_;
  gpu::Sampler sampler_;
  std::vector<std::pair<gpu::TextureFormat, gpu::RenderPipeline>> formats_;
  std::optional<std::pair<gpu::TextureFormat, gpu::RenderPipeline>> dissolve_;
  std::shared_ptr<CompletionSignal> completion_;
  std::thread completion_thread_;
};

// The picture pipeline on its way from "tarn-video-pipeline".
struct PendingSurfaceRenderer {
  std::optional<base::Receiver<gpu::RenderPipeline>> picture;
  gpu::BindGroupLayout layout;
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;

  // The surface renderer once its pipeline has come; never waits.
  std::unique_ptr<SurfaceRenderer> poll(const gpu::Device& device);
};

gpu::BindGroupLayout create_video_layout(const gpu::Device& device);
enum class VideoBlend : std::uint8_t { Picture, Dissolve };
gpu::RenderPipeline create_video_pipeline(const gpu::Device& device,
                                          const gpu::BindGroupLayout& layout,
                                          gpu::TextureFormat format, VideoBlend blend);
// Compiles the picture pipeline on a thread, then calls `wake` once.
PendingSurfaceRenderer spawn_video_pipeline_thread(const gpu::Device& device,
                                                   gpu::TextureFormat format,
                                                   std::function<void()> wake);
// The submitted-work-done callback: the reports go once the GPU is done.
void push_completion_reports(const gpu::Queue& queue, std::vector<CompletionReport> reports);
void deliver_cpu_completion(std::vector<CompletionReport>& reports);

}  // namespace tarn
