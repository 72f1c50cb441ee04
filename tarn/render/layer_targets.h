#pragma once

// The offscreen targets layers draw through: an Rgba16Float texture per
// layer with its projection and composite record, kept in exactly one of
// the layer slots, the kept pool (cache layers' content) or the spare pool.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gpu/objects.h"
#include "tarn/render/layer_blur.h"
#include "tarn/render/layer_plan.h"

namespace tarn {

// What a target's composite bind group binds as its projection.
enum class CompositeBinding : std::uint8_t { Frame, Ancestor };

struct LayerTarget {
  gpu::Texture texture;
  gpu::TextureView view;
  // The region this target's content is drawn for: origin and size.
  gpu::Buffer projection;
  // The one composite record that draws it into its parent.
  gpu::Buffer instance;
  gpu::BindGroup composite_group;
  gpu::BindGroup content_group;
  // Content groups for the glyph pages after the first and for each image
  // page, all with this target's projection.
  std::vector<gpu::BindGroup> glyph_groups;
  std::vector<gpu::BindGroup> image_groups;
  CompositeBinding binding = CompositeBinding::Frame;
  // The ancestor target whose projection the composite group binds; 0,
  // which no target has, marks the group stale.
  std::uint64_t ancestor_serial = 0;
  bool holds_cache = false;
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
  std::uint64_t serial = 0;
  std::optional<std::uint64_t> page_generation;
  std::uint64_t content_generation = 0;
  std::uint64_t last_used = 0;
  float rendered_width = 0.0f;
  float rendered_height = 0.0f;
  std::optional<LayerBlurSet> blur;

  std::uint32_t width() const { return texture.width(); }
  std::uint32_t height() const { return texture.height(); }
  // The texture, and the blur's scratch and reduced work textures.
  std::uint64_t cost() const;
  render::TargetInfo info() const;
};

}  // namespace tarn
