/*
 * Declares the store of animated icon documents and their rendered frames, with the calls that
 * draw from it. Documents are registered with insert, queried through the slot and advance calls,
 * and the frame cache is trimmed by the upkeep call. The masks and scratch space are shared by all
 * renders of a store, so each render overwrites the previous result.
 */
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-text/icon/anim/doc.h"
#include "tarn-text/icon/anim/frame.h"
#include "tarn-text/icon/anim/sample.h"
#include "tarn-text/icon/atlas_port.h"

namespace tarn::icon {

// Looping icons are stored with instance 0, so one frame serves all their instances.
struct AnimFrameKey {
  uint64_t icon = 0;
  uint64_t instance = 0;
  uint32_t bits = 0;  // size | phase << 24 | mirror << 31
  bool operator==(const AnimFrameKey&) const = default;
};

struct AnimFrameKeyHash {
  size_t operator()(const AnimFrameKey& k) const {
    return static_cast<size_t>(base::fx_hash(k.icon, k.instance, k.bits));
  }
};

struct AnimFrameEntry {
  AnimFrameKey key;
  AnimActivity activity = AnimActivity::Finished;
  double next_change = 0;
  // Copy of the pixels in the current slot, compared with a new render to avoid needless atlas
  // writes.
  std::vector<uint8_t> mask;
  std::array<AtlasSlot, 2> slots{};
  int current = 0;
  uint64_t fill_serial = 0;
  // The two clocks at the last render; reuse requires that neither has gone back.
  double rendered_now = 0, rendered_t = 0;
  bool used = false;
};

// In bytes of mask, one per pixel: 512 frames of 64 by 64 just fit.
inline constexpr uint64_t FRAME_CACHE_BUDGET = 2097152;
inline constexpr int LOOKAHEAD_STEPS = 12;
inline constexpr double LOOKAHEAD_STEP = 1.0 / 30.0;

// Animated icons and their cached frames in the glyph atlas.
struct AnimatedIconStore {
  std::unordered_map<uint64_t, AnimatedIconDoc, base::FxIdHash> icons;
  std::unordered_map<AnimFrameKey, AnimFrameEntry, AnimFrameKeyHash> frames;
  std::vector<uint8_t> main_mask, lookahead_mask;
  AnimScratch scratch;
  // Sum of the mask sizes in frames; keep it in step when adding, resizing or erasing entries.
  uint64_t total_bytes = 0;
  bool registered = false;
  bool changed = false;

  // Stores or replaces the document; false when the table is full.
  bool insert(uint64_t icon, AnimatedIconDoc doc);
};

struct AnimatedIconQuad {
  uint8_t code = 3;  // 0..2 the AnimActivity, 3 unavailable
  // On the now clock, not the animation's own t; meaningful with SteadyUntil.
  double next_change = 0;
  float x = 0, y = 0;
  float width = 0, height = 0;
  float u = 0, v = 0;
  // True when the slot was written under the atlas's present fill serial.
  bool fresh = false;
};

struct RenderResult {
  uint8_t code;  // 0..2 the AnimActivity, 3 no such icon
  double next_change;
};

// Renders into the store's main mask, looking ahead to replace Changing by
// the time of the next visible change.
RenderResult render_animated_icon(AnimatedIconStore& store, uint64_t icon, uint32_t size,
                                  float pixel_scale, bool mirror, double now, double t);

AnimatedIconQuad animated_icon_slot(AnimatedIconStore& store, IconAtlas& atlas, uint64_t icon,
                                    uint32_t size, float exact_size, float x, float y, bool mirror,
                                    double now, double start, uint64_t instance);
// Unlike animated_icon_slot, this only refills slots that exist and returns code 3 if it cannot.
AnimatedIconQuad advance_animated_icon(AnimatedIconStore& store, IconAtlas& atlas, uint64_t icon,
                                       uint32_t size, float exact_size, float x, float y,
                                       bool mirror, double now, double start, uint64_t instance);
// True only when both slots are present, valid and of the expected size.
bool animated_icon_slots_ready(const AnimatedIconStore& store, const IconAtlas& atlas,
                               uint64_t icon, uint32_t size, float exact_size, bool mirror,
                               uint64_t instance);
bool icon_animation_running(const AnimatedIconStore& store, uint64_t icon, double now,
                            double start);
void anim_frame_cache_upkeep(AnimatedIconStore& store);

}  // namespace tarn::icon
