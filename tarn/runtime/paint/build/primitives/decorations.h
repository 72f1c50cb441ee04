#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"
#include "tarn/runtime/paint/build/primitives/ring.h"
#include "tarn/runtime/paint/build/primitives/shadow.h"
#include "tarn/runtime/paint/build/primitives/slots.h"
#include "tarn/runtime/paint/build/primitives/state_layer.h"
#include "tarn/runtime/paint/build/primitives/video.h"
#include "tarn/runtime/paint/records/cycle_state.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// An element's border as the walk resolved it (live colours in place);
// widths in layout units.
struct BorderDecoration {
  float width = 0.0f;
  Color color;
  // The colour the border runs to at the bottom: present while the
  // element sets one or a border colour animates.
  std::optional<Color> bottom;
  bool bottom_set = false;          // the element itself sets the bottom colour
  std::optional<Vec4> side_widths;  // top, right, bottom, left
  std::optional<DashPattern> dashes;
};

// A repeating opacity cycle the box may hand to frames drawn without a
// paint pass; the walk has checked every condition but the box's own.
struct CycleCandidate {
  std::vector<CycleKeyframe> keyframes;
  float period = 0.0f;
  float phase = 0.0f;
  std::size_t node = 0;
  float sample = 1.0f;  // the loop's current value, above 0
};

// Everything one node's decorations draw, resolved by the walk: the box
// in device pixels, colours straight with their live tracks applied,
// shadows with their final colours and geometry (entries the element
// keeps quiet already left out).
struct NodeDecoration {
  PaintBox box;   // radii negative for continuous corners
  ClipFade fade;  // the node's fade widths and start edges, as `box.fade` packs them
  float device_scale = 1.0f;
  float paint_scale = 1.0f;
  PaintColors colors;  // the effective opacity and the frame's encoding
  std::span<const StateLayer> state_layers;
  Color background;
  bool fill_allowed = true;
  BorderDecoration border;
  std::span<const Shadow> shadows;  // outer and inset, in list order
  // The shadow is cut out where the box is, with this corner radius
  // (negative for continuous corners): a backdrop blur or a listed
  // material lies under it.
  std::optional<float> shadow_hole;
  std::optional<std::array<Color, 2>> vertical_gradient;  // top, bottom
  const StopGradientFill* stop_gradient = nullptr;
  std::optional<VideoEntry> video;
  std::optional<Effect> effect;
  std::optional<RingStyle> ring;
  std::optional<CycleCandidate> cycle;
};

// Appends the node's decorations in their drawing order: outer shadows,
// the box (its background with the state layer folded in, and its
// border), gradients and video, inset shadows, the border after them,
// the dashed border, the effect slot and the ring. Gives the effect slot
// when it pushed one.
std::optional<PushedEffectSlot> paint_decorations(DisplayList& list, PaintCycleState& cycle,
                                                  const NodeDecoration& node);

// The shadow context of the node: a hole where its box lets the shadow
// show through, bands where an opaque box hides the shadow's inside.
[[nodiscard]] ShadowContext node_shadow_context(const NodeDecoration& node);

}  // namespace tarn
