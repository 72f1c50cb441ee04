/*
 * Builds the GPU objects of a window's renderer, takes a frame from the host to its encoded
 * passes, and picks the pipeline a draw uses. The constructor tries the outline variant and falls
 * back to the classic pipeline; the result also settles the first glyph page's usage and whether
 * the bind groups carry outline records. A frame enters through the static `draw`, which either
 * hands it to the application's painter or prepares records and videos and then encodes.
 * `pipelines.uber` belongs to `format`, and pipelines of other formats wait in
 * `pipelines.formats`. `pipeline_for` creates nothing, so another format has to be in that list
 * before it is drawn into.
 */
#include "tarn/render/renderer.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "platform/gpu/descriptors.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/subpixel_status.h"
#include "tarn/render/atlas_fill_projections.h"
#include "tarn/render/classic_pipeline.h"

namespace tarn {
namespace {

constexpr std::uint64_t kFirstInstanceCapacity = 256;
constexpr std::uint32_t kGlyphPageWidth = 2048;
// At one byte a texel the first page takes 2048 * 256 bytes, 512 KiB.
constexpr std::uint32_t kFirstPageRows = 256;
constexpr std::uint32_t kFirstOutlineRows = 16;
constexpr std::uint64_t kFirstFillCapacity = 64;

gpu::TextureUsage classic_glyph_page_usage() {
  return gpu::TextureUsageBit::CopyDst | gpu::TextureUsageBit::TextureBinding;
}

// Atlas fills draw into the pages.
gpu::TextureUsage outline_glyph_page_usage() {
  return classic_glyph_page_usage() | gpu::TextureUsageBit::CopySrc |
         gpu::TextureUsageBit::RenderAttachment;
}

gpu::BufferUsage instance_usage() {
  return gpu::BufferUsageBit::Vertex | gpu::BufferUsageBit::CopyDst;
}

// The pointer leads into the list's own storage: adding to the list or taking an entry out can
// leave it dangling. Null means the format has no entry.
template <class T>
const T* find_format(const std::vector<std::pair<gpu::TextureFormat, T>>& list,
                     gpu::TextureFormat format) {
  for (const auto& [f, value] : list)
    if (f == format) return &value;
  return nullptr;
}

// Takes the format's entry out; the last entry fills the gap.
template <class T>
std::optional<T> take_format(std::vector<std::pair<gpu::TextureFormat, T>>& list,
                             gpu::TextureFormat format) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].first != format) continue;
    // The value leaves before its slot is overwritten. Taking A from [A, B, C] leaves [C, B], so
    // the list's order means nothing.
    T value = std::move(list[i].second);
    list[i] = std::move(list.back());
    list.pop_back();
    return value;
  }
  return std::nullopt;
}

}  // namespace

// One value for the whole process, shared by its renderers and made on the first call. It is
// CpuFills until someone stores another state through the reference.
std::atomic<GpuFillState>& gpu_outline_mode() {
  static std::atomic<GpuFillState> mode{GpuFillState::CpuFills};
  return mode;
}

gpu::BindGroup create_uber_bind_group(const gpu::Device& device, const PipelineSet& set,
                                      const gpu::Texture& glyphs, const gpu::Texture& images,
                                      const gpu::Buffer* projection) {
  gpu::BindGroupEntry globals = gpu::BindGroupEntry::of_buffer(0, set.uniforms);
  // Bindings 0 and 3 can lie in the same buffer, so the globals stop where the window's projection
  // begins.
  globals.size = set.projection_offset;
  gpu::BindGroupEntry projected =
      gpu::BindGroupEntry::of_buffer(3, projection ? *projection : set.uniforms);
  // A projection buffer of its own is read from its start; otherwise the 16 bytes lie behind the
  // globals, at 256 to 271 when `projection_offset` is 256.
  projected.offset = projection ? 0 : set.projection_offset;
  projected.size = 16;
  std::vector<gpu::BindGroupEntry> entries = {
      globals, gpu::BindGroupEntry::of_view(1, glyphs.create_view()),
      gpu::BindGroupEntry::of_view(2, images.create_view()), projected};
  // The entries have to match `group_layout`, so the parts must be in the set before a group is
  // made with the outline variant's layout.
  if (set.zephrel.parts)
    entries.push_back(gpu::BindGroupEntry::of_view(4, set.zephrel.parts->outlines.create_view()));
  return device.create_bind_group({"", set.group_layout, std::move(entries)});
}

// The pipeline set: uniforms, the placeholder image, the one attempt at
// the outline variant, the first glyph page, the main pipeline with its
// layouts, the main group and the instance buffer, in that order.
Renderer::Renderer(const gpu::Device& gpu_device, gpu::TextureFormat target_format)
    : device(gpu_device), format(target_format) {
  const gpu::Limits& limits = device.limits();
  max_texture_side = std::min<std::uint32_t>(limits.max_texture_dimension_2d, 4096);
  // A uniform binding's offset must be a multiple of the device's alignment. An alignment of 256
  // puts the projection at 256 and makes the buffer 272 bytes; an alignment of 16 gives 32 and 48.
  pipelines.projection_offset =
      std::max<std::uint64_t>(limits.min_uniform_buffer_offset_alignment, 32);
  pipelines.uniforms =
      device.create_buffer({"", pipelines.projection_offset + 16,
                            gpu::BufferUsageBit::Uniform | gpu::BufferUsageBit::CopyDst, false});
  atlas.image_placeholder =
      device.create_texture({"image atlas", 1, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                             gpu::TextureUsageBit::CopyDst | gpu::TextureUsageBit::TextureBinding});
  if (!device.features().has(gpu::FeatureBit::DualSourceBlending)) gpu_subpixel_status().store(SubpixelStatus::NotAllowed);
  // Comes before the first page because a texture's usage is fixed when it is created, and atlas
  // fills need a page they can render into.
  std::optional<ZephrelMain> zephrel =
      try_zephrel(device, format, pipelines.zephrel, {ZephrelOfferKind::Attempt, false, {}});
  atlas.first_page = device.create_texture(
      {"glyph atlas", kGlyphPageWidth, kFirstPageRows, gpu::TextureFormat::R8Unorm,
       zephrel ? outline_glyph_page_usage() : classic_glyph_page_usage()});
  if (zephrel) {
    pipelines.group_layout = zephrel->group_layout;
    pipelines.layout = zephrel->layout;
    pipelines.vertex = zephrel->vertex;
    pipelines.fragment = zephrel->fragment;
    pipelines.uber = zephrel->uber;
    // Reads the layouts, shader modules and placeholder image set above, so it cannot move ahead
    // of them. It must also precede the main group, which binds the outline texture.
    make_atlas_fill_parts(device);
  } else {
    pipelines.group_layout = create_uber_bind_group_layout(device);
    pipelines.layout = device.create_pipeline_layout({"", {pipelines.group_layout}});
    ClassicPipeline classic = create_classic_pipeline(device, pipelines.layout, format, "vs");
    pipelines.vertex = classic.vertex;
    pipelines.fragment = classic.fragment;
    pipelines.uber = classic.pipeline;
  }
  pipelines.main_group =
      create_uber_bind_group(device, pipelines, atlas.first_page, atlas.image_placeholder, nullptr);
  instances = GrowableBuffer::make(device, "instances", kFirstInstanceCapacity, instance_usage());
  upload.srgb_blend = !gpu::is_srgb(format);
}

// The outline texture and the atlas-fill pipeline, projections, group and
// instances; made without error capture.
void Renderer::make_atlas_fill_parts(const gpu::Device& gpu_device) {
  ZephrelParts parts;
  parts.outlines = gpu_device.create_texture(
      {"glyph outlines", kOutlineTextureWidth, kFirstOutlineRows, gpu::TextureFormat::Rgba32Uint,
       gpu::TextureUsageBit::CopyDst | gpu::TextureUsageBit::TextureBinding});
  parts.atlas_fill = create_atlas_fill_pipeline(
      gpu_device,
      {pipelines.group_layout, pipelines.layout, pipelines.vertex, pipelines.fragment, {}});
  parts.fill_projection = gpu_device.create_buffer(
      {"atlas fill projection", 16, gpu::BufferUsageBit::Uniform | gpu::BufferUsageBit::CopyDst,
       false});
  // Mapped from creation, so the bytes are written directly, without a queue write. The 64 bytes
  // are four times the 16 that `fill_projection` holds. The buffer has to be unmapped before a
  // submitted command may copy from it.
  parts.fill_projections =
      gpu_device.create_buffer({"atlas fill projections", 64, gpu::BufferUsageBit::CopySrc, true});
  const auto projections = atlas_fill_projections();
  std::memcpy(parts.fill_projections.mapped_range().data(), projections.data(), 64);
  parts.fill_projections.unmap();
  parts.fill_instances =
      GrowableBuffer::make(gpu_device, "instances", kFirstFillCapacity, instance_usage());
  // The parts move into the set first because the group creation below looks there for the outline
  // texture. From here on the local `parts` is moved from, so the projection's address is taken
  // from the set.
  pipelines.zephrel.parts = std::move(parts);
  // The glyph atlas is this pipeline's target and cannot be bound.
  pipelines.zephrel.parts->fill_group =
      create_uber_bind_group(gpu_device, pipelines, atlas.image_placeholder,
                             atlas.image_placeholder, &pipelines.zephrel.parts->fill_projection);
}

// Undecided counts like Unavailable here: both give the classic usage, without render attachment.
gpu::TextureUsage Renderer::glyph_page_usage() const {
  return pipelines.zephrel.kind == ZephrelKind::Ready ? outline_glyph_page_usage()
                                                      : classic_glyph_page_usage();
}

std::string_view Renderer::reported_uber_shader() const {
  switch (pipelines.zephrel.kind) {
    case ZephrelKind::Ready:
      return pipelines.zephrel.compiled ? "zephrel (compiled)" : "zephrel (precompiled)";
    case ZephrelKind::Unavailable:
    case ZephrelKind::Undecided:
      break;
  }
  return "unavailable";
}

std::uint32_t Renderer::draw(Renderer* renderer, const RendererFrame& frame) {
  // The renderer is tested before the painter is considered, since the painter's record carries
  // the renderer's format. A missing surface, renderer or encoder therefore skips the painter too.
  if (!frame.has_surface || renderer == nullptr || frame.encoder == nullptr) return 0;
  // An empty function counts as no painter. When a painter runs, its answer is returned and the
  // renderer neither prepares nor encodes the frame itself.
  if (frame.painter != nullptr && *frame.painter) {
    return (*frame.painter)({frame.device, frame.queue, frame.encoder, frame.target.view, renderer,
                             frame.target.width, frame.target.height, frame.host_record,
                             renderer->format});
  }
  renderer->prepare_drawn_frame(frame);
  renderer->encode_frame(*frame.encoder, frame.target, frame.clear_colour);
  return 0;
}

void Renderer::prepare_drawn_frame(const RendererFrame& frame) {
  if (frame.atlas == nullptr) base::fatal("a frame without its glyph atlas");
  upload.stop_curve = frame.stop_curve;
  // Needs both a renderer format that is not sRGB and an 8-bit unorm surface. With Bgra8Unorm for
  // both it is true; a Bgra8UnormSrgb renderer format or an Rgba16Float surface makes it false.
  const bool byte_exact =
      upload.srgb_blend && (frame.surface_format == gpu::TextureFormat::Rgba8Unorm ||
                            frame.surface_format == gpu::TextureFormat::Bgra8Unorm);
  prepare_frame(frame.device, frame.queue, *frame.atlas, frame.instances, frame.target.width,
                frame.target.height, byte_exact, frame.layer_registry);
  prepare_video(frame.device, frame.queue, frame.surfaces, frame.target.width,
                frame.target.height, frame.surface_format);
}

const gpu::RenderPipeline& Renderer::pipeline_for(gpu::TextureFormat target_format,
                                                  std::optional<std::uint32_t> layer) const {
  // A plus-lighter layer is decided before the format is looked at, so `target_format` plays no
  // part for it. An index past the scopes falls through to the choice by format.
  if (layer && *layer < layers.scopes.size() && layers.scopes[*layer].plus_lighter) {
    if (!pipelines.dissolve.valid()) base::fatal("prepared dissolve");
    return pipelines.dissolve;
  }
  if (target_format == format) {
    // The subpixel pipeline serves draws outside layers in the current format alone; a layer's
    // content gets the general one.
    if (!layer && upload.subpixel_this_frame && subpixel.ready) return subpixel.ready->pipeline;
    return pipelines.uber;
  }
  const gpu::RenderPipeline* other = find_format(pipelines.formats, target_format);
  if (other == nullptr) base::fatal("Renderer::add_format first");
  return *other;
}

// Makes `next` the current format and keeps the old pipelines for a later return. Going from A to
// B parks A's pipeline; going back takes it out again and parks B's, so nothing is built twice.
void Renderer::uber_pipeline_for(const gpu::Device& gpu_device, gpu::TextureFormat next) {
  if (next == format) return;
  std::optional<gpu::RenderPipeline> kept = take_format(pipelines.formats, next);
  gpu::RenderPipeline pipeline =
      kept ? *kept
           : create_uber_pipeline(gpu_device, pipelines.layout, pipelines.vertex,
                                  pipelines.fragment, next);
  pipelines.formats.emplace_back(format, std::move(pipelines.uber));
  pipelines.uber = std::move(pipeline);
  // `exchange` leaves the optional empty, where a plain move would leave it holding a moved-from
  // list. The old `format` is still the key here and above, so it changes only afterwards.
  if (pinned.list) pinned.parked.emplace_back(format, *std::exchange(pinned.list, std::nullopt));
  format = next;
  // A compile in flight is abandoned: its answer is dropped on arrival.
  upload.subpixel_this_frame = false;
  subpixel = {};
  if (std::optional<PinnedList> parked = take_format(pinned.parked, next)) {
    pinned.list = std::move(*parked);
    // A batch still on its way was asked for before the switch; with the parked list in place its
    // answer is no longer wanted.
    pinned.receiver.reset();
  } else {
    spawn_pinned_pipelines();
  }
  upload.srgb_blend = !gpu::is_srgb(next);
  if (layer_target_stats().targets > 0) (void)ensure_composite_pipeline(gpu_device, next);
}

// Adds a pipeline without changing the current format. The list may reallocate, so a reference
// obtained earlier from `pipeline_for` must not be held across this call.
void Renderer::ensure_uber_format(const gpu::Device& gpu_device, gpu::TextureFormat wanted) {
  if (wanted != format && find_format(pipelines.formats, wanted) == nullptr) {
    pipelines.formats.emplace_back(
        wanted, create_uber_pipeline(gpu_device, pipelines.layout, pipelines.vertex,
                                     pipelines.fragment, wanted));
  }
  if (layer_target_stats().targets > 0) (void)ensure_composite_pipeline(gpu_device, wanted);
}

// Composite pipelines have a list of their own, which also holds the current format, so switching
// formats never moves them. The result is returned by value and does not depend on the list
// staying put.
gpu::RenderPipeline Renderer::ensure_composite_pipeline(const gpu::Device& gpu_device,
                                                        gpu::TextureFormat wanted) {
  if (const gpu::RenderPipeline* made = find_format(pipelines.composites, wanted)) return *made;
  gpu::RenderPipeline made = create_uber_pipeline(gpu_device, pipelines.layout, pipelines.vertex,
                                                  pipelines.fragment, wanted);
  pipelines.composites.emplace_back(wanted, made);
  return made;
}

void Renderer::set_waker(std::shared_ptr<const std::function<void()>> waker) {
  // Compares the shared pointers, not the functions: a new pointer to an equal function still
  // replaces the old one, and null clears it.
  if (pipelines.waker == waker) return;
  pipelines.waker = std::move(waker);
}

}  // namespace tarn
