#pragma once

// The GPU side of one window's drawing: every GPU object its frames are
// drawn with, and the CPU copies that let a frame upload and draw only
// what changed. Main thread only.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"
#include "tarn-core/instance.h"
#include "tarn-core/layer_cache_registry.h"
#include "tarn-staging/upload_belt.h"
#include "tarn/render/backdrop_blur.h"
#include "tarn/render/effect_slot.h"
#include "tarn/render/frame_tables.h"
#include "tarn/render/growable_buffer.h"
#include "tarn/render/layer_plan.h"
#include "tarn/render/layer_targets.h"
#include "tarn/render/layers.h"
#include "tarn/render/render_loops.h"
#include "tarn/render/subpixel.h"
#include "tarn/render/surface_renderer.h"
#include "tarn/render/zephrel.h"

namespace tarn {

class GlyphAtlas;
enum class GpuFillState : std::uint8_t;
struct FramePass;
struct PageFills;
namespace image {
struct AtlasPage;
}

// A texture a frame draws into, with its view and size.
struct GpuTarget {
  gpu::TextureView view;
  gpu::Texture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class LayerPipelineKind : std::uint8_t { Content = 0, PlusLighter = 1, Blur = 2 };
enum class LayerSlotState : std::uint8_t { Idle, Ready, Failed };

// The pipelines that draw kinds 0, 1 and 2 alone, by kind; an empty list
// when the format has none. An invalid entry leaves its kind to the
// general pipeline.
using PinnedList = std::vector<gpu::RenderPipeline>;

// Which records changed since the display list the hint names: left by the
// window composition step, taken by the next preparation.
struct ChangeHint {
  std::uint64_t identity = 0;
  std::optional<std::vector<std::uint32_t>> changed;
};

// The last values written to Globals.flags; unset until the first write.
struct FlagsCache {
  bool set = false;
  bool srgb_blend = false;
  bool byte_exact = false;
  std::uint64_t stop_curve = 0;
};

struct UploadState {
  bool key_valid = false;
  std::uint64_t key = 0;
  std::vector<Instance> shadow;
  std::optional<ChangeHint> hint;
  std::optional<UploadBelt> belt;
  std::uint64_t lost_seen = 0;
  std::uint64_t viewport_cache = ~std::uint64_t{0};
  FlagsCache flags;
  bool hinted_upload = false;
  std::uint32_t instance_count = 0;
  std::array<float, 2> stop_curve{};
  bool subpixel_this_frame = false;
  bool srgb_blend = false;
  bool backdrop_present = false;
};

struct PipelineSet {
  gpu::Buffer uniforms;
  // Where the window's projection lies in `uniforms`: max(alignment, 32).
  std::uint64_t projection_offset = 32;
  gpu::BindGroupLayout group_layout;
  gpu::PipelineLayout layout;
  gpu::ShaderModule vertex;
  gpu::ShaderModule fragment;
  gpu::RenderPipeline uber;
  gpu::BindGroup main_group;
  // Additive Rgba16Float: what a plus-lighter layer's own content and the
  // composites inside it draw with.
  gpu::RenderPipeline dissolve;
  std::optional<GaussianSet> gaussian;
  ZephrelState zephrel;
  std::array<LayerSlotState, 3> layer_slots{};
  // Uber pipelines of formats other than the current one, and the layer
  // composite pipelines by format.
  std::vector<std::pair<gpu::TextureFormat, gpu::RenderPipeline>> formats;
  std::vector<std::pair<gpu::TextureFormat, gpu::RenderPipeline>> composites;
  std::shared_ptr<const std::function<void()>> waker;
};

struct PinnedState {
  // None until asked for the current format.
  std::optional<PinnedList> list;
  std::optional<base::Receiver<PinnedList>> receiver;
  gpu::TextureFormat requested = gpu::TextureFormat::Bgra8Unorm;
  std::vector<std::pair<gpu::TextureFormat, PinnedList>> parked;
  // A batch's runs of one kind class, kept from batch to batch for room.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
};

struct GlyphPageTexture {
  gpu::Texture texture;
  gpu::BindGroup group;
};

struct ImageSlot {
  gpu::Texture texture;
  gpu::BindGroup group;
};

struct AtlasTextures {
  gpu::Texture first_page;
  std::vector<GlyphPageTexture> further;
  std::uint64_t page_generation = 0;
  gpu::Texture image_placeholder;
  std::vector<ImageSlot> images;
  std::uint64_t image_generation = 0;
  std::uint64_t image_lost_seen = 0;
  bool placeholder_written = false;
};

// Glyph fills waiting for their passes: instance ranges of the atlas-fill
// buffer per page, with the handles to submit them on their own.
struct AtlasFill {
  std::uint64_t page = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};
struct PendingFills {
  std::vector<AtlasFill> fills;
  gpu::Device device;
  gpu::Queue queue;
};

struct LayerState {
  std::vector<render::LayerScope> scopes;
  std::vector<std::uint32_t> scope_stack;
  // The plan's assignments are the frame's: one per scope.
  render::LayerPlan plan;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t last_count = 0;
  // GPU objects made for layers, the serials of targets among them.
  std::uint64_t objects = 0;
  // The last-used clock of every target.
  std::uint64_t frame = 0;
  std::uint64_t budget = render::kKeptCacheBudget;
  // Advances whenever the groups that bind the first glyph page change.
  std::uint64_t group_generation = 1;
  std::vector<std::optional<LayerTarget>> slots;
  std::vector<LayerTarget> kept;
  std::vector<LayerTarget> spare;
  // What the plan reads of the targets, refilled each frame.
  std::vector<std::optional<render::TargetInfo>> slot_info;
  std::vector<render::TargetInfo> kept_info;
  std::vector<render::TargetInfo> spare_info;
  // Slot 0's pipelines are ready this frame.
  bool targets_allowed = false;
};

struct LayerTargetStats {
  std::uint64_t targets = 0;
  std::uint64_t bytes = 0;
  std::uint64_t passes = 0;
  std::uint64_t objects = 0;
  // The last frame's videos drawn inside a layer's own target.
  std::uint64_t videos = 0;
};

// What the application's GPU painter is handed in the renderer's place.
class Renderer;
struct GpuPaintRecord {
  gpu::Device device;
  gpu::Queue queue;
  gpu::CommandEncoder* encoder = nullptr;
  gpu::TextureView target;
  Renderer* renderer = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<std::byte, 16> host_record{};
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;
};
using GpuPainter = std::function<std::uint32_t(const GpuPaintRecord&)>;

// One frame as the window host hands it over: its window's GPU side, the
// encoder and target, and what the runtime's frame left.
struct ScissorRect;

struct RendererFrame {
  // False once the host released the window's surface.
  bool has_surface = true;
  gpu::Device device;
  gpu::Queue queue;
  gpu::CommandEncoder* encoder = nullptr;
  GpuTarget target;
  gpu::TextureFormat surface_format = gpu::TextureFormat::Bgra8Unorm;
  const GpuPainter* painter = nullptr;
  std::array<float, 4> clear_colour{0, 0, 0, 1};
  std::array<float, 2> stop_curve{};
  std::span<const Instance> instances;
  // The videos placed between the records.
  std::span<const SurfacePlacement> surfaces;
  GlyphAtlas* atlas = nullptr;
  // Paint's set of kept cache layers, which the frame fills; none when the
  // caller keeps none.
  LayerCacheRegistry* layer_registry = nullptr;
  std::array<std::byte, 16> host_record{};
};

// The outline mode a renderer last wrote into its atlas.
std::atomic<GpuFillState>& gpu_outline_mode();

class Renderer {
 public:
  // Makes the pipeline set for the device and the window's format.
  Renderer(const gpu::Device& device, gpu::TextureFormat format);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The frame entry: the painter's answer, else 0.
  static std::uint32_t draw(Renderer* renderer, const RendererFrame& frame);

  void prepare_frame(const gpu::Device& device, const gpu::Queue& queue, GlyphAtlas& atlas,
                     std::span<const Instance> instances, std::uint32_t width, std::uint32_t height,
                     bool byte_exact, LayerCacheRegistry* kept_layers = nullptr);
  // The frame's videos: the surface renderer made or taken on first need,
  // then every placement prepared for the passes.
  void prepare_video(const gpu::Device& device, const gpu::Queue& queue,
                     std::span<const SurfacePlacement> surfaces, std::uint32_t width,
                     std::uint32_t height, gpu::TextureFormat target_format);
  // What `draw` does before it encodes: the frame's records, layers,
  // backdrops and videos brought up to date on the GPU.
  void prepare_drawn_frame(const RendererFrame& frame);
  void encode_frame(gpu::CommandEncoder& encoder, const GpuTarget& target,
                    const std::array<float, 4>& clear_colour);
  // Why the prepared frame cannot be drawn through its damage, in the
  // order tested: "backdrop blur" while a backdrop is planned, "layer"
  // while a layer drawn into a target of its own is turned, clipped to a
  // visible rectangle or blurred; empty when it can.
  [[nodiscard]] std::string_view whole_frame_reason() const;
  void finish_frame(const gpu::Queue& queue, gpu::CommandEncoder& encoder);
  // The fills of a damage frame's rectangles, the first four, in one
  // staging write into the damage fill buffer (made on first use).
  void write_damage_fills(const gpu::Device& device, const gpu::Queue& queue,
                          std::span<const ScissorRect> rects, const std::array<float, 4>& colour);
  // Redraws only `rects` of the frame `target` already holds: the layer
  // targets are rendered first, then each box is painted with its fill,
  // written before, and its records drawn again under its scissor (the
  // ranges given for it, else every record), layers composited from their
  // targets. The prepared frame has no `whole_frame_reason` and no effect
  // slot.
  void encode_damaged_frame(gpu::CommandEncoder& encoder, const GpuTarget& target,
                            std::span<const ScissorRect> rects,
                            std::span<const std::vector<InstanceRange>> ranges = {});
  // Draws [start, end) of the prepared frame into a caller's pass.
  void draw_range(gpu::RenderPass& pass, gpu::TextureFormat format, std::uint32_t start,
                  std::uint32_t end);

  void upload_image_atlas(const gpu::Device& device, const gpu::Queue& queue,
                          std::span<image::AtlasPage> pages);
  void encode_atlas_fills(gpu::CommandEncoder& encoder);
  // A backdrop blur record at its place in an Owned pass: the pass ends,
  // the pyramid blurs a copy of the target, and the pass begins again.
  void draw_backdrop(FramePass& pass, gpu::TextureFormat format, const EffectRecord& record,
                     std::optional<std::uint32_t> layer);
  void draw_effect_slot(FramePass& pass, gpu::TextureFormat format, const EffectRecord& record,
                        std::optional<std::uint32_t> layer);
  // The layer step of preparation: the frame's layer scopes planned onto
  // targets, the targets made or kept and their records written.
  void render_layers(const gpu::Device& device, std::span<const Instance> instances,
                     std::uint32_t width, std::uint32_t height);
  void flush_atlas_fills();
  void flush_uploads();

  void uber_pipeline_for(const gpu::Device& device, gpu::TextureFormat format);
  void ensure_uber_format(const gpu::Device& device, gpu::TextureFormat format);
  gpu::RenderPipeline ensure_composite_pipeline(const gpu::Device& device,
                                                gpu::TextureFormat format);
  LayerTargetStats layer_target_stats() const;
  // Builds the layer pipelines of `kind` on first need; whether they are ready.
  bool request_layer_pipeline(const gpu::Device& device, LayerPipelineKind kind);
  void build_layer_slot(const gpu::Device& device, LayerPipelineKind kind);
  // The slot's build under error capture: the error's text, or none.
  std::optional<std::string> capture_layer_pipeline_build(const gpu::Device& device,
                                                          LayerPipelineKind kind);
  // Fills every rendering layer's target, innermost first: before the frame pass.
  void encode_layer_targets(gpu::CommandEncoder& encoder);
  // Releases kept and spare targets, with `full` also the slots' that hold
  // no cache; the key A of every cache destroyed goes to `evicted_keys`.
  // The backdrop copies and pyramid go too, unless a partial trim follows
  // a frame that blurred a backdrop.
  void trim_layer_targets(bool full, std::vector<std::uint64_t>& evicted_keys);
  // Spare targets, least recently used first, until they cost at most
  // `limit` bytes.
  void trim_spare_pool(std::uint64_t limit);
  // The pipeline uber records are drawn with into `format`, or into the
  // target of layer `layer`.
  const gpu::RenderPipeline& pipeline_for(gpu::TextureFormat format,
                                          std::optional<std::uint32_t> layer) const;
  void set_waker(std::shared_ptr<const std::function<void()>> waker);
  void leave_change_hint(ChangeHint hint) { upload.hint = std::move(hint); }
  std::string_view reported_uber_shader() const;

  UploadState upload;
  FrameTables tables;
  PipelineSet pipelines;
  PinnedState pinned;
  SubpixelState subpixel;
  AtlasTextures atlas;
  GrowableBuffer instances;
  // The damage frame's fill records, one per rectangle.
  gpu::Buffer damage_fill;
  std::uint32_t damage_fill_count = 0;
  std::mutex fills_lock;
  std::optional<PendingFills> pending_fills;
  LayerState layers;
  std::optional<BackdropBlurSet> backdrop;
  std::vector<EffectBackdrop> effect_backdrops;
  // Called for every visible effect slot; the program's frames set none.
  render::EffectHook effect_hook;
  std::optional<PendingSurfaceRenderer> pending_video;
  std::unique_ptr<SurfaceRenderer> video;
  gpu::Device device;
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;
  std::uint32_t max_texture_side = 4096;

 private:
  void take_pinned_pipelines(const gpu::Device& device);
  void spawn_pinned_pipelines();
  UploadBelt& belt_for(const gpu::Device& device, const gpu::Queue& queue);
  void recover_lost_uploads(GlyphAtlas& atlas);
  void grow_first_page(const gpu::Device& device, GlyphAtlas& atlas);
  void upload_glyph_pages(const gpu::Device& device, GlyphAtlas& atlas);
  void upload_instances(const gpu::Device& device, std::span<const Instance> instances);
  void write_uniforms(std::uint32_t width, std::uint32_t height, bool byte_exact);
  void rebuild_uber_bind_groups(const gpu::Device& device);
  void make_atlas_fill_parts(const gpu::Device& device);
  void prepare_subpixel(const gpu::Device& device, const GlyphAtlas& atlas);
  void start_subpixel_pipeline(const gpu::Device& device);
  void poll_subpixel_pipeline();
  void settle_subpixel_pipeline(SubpixelPipeline made);
  void upload_outlines(const gpu::Device& device, GlyphAtlas& atlas);
  void queue_atlas_fills(const gpu::Device& device, const gpu::Queue& queue, GlyphAtlas& atlas);
  gpu::TextureUsage glyph_page_usage() const;
  // Writes the projection of every video drawn inside a layer's own
  // target into its uniforms.
  void place_videos_in_layers(const gpu::Queue& queue);
  void mark_scopes_inside_kept_caches();
  void fill_kept_layers(LayerCacheRegistry& kept_layers) const;
  void apply_layer_gates(const gpu::Device& device);
  void execute_layer_plan(const gpu::Device& device);
  void write_layer_records(const gpu::Device& device);
  LayerTarget create_layer_target(const gpu::Device& device, std::uint32_t width,
                                  std::uint32_t height);
  void refresh_layer_groups(const gpu::Device& device, LayerTarget& target);
  void bind_composites(const gpu::Device& device);
  void prepare_layer_blur(const gpu::Device& device, LayerTarget& target, float width, float height,
                          float sigma, bool plus_lighter);
  void encode_layer_blur(gpu::CommandEncoder& encoder, const LayerTarget& target);
  void prepare_backdrops(const gpu::Device& device, std::uint32_t width, std::uint32_t height);
  void ensure_effect_backdrop(const gpu::Device& device, gpu::TextureFormat format,
                              std::uint32_t width, std::uint32_t height);
  void add_copy_groups(const gpu::Device& device);
  void ensure_backdrop_composite(const gpu::Device& device, gpu::TextureFormat format);
  void encode_frame_cleared(gpu::CommandEncoder& encoder, const GpuTarget& target,
                            const std::array<float, 4>& colour);
  void encode_frame_pass(gpu::CommandEncoder& encoder, const GpuTarget& target, gpu::LoadOp load,
                         const std::array<float, 4>& clear_colour);
  void draw_damage_fill(gpu::RenderPass& pass, std::uint32_t index);
};

// The pinned pipelines of kinds 0, 1 and 2 for `format`, built from their
// precompiled programs; the empty list when none could be.
PinnedList build_pinned_list(const gpu::Device& device, const gpu::PipelineLayout& layout,
                             gpu::TextureFormat format);

// The instance records of a glyph fill per request, in page order.
std::vector<Instance> build_fill_instances(std::span<const PageFills> groups);
// All 128 bytes of the first min(len a, len b) records.
bool instances_equal(std::span<const Instance> a, std::span<const Instance> b);
// Binding 0 the globals, 1 the glyph page, 2 the image page, 3 the
// projection (the uniform buffer's own without one), 4 the outline
// records while the set has them.
gpu::BindGroup create_uber_bind_group(const gpu::Device& device, const PipelineSet& set,
                                      const gpu::Texture& glyphs, const gpu::Texture& images,
                                      const gpu::Buffer* projection);
// The one command buffer, submitted.
void submit_command_buffer(const gpu::Queue& queue, gpu::CommandEncoder& encoder);

}  // namespace tarn
