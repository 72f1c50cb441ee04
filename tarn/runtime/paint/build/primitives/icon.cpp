/*
 * Finds the atlas slot of an icon and hands it to push_icon_quad, which appends the record.
 * push_icon tries the animated path first, unless told to keep the icon still, and falls back to
 * the still slot when that path draws nothing. The shared IconPaintState keeps the animation start
 * times and gathers what the drawn icons need next: the earliest wake and the filtered slots.
 */
#include "tarn/runtime/paint/build/primitives/icon.h"

#include <algorithm>

#include "tarn-text/context.h"
#include "tarn-text/icon/anim/store.h"
#include "tarn-text/icon/hooks.h"
#include "tarn-text/icon/kind.h"

namespace tarn {
namespace {

// One step of an 8-bit alpha; an opacity or tint alpha no higher than this counts as invisible.
constexpr float kFaintest = 1.0f / 255.0f;

// Where the animation of the node's icon started: its first drawing, for
// an icon the animated table holds; else the document's own time.
double animation_start(TextContext& text, IconPaintState& state, const IconDraw& draw,
                       uint64_t icon) {
  if (!text.icons.animated.icons.contains(icon)) return 0.0;
  // try_emplace leaves an existing entry alone, so later frames get the first start time back. A
  // node that changes to another icon starts a new entry.
  return state.starts.try_emplace(IconStartKey{draw.node_key, icon}, draw.frame_time).first->second;
}

void note_frame(IconPaintState& state, const icon::AnimatedIconQuad& frame, float visibility) {
  state.animated_drawn = true;
  // An unseen icon still counts as drawn but asks for no wake.
  if (visibility <= 0.0f) return;
  if (frame.code == static_cast<uint8_t>(icon::AnimActivity::Finished)) {
    state.icon_shown = true;
  } else if (!state.next_wake || frame.next_change < *state.next_wake) {
    // Keeps the earliest change: wakes at 5.0 and then 4.2 leave 4.2.
    state.next_wake = frame.next_change;
  }
}

std::vector<FilteredSlot>* filtered_list(IconPaintState& state) {
  return state.filtered ? &*state.filtered : nullptr;
}

}  // namespace

bool push_animated_icon(TextContext& text, IconPaintState& state, DisplayList& list,
                        const IconDraw& draw, const PaintColors& colors) {
  // Checked before the start time is stored, so an icon too faint to see doesn't start its
  // animation.
  if (colors.opacity <= kFaintest || draw.placement.tint.a <= kFaintest) return false;
  if (draw.icon == nullptr || text.icon_atlas == nullptr) return false;
  // The id is taken after substitution, so the start time and the slot both belong to the icon
  // really drawn.
  const uint64_t id = icon::icon_id(icon::substituted_icon(*draw.icon));
  const double start = animation_start(text, state, draw, id);
  const icon::AnimatedIconQuad frame = icon::animated_icon_slot(
      text.icons.animated, *text.icon_atlas, id, draw.pixel_size, draw.exact_size, draw.placement.x,
      draw.placement.y, draw.mirror, draw.frame_time, start, draw.node_key);
  // Codes above Finished bring no frame to draw; leaving here keeps them out of the wake times.
  if (frame.code > static_cast<uint8_t>(icon::AnimActivity::Finished)) return false;
  note_frame(state, frame, draw.visibility);
  GlyphQuad slot;
  slot.width = slot.height = frame.width;
  slot.atlas_x = frame.u;
  slot.atlas_y = frame.v;
  push_icon_quad(list, slot, draw.placement, colors, filtered_list(state));
  return true;
}

bool push_icon(TextContext& text, IconPaintState& state, DisplayList& list, bool still,
               const IconDraw& draw, const PaintColors& colors) {
  if (draw.icon == nullptr) return false;
  // Icons drawn through here are upright in both paths; only a direct call to push_animated_icon
  // keeps the placement's angle.
  if (!still && text.icon_kind(*draw.icon) == 1) {
    IconDraw upright = draw;
    upright.placement.angle = 0.0f;
    if (push_animated_icon(text, state, list, upright, colors)) return true;
  }
  const std::optional<GlyphQuad> slot =
      text.icon_slot(*draw.icon, draw.pixel_size, draw.exact_size, draw.placement.x,
                     draw.placement.y, draw.mirror);
  if (!slot) return false;
  IconPlacement upright = draw.placement;
  upright.angle = 0.0f;
  push_icon_quad(list, *slot, upright, colors, filtered_list(state));
  return true;
}

}  // namespace tarn
