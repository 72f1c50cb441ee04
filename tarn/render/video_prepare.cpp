/*
 * Turns the placed surfaces into entries ready to draw, each with a uniform buffer, a bind group
 * and the planes it samples. prepare drives the work: it drops state for absent surfaces, uploads
 * a picture when a surface has a new frame, then updates or builds the entry at the next index.
 * Textures are recycled through a ring per surface, where a slot is free once the PreparedFrame
 * made from it is gone. Entries start with the whole target's viewport, so place_in_target has to
 * come after prepare.
 */
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "tarn/render/surface_renderer.h"

namespace tarn {
namespace {

constexpr const char* kTooLarge = "video dimensions exceed this GPU device's texture limit";

bool same_texture(const VideoPlane& a, const VideoPlane& b) {
  return a.texture.state() == b.texture.state();
}

bool same_planes(const VideoPlanes& a, const VideoPlanes& b) {
  return same_texture(a.plane0, b.plane0) && same_texture(a.plane1, b.plane1);
}

std::span<const std::byte> as_bytes(const VideoUniforms& uniforms) {
  return std::as_bytes(std::span(&uniforms, 1));
}

}  // namespace

gpu::BindGroup SurfaceRenderer::bind_group(const gpu::Buffer& uniforms, const VideoPlanes& planes) {
  ++made.bind_groups;
  return device_.create_bind_group({"video frame",
                                    layout_,
                                    {gpu::BindGroupEntry::of_buffer(0, uniforms),
                                     gpu::BindGroupEntry::of_view(1, planes.plane0.view),
                                     gpu::BindGroupEntry::of_view(2, planes.plane1.view),
                                     gpu::BindGroupEntry::of_sampler(3, sampler_)}});
}

void SurfaceRenderer::upload(const gpu::Queue& queue, const VideoPlane& plane,
                             std::span<const std::uint8_t> bytes) {
  // The first upload creates the belt if none was set; from then on uniform updates go through it
  // too.
  if (!belt) belt = UploadBelt::make(device_, queue);
  belt->write_texture_rows(plane.texture, 0, std::as_bytes(bytes));
}

VideoPlanes SurfaceRenderer::make_plane_pair(const VideoPicture& picture) {
  const gpu::TextureUsage usage =
      gpu::TextureUsageBit::TextureBinding | gpu::TextureUsageBit::CopyDst;
  auto make = [&](std::uint32_t w, std::uint32_t h, gpu::TextureFormat format) {
    ++made.textures;
    gpu::Texture texture = device_.create_texture({"video plane", w, h, format, usage});
    return VideoPlane{texture, texture.create_view()};
  };
  VideoPlanes planes;
  if (picture.layout == PictureLayout::Nv12) {
    planes.plane0 = make(picture.width, picture.height, gpu::TextureFormat::R8Unorm);
    planes.plane1 = make(picture.width / 2, picture.height / 2, gpu::TextureFormat::Rg8Unorm);
  } else {
    planes.plane0 = make(picture.width, picture.height, gpu::TextureFormat::Bgra8Unorm);
    // A single-plane picture binds its one texture twice, so both layouts of picture can share one
    // bind group layout.
    planes.plane1 = planes.plane0;
  }
  return planes;
}

// A free slot of the surface's ring, or a new one; a picture of another
// size or layout starts the ring again. A ring that is full and busy (the
// GPU far behind) adds slots rather than wait.
RingSlot& SurfaceRenderer::ring_slot(const NativeSurface* key, const VideoPicture& picture) {
  PlaneRing& ring = rings[key];
  if (ring.width != picture.width || ring.height != picture.height ||
      ring.layout != picture.layout) {
    // Frames still using the old planes hold them by shared_ptr, so dropping the slots here does
    // not take their textures away.
    ring = PlaneRing{picture.width, picture.height, picture.layout, {}};
  }
  for (RingSlot& slot : ring.slots) {
    if (slot.user.expired()) return slot;
  }
  ring.slots.push_back({std::make_shared<const VideoPlanes>(make_plane_pair(picture)), {}});
  return ring.slots.back();
}

base::Result<std::shared_ptr<const PreparedFrame>> SurfaceRenderer::prepare_picture(
    const gpu::Queue& queue, const NativeSurface* key, std::shared_ptr<const SurfaceFrame> frame) {
  const VideoPicture& picture = frame->picture;
  if (picture.width > max_texture_side || picture.height > max_texture_side)
    return base::err(kTooLarge);
  RingSlot& slot = ring_slot(key, picture);
  upload(queue, slot.planes->plane0, picture.plane0);
  if (picture.layout == PictureLayout::Nv12) upload(queue, slot.planes->plane1, picture.plane1);
  auto prepared =
      std::make_shared<const PreparedFrame>(PreparedFrame{slot.planes, std::move(frame)});
  // Marks the slot busy for as long as the returned frame lives. Without it the next ring_slot
  // call could hand out the same slot and overwrite this picture.
  slot.user = prepared;
  return prepared;
}

// Overwrites just the first 16 bytes of the uniforms, so the viewport has to come first in
// VideoUniforms. update_entry rewrites the whole block, so this must be repeated after each
// prepare.
void SurfaceRenderer::place_in_target(const gpu::Queue& queue, std::size_t index,
                                      const std::array<float, 4>& viewport) {
  const std::span<const std::byte> bytes = std::as_bytes(std::span(viewport));
  if (belt) {
    belt->write_buffer(entries.at(index).uniforms, 0, bytes);
  } else {
    queue.write_buffer(entries.at(index).uniforms, 0, bytes);
  }
}

void SurfaceRenderer::update_entry(const gpu::Queue& queue, SurfaceEntry& entry,
                                   std::shared_ptr<const PreparedFrame> prepared,
                                   const VideoUniforms& uniforms) {
  entry.drawn = false;
  if (belt) {
    belt->write_buffer(entry.uniforms, 0, as_bytes(uniforms));
  } else {
    queue.write_buffer(entry.uniforms, 0, as_bytes(uniforms));
  }
  // Other planes need another bind group. With slots A and B in turn, B's arrival builds a group
  // and caches A's; when A returns, its group is taken back and B's is cached, so nothing more is
  // created.
  if (entry.prepared != prepared && !same_planes(*entry.prepared->planes, *prepared->planes)) {
    const auto cached = std::ranges::find_if(entry.cache, [&](const BindGroupCacheItem& item) {
      return same_planes(*item.planes, *prepared->planes);
    });
    gpu::BindGroup group;
    if (cached != entry.cache.end()) {
      group = std::move(cached->group);
      entry.cache.erase(cached);
    } else {
      group = bind_group(entry.uniforms, *prepared->planes);
    }
    if (entry.cache.size() >= kVideoBindGroupCache) entry.cache.erase(entry.cache.begin());
    // Must run before entry.prepared is replaced, because the outgoing group is filed under the
    // planes it was made for. The cache holds planes and not the PreparedFrame, so it does not
    // keep a ring slot busy.
    entry.cache.push_back({entry.prepared->planes, std::exchange(entry.group, std::move(group))});
  }
  entry.prepared = std::move(prepared);
}

SurfaceEntry SurfaceRenderer::new_entry(std::shared_ptr<const PreparedFrame> prepared,
                                        const VideoUniforms& uniforms) {
  SurfaceEntry entry;
  ++made.buffers;
  entry.uniforms =
      device_.create_buffer({"video node", sizeof(VideoUniforms),
                             gpu::BufferUsageBit::Uniform | gpu::BufferUsageBit::CopyDst, true});
  std::ranges::copy(as_bytes(uniforms), entry.uniforms.mapped_range().begin());
  entry.uniforms.unmap();
  entry.group = bind_group(entry.uniforms, *prepared->planes);
  entry.prepared = std::move(prepared);
  return entry;
}

void SurfaceRenderer::prepare(const gpu::Queue& queue, std::span<const SurfacePlacement> nodes,
                              std::uint32_t target_width, std::uint32_t target_height) {
  std::unordered_set<const NativeSurface*> present;
  for (const SurfacePlacement& node : nodes)
    present.insert(node.surface.get());
  std::erase_if(surface_map, [&](const auto& kept) { return !present.contains(kept.first); });
  std::erase_if(rings, [&](const auto& kept) { return !present.contains(kept.first); });
  std::size_t i = 0;
  for (const SurfacePlacement& node : nodes) {
    if (!node.surface) continue;
    const NativeSurface* key = node.surface.get();
    const std::shared_ptr<const SurfaceFrame> frame = node.surface->current_frame();
    if (!frame) {
      surface_map.erase(key);
      continue;
    }
    // The negated comparison also skips NaN sizes.
    if (!(node.rect.z > 0.0f) || !(node.rect.w > 0.0f)) continue;
    std::shared_ptr<const PreparedFrame>& kept = surface_map[key];
    // Compares pointers, so repainting an unchanged frame uploads nothing, and nodes showing the
    // same frame of one surface share an upload.
    if (!kept || kept->source != frame) {
      auto prepared = prepare_picture(queue, key, frame);
      if (!prepared) {
        node.surface->set_error(prepared.error());
        // This invalidates kept, so the loop must move on at once. With no stored frame, the next
        // prepare tries again.
        surface_map.erase(key);
        continue;
      }
      kept = std::move(*prepared);
      node.surface->set_error(std::nullopt);
    }
    const VideoPlacement placed =
        place_video(node, frame->width, frame->height, frame->orientation, false);
    const VideoUniforms uniforms =
        video_uniforms(node, *frame, placed, target_width, target_height, target_not_srgb);
    // Skipped nodes take no index: if the first of three has no frame, the second uses entry 0. An
    // entry matching neither surface nor frame is replaced whole, cache included.
    if (i < entries.size() && (entries[i].surface == node.surface || entries[i].prepared == kept)) {
      update_entry(queue, entries[i], kept, uniforms);
    } else if (i < entries.size()) {
      entries[i] = new_entry(kept, uniforms);
    } else {
      entries.push_back(new_entry(kept, uniforms));
    }
    entries[i].surface = node.surface;
    entries[i].position = node.draw_index;
    entries[i].drawn_in_layer = false;
    ++i;
  }
  entries.resize(i);
}

}  // namespace tarn
