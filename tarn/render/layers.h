#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/instance.h"

// Layer scopes: the bracketed groups paint writes between a kind-8 record
// and its kind-9 record, with the region each one covers.
// The paint's open-scope record has the same name: these are the renderer's.
namespace tarn::render {

enum class LayerPresence : std::uint8_t { Hidden = 0, InsideKeptCache = 1, Drawn = 2 };

// Rectangles here are edges: min x, min y, max x, max y.
struct LayerScope {
  bool has_parent = false;
  std::uint32_t parent = 0;
  bool cached = false;
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
  bool turned = false;
  float angle = 0.0f;
  float pivot_x = 0.0f;
  float pivot_y = 0.0f;
  Vec4 bounds;
  Vec4 visible_region;
  Vec4 clip;
  Vec4 inherited_clip = kUnboundedClip;
  UVec4 fade;
  Vec4 visible_rect;
  Vec4 hole;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  float opacity = 1.0f;
  float sigma = 0.0f;
  float margin = 0.0f;
  bool plus_lighter = false;
  bool has_visible = false;
  LayerPresence presence = LayerPresence::Drawn;
};

// How a scope is drawn this frame.
enum class LayerPlacement : std::uint8_t { Culled, Inline, Rendering, Claimed };

struct LayerAssignment {
  LayerPlacement placement = LayerPlacement::Culled;
  // Origin and size.
  Vec4 region;
  bool cached = false;
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
};

// The scopes of a frame in opening order, each closed with its region.
// Paint always closes what it opens: a list that does not stops the
// program ("unclosed layer scope", "unbalanced layer end").
void scan_layer_scopes(std::span<const Instance> instances, std::uint32_t width,
                       std::uint32_t height, std::vector<LayerScope>& scopes);
// The same with the open-scope stack the caller keeps between frames.
void scan_layer_scopes(std::span<const Instance> instances, std::uint32_t width,
                       std::uint32_t height, std::vector<LayerScope>& scopes,
                       std::vector<std::uint32_t>& stack);

// Whether the scope can only be drawn through a target of its own: what
// drawing in place would lose.
bool layer_needs_target(const LayerScope& scope, const LayerScope* parent);

}  // namespace tarn::render
