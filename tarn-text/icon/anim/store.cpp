/*
 * Turns an icon, a size and a clock reading into a textured quad in the atlas, rendering again
 * only when the cached frame may have changed. Both quad calls go through query, which finds the
 * cached entry, reuses it while its timing allows, and otherwise renders into the store's main
 * mask and compares pixels before it touches the atlas. An entry has up to two slots, so a new
 * frame can be written beside the one last shown. Queries set the used flags, and the upkeep call
 * evicts by them and then clears them.
 */
#include "tarn-text/icon/anim/store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarn-text/icon/icon_key.h"

namespace tarn::icon {
namespace {

struct Instance {
  const AnimatedIconDoc* doc = nullptr;
  double t = 0;
  AnimFrameKey key;
  float pixel_scale = 0;
};

std::optional<Instance> instance_of(const AnimatedIconStore& store, uint64_t icon, uint32_t size,
                                    float exact_size, bool mirror, double now, double start,
                                    uint64_t instance) {
  if (size < 1 || size > 2044 || store.icons.empty()) return std::nullopt;
  auto it = store.icons.find(icon);
  if (it == store.icons.end()) return std::nullopt;
  Instance out;
  out.doc = &it->second;
  // A looping icon runs on now and is keyed with instance 0, so all its instances share one cached
  // frame. Other icons count from start and never go below 0: with now 5 and start 3.5, t is 1.5.
  out.t = out.doc->loops_forever ? now : std::max(now - start, 0.0);
  out.key = {icon, out.doc->loops_forever ? 0 : instance, icon_key_bits(size, exact_size, mirror)};
  out.pixel_scale = icon_key_pixel_scale(out.key.bits);
  return out;
}

void count_used(IconAtlas& atlas, const AtlasSlot& slot) {
  if (atlas.slot_valid(slot)) atlas.count_slot_used(slot);
}

// Tells whether the entry was written under the atlas's present fill serial. Serial 0 means never
// filled, so it does not count as fresh even if the atlas also reports 0.
bool fresh(const AnimFrameEntry& e, const IconAtlas& atlas) {
  return e.fill_serial != 0 && e.fill_serial == atlas.fill_serial();
}

AnimatedIconQuad answer(const AtlasSlot& slot, AnimActivity activity, double next, float x, float y,
                        uint32_t size, bool is_fresh) {
  AnimatedIconQuad q;
  q.code = static_cast<uint8_t>(activity);
  q.next_change = next;
  q.x = x;
  q.y = y;
  q.width = q.height = static_cast<float>(size);
  // The image sits one pixel inside its slot, hence the + 1 on both axes. v runs through pages
  // stacked 2048 rows apart: page 1 with y 10 gives 2059.
  q.u = static_cast<float>(slot.x + 1);
  q.v = static_cast<float>(uint64_t{slot.page} * 2048 + slot.y + 1);
  q.fresh = is_fresh;
  return q;
}

bool reusable(const AnimFrameEntry& e, const IconAtlas& atlas, double t, double now) {
  if (!atlas.slot_valid(e.slots[static_cast<size_t>(e.current)])) return false;
  // A repeated query for the same instant reuses the frame whatever its activity.
  if (std::fabs(t - e.rendered_t) <= 1e-9) return true;
  // For another instant neither clock may have run backwards, as t does after a restart.
  // SteadyUntil also needs its change to be more than a microsecond ahead: with next_change 2.0, a
  // query at 1.9 reuses the frame and one at 2.0 renders again.
  return t >= e.rendered_t && now >= e.rendered_now &&
         (e.activity == AnimActivity::Finished ||
          (e.activity == AnimActivity::SteadyUntil && e.next_change > now + 1e-6));
}

void mirror_rows(std::vector<uint8_t>& mask, uint32_t size) {
  for (uint32_t row = 0; row < size; ++row) {
    auto begin = mask.begin() + static_cast<std::ptrdiff_t>(row) * size;
    std::reverse(begin, begin + size);
  }
}

AnimatedIconQuad query(AnimatedIconStore& store, IconAtlas& atlas, uint64_t icon, uint32_t size,
                       float exact_size, float x, float y, bool mirror, double now, double start,
                       uint64_t instance, bool advance) {
  const auto inst = instance_of(store, icon, size, exact_size, mirror, now, start, instance);
  if (!inst) return {};
  auto found = store.frames.find(inst->key);
  AnimFrameEntry* entry = found == store.frames.end() ? nullptr : &found->second;
  // Advancing never allocates or creates an entry. Without an entry whose current slot is still
  // valid it answers code 3.
  if (advance &&
      (entry == nullptr || !atlas.slot_valid(entry->slots[static_cast<size_t>(entry->current)]))) {
    return {};
  }
  // Counts the slot not shown as well, so both stay marked as used in the atlas. It dereferences
  // entry, so call it only where entry is known to be non-null.
  auto count_both = [&] {
    if (advance) return;
    for (const AtlasSlot& s : entry->slots)
      count_used(atlas, s);
  };
  if (entry != nullptr && reusable(*entry, atlas, inst->t, now)) {
    entry->used = true;
    count_both();
    return answer(entry->slots[static_cast<size_t>(entry->current)], entry->activity,
                  entry->next_change, x, y, size, fresh(*entry, atlas));
  }
  const RenderResult r =
      render_animated_icon(store, icon, size, inst->pixel_scale, mirror, now, inst->t);
  if (r.code == 3) return {};
  const auto activity = static_cast<AnimActivity>(r.code);
  const std::span<const uint8_t> frame(store.main_mask);

  if (entry != nullptr) {
    const int c = entry->current;
    const AtlasSlot& cur = entry->slots[static_cast<size_t>(c)];
    // The pixels did not change, so only the timing is renewed. The slot, the mask and fill_serial
    // stay as they are, and the atlas is not written.
    if (atlas.slot_valid(cur) &&
        std::equal(frame.begin(), frame.end(), entry->mask.begin(), entry->mask.end())) {
      entry->used = true;
      entry->rendered_now = now;
      entry->rendered_t = inst->t;
      entry->activity = activity;
      entry->next_change = r.next_change;
      count_both();
      return answer(cur, activity, r.next_change, x, y, size, fresh(*entry, atlas));
    }
    int o;
    // Picks the slot to write. If the current one is invalid, start over at 0. If it was already
    // filled under this serial, overwrite it and leave the other slot's earlier frame alone;
    // otherwise switch to the other slot. With current 0 filled at serial 7, serial 7 picks 0 and
    // serial 8 picks 1.
    if (!atlas.slot_valid(cur)) {
      o = 0;
    } else if (fresh(*entry, atlas)) {
      o = c;
    } else {
      o = 1 - c;
    }
    AtlasSlot& target = entry->slots[static_cast<size_t>(o)];
    bool written = false;
    if (target.present) {
      written = advance ? atlas.refill_icon_slot(target, target.generation, size, frame)
                        : atlas.upload_icon_slot(target, target.generation, size, frame);
    }
    // A slot that is absent or could not be rewritten is replaced by a new allocation, except when
    // advancing, which gives up and leaves the entry unchanged.
    if (!written) {
      if (advance) return {};
      auto slot = atlas.alloc_icon_slot(size, frame);
      if (!slot) return {};
      target = *slot;
    }
    if (!advance) count_used(atlas, entry->slots[static_cast<size_t>(1 - o)]);
    entry->used = true;
    entry->rendered_now = now;
    entry->rendered_t = inst->t;
    entry->activity = activity;
    entry->next_change = r.next_change;
    entry->current = o;
    entry->fill_serial = atlas.fill_serial();
    if (entry->mask.size() != frame.size()) {
      // The amount removed is capped at the running total so the unsigned subtraction cannot wrap,
      // and the total never ends below this frame's own size.
      const uint64_t removed = std::min<uint64_t>(store.total_bytes, entry->mask.size());
      store.total_bytes =
          std::max<uint64_t>(store.total_bytes - removed + frame.size(), frame.size());
      entry->mask.resize(frame.size());
    }
    std::copy(frame.begin(), frame.end(), entry->mask.begin());
    return answer(entry->slots[static_cast<size_t>(o)], activity, r.next_change, x, y, size, true);
  }

  auto a = atlas.alloc_icon_slot(size, frame);
  if (!a) return {};
  AnimFrameEntry fresh_entry;
  fresh_entry.key = inst->key;
  fresh_entry.slots[0] = *a;
  // The second allocation may invalidate the first slot. In that case the new slot becomes slot 0
  // and slot 1 stays absent until a later query allocates it. If the second allocation fails, the
  // entry also lives with one slot.
  if (auto b = atlas.alloc_icon_slot(size, frame)) {
    if (atlas.slot_valid(*a)) {
      fresh_entry.slots[1] = *b;
    } else {
      fresh_entry.slots[0] = *b;
    }
  }
  fresh_entry.mask.assign(frame.begin(), frame.end());
  store.total_bytes += frame.size();
  fresh_entry.used = true;
  fresh_entry.rendered_now = now;
  fresh_entry.rendered_t = inst->t;
  fresh_entry.activity = activity;
  fresh_entry.next_change = r.next_change;
  fresh_entry.current = 0;
  fresh_entry.fill_serial = atlas.fill_serial();
  // Copied out first because the entry is moved into the map before the answer is built.
  const AtlasSlot slot0 = fresh_entry.slots[0];
  store.frames.emplace(inst->key, std::move(fresh_entry));
  return answer(slot0, activity, r.next_change, x, y, size, true);
}

}  // namespace

bool AnimatedIconStore::insert(uint64_t icon, AnimatedIconDoc doc) {
  auto it = icons.find(icon);
  if (it != icons.end()) {
    it->second = std::move(doc);
  } else {
    // The table holds at most 256 documents. Replacing a known icon succeeds even when it is full.
    if (icons.size() > 255) return false;
    icons.emplace(icon, std::move(doc));
  }
  changed = true;
  registered = true;
  return true;
}

RenderResult render_animated_icon(AnimatedIconStore& store, uint64_t icon, uint32_t size,
                                  float pixel_scale, bool mirror, double now, double t) {
  auto it = store.icons.find(icon);
  if (it == store.icons.end()) return {3, 0};
  const AnimatedIconDoc& doc = it->second;
  const size_t area = static_cast<size_t>(size) * size;
  store.main_mask.resize(area);
  const FrameActivity a =
      render_animated_frame(doc, size, pixel_scale, 0, 0, t, now, store.main_mask, store.scratch);
  if (mirror) mirror_rows(store.main_mask, size);
  // Only a Changing result needs the look-ahead, so the code returned for a known icon is never 0.
  if (a.activity != AnimActivity::Changing) {
    return {static_cast<uint8_t>(a.activity), a.next_change};
  }
  store.lookahead_mask.resize(area);
  // Probes up to 12 steps of 1/30 s, moving t and now together, in a separate mask so that
  // main_mask keeps the frame to upload. If the third probe is the first to differ, the next
  // change is reported at now + 0.1.
  for (int k = 1; k <= LOOKAHEAD_STEPS; ++k) {
    const double dt = k * LOOKAHEAD_STEP;
    const FrameActivity probe = render_animated_frame(
        doc, size, pixel_scale, 0, 0, t + dt, now + dt, store.lookahead_mask, store.scratch);
    if (mirror) mirror_rows(store.lookahead_mask, size);
    if (store.lookahead_mask != store.main_mask) {
      return {static_cast<uint8_t>(AnimActivity::SteadyUntil), now + dt};
    }
    // Up to this probe the image has not changed, so the probe's own steady period can stand in
    // for the remaining steps.
    if (probe.activity == AnimActivity::SteadyUntil) {
      return {static_cast<uint8_t>(AnimActivity::SteadyUntil), probe.next_change};
    }
    if (probe.activity == AnimActivity::Finished)
      return {static_cast<uint8_t>(AnimActivity::Finished), 0};
  }
  // Nothing visible changed in the 0.4 s covered by the probes, so the caller is told to look
  // again when they run out.
  return {static_cast<uint8_t>(AnimActivity::SteadyUntil), now + 0.4};
}

AnimatedIconQuad animated_icon_slot(AnimatedIconStore& store, IconAtlas& atlas, uint64_t icon,
                                    uint32_t size, float exact_size, float x, float y, bool mirror,
                                    double now, double start, uint64_t instance) {
  return query(store, atlas, icon, size, exact_size, x, y, mirror, now, start, instance, false);
}

AnimatedIconQuad advance_animated_icon(AnimatedIconStore& store, IconAtlas& atlas, uint64_t icon,
                                       uint32_t size, float exact_size, float x, float y,
                                       bool mirror, double now, double start, uint64_t instance) {
  return query(store, atlas, icon, size, exact_size, x, y, mirror, now, start, instance, true);
}

bool animated_icon_slots_ready(const AnimatedIconStore& store, const IconAtlas& atlas,
                               uint64_t icon, uint32_t size, float exact_size, bool mirror,
                               uint64_t instance) {
  // The times are passed as 0 because only the key is used here, and the key does not depend on
  // them.
  const auto inst = instance_of(store, icon, size, exact_size, mirror, 0, 0, instance);
  if (!inst) return false;
  auto it = store.frames.find(inst->key);
  if (it == store.frames.end()) return false;
  for (const AtlasSlot& s : it->second.slots) {
    if (!s.present || s.width != size + 2 || s.height != size + 2 || !atlas.slot_valid(s))
      return false;
  }
  return true;
}

bool icon_animation_running(const AnimatedIconStore& store, uint64_t icon, double now,
                            double start) {
  auto it = store.icons.find(icon);
  if (it == store.icons.end()) return false;
  // Must follow the same clock rule as instance_of, or this answer would disagree with the frames
  // that are drawn.
  const double t = it->second.loops_forever ? now : std::max(now - start, 0.0);
  return fold_activity(it->second, t, now).activity != AnimActivity::Finished;
}

void anim_frame_cache_upkeep(AnimatedIconStore& store) {
  if (!store.registered) return;
  // Over budget, entries not queried since the last upkeep are dropped and the total is recounted
  // from the survivors. Entries in use stay even if they exceed the budget by themselves.
  if (store.total_bytes > FRAME_CACHE_BUDGET) {
    std::erase_if(store.frames, [](const auto& kv) { return !kv.second.used; });
    store.total_bytes = 0;
    for (const auto& [key, entry] : store.frames)
      store.total_bytes += entry.mask.size();
  }
  for (auto& [key, entry] : store.frames)
    entry.used = false;
}

}  // namespace tarn::icon
