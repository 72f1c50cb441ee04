#include "tarn/runtime/frame/frame_signature.h"

#include <algorithm>
#include <cstring>

#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

bool live_value_quiet(const Runtime& rt) {
  const bool shared_live = rt.wake.slot.flags() == 1;
  switch (rt.wake.live_kind) {
    case LiveKind::Surface:
      return true;
    case LiveKind::WakeByte:
      return !shared_live;
    case LiveKind::Always:
      return false;
    case LiveKind::Second:
      return rt.wake.live_second == 0 && !shared_live;
  }
  return false;
}

bool nothing_pending(const Runtime& rt) {
  return rt.commit.dirty == 0 && !rt.pending.holds_pending_lists() && rt.commit.relayout == 0;
}

// Steps that both tests share; `pending` adds the pending-work step that
// only the settle test takes.
bool quiet(const Runtime& rt, bool busy, bool pending) {
  if (busy) return false;
  if (pending && !nothing_pending(rt)) return false;
  if (!rt.input.input_queue.empty()) return false;
  if (!live_value_quiet(rt)) return false;
  return rt.frame_state.settle_state == SettleState::Settled;
}

bool same_format(const SurfaceFormat& a, const SurfaceFormat& b) {
  if (a.tag != b.tag) return false;
  return a.tag != kParameterisedFormat || a.payload == b.payload;
}

bool same_color(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

bool same_instances(std::span<const Instance> a, std::span<const Instance> b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

bool atlas_waits(const Runtime& rt) {
  if (!rt.texts.text) return false;
  const GlyphAtlas& atlas = rt.texts.text->atlas;
  for (std::size_t i = 0; i < atlas.page_count(); ++i)
    if (atlas.page(static_cast<std::uint16_t>(i)).dirty) return true;
  return false;
}

std::array<float, 4> clear_color_of(const Runtime& rt) {
  const Color c = rt.window_clear_color();
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

bool host_present_allowed(std::optional<FrameSignature>& slot, const Runtime& runtime,
                          const SurfaceConfig& surface, bool busy, std::optional<Instant> instant,
                          bool record, bool unskippable) {
  if (!quiet(runtime, busy, true)) {
    slot.reset();
    return false;
  }
  if (runtime.next_deadline_in(instant)) {
    slot.reset();
    return false;
  }
  if (!record) {
    slot.reset();
    return true;
  }
  FrameSignature& sig = slot ? *slot : slot.emplace();
  if (unskippable) {
    sig.instances.clear();
  } else {
    sig.instances.assign(runtime.paint.display_list.instances.begin(),
                         runtime.paint.display_list.instances.end());
  }
  sig.clear_color = clear_color_of(runtime);
  sig.width = surface.width;
  sig.height = surface.height;
  sig.format = surface.format;
  sig.scale = runtime.metrics.scale_factor;
  sig.srgb = runtime.paint.srgb_colors;
  sig.clear_transparent = runtime.paint.clear_transparent;
  sig.unskippable = unskippable;
  return true;
}

bool host_frame_unchanged(const std::optional<FrameSignature>& slot, const Runtime& runtime,
                          const SurfaceConfig& surface, bool busy, std::optional<Instant> instant) {
  if (!slot) return false;
  const FrameSignature& sig = *slot;
  if (!quiet(runtime, busy, false) || runtime.next_deadline_in(instant)) return false;
  return !sig.unskippable && sig.width == surface.width && sig.height == surface.height &&
         same_format(sig.format, surface.format) && sig.srgb == runtime.paint.srgb_colors &&
         sig.scale == runtime.metrics.scale_factor &&
         same_color(sig.clear_color, clear_color_of(runtime)) &&
         sig.clear_transparent == runtime.paint.clear_transparent &&
         runtime.window.native_surfaces == 0 && runtime.paint.backdrop_regions == 0 &&
         !atlas_waits(runtime) &&
         same_instances(runtime.paint.display_list.instances, sig.instances);
}

}  // namespace tarn
