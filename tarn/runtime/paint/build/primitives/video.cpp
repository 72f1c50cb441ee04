#include "tarn/runtime/paint/build/primitives/video.h"

#include <bit>

namespace tarn {
namespace {

// A frame due this close is drawn now rather than woken for.
constexpr double kWakeSlack = 0.002;

uint64_t folded(uint64_t signature, uint64_t identity, uint64_t surface_key) {
  return signature + std::rotl((identity ^ surface_key) * 0x9E3779B97F4A7C15ull, 31);
}

}  // namespace

void push_video_entry(DisplayList& list, const VideoEntry& entry, const Vec4& clip,
                      const ClipFade& fade, float opacity) {
  SurfacePlacement placement;
  placement.rect = entry.rect;
  placement.radii = entry.radii;
  placement.clip = clip;
  placement.fade = pack_clip_fade(fade, clip);
  placement.draw_index = static_cast<uint32_t>(list.instances.size());
  placement.opacity = opacity;
  placement.fit = entry.fit;
  placement.surface_mode = entry.surface_mode;
  placement.surface = entry.surface;
  list.surfaces.push_back(std::move(placement));
}

void note_video_frame(VideoPass& pass, PaintCycleState& cycle, const VideoFrameDue& due,
                      uint64_t surface_key, double clock, double motion_time, float time_scale) {
  switch (due.kind) {
    case VideoFrameDue::Kind::NoFrame:
      return;
    case VideoFrameDue::Kind::Unknown:
      if (due.pending) pass.redraw = 1;
      break;
    case VideoFrameDue::Kind::At: {
      const double delay = due.at - clock;
      if (due.pending && delay > kWakeSlack) {
        cycle.other_motion = true;
        if (!pass.earliest_wake || pass.earliest_wake->clock > clock + delay)
          pass.earliest_wake = EarliestWake{clock + delay, motion_time + delay * time_scale};
      } else if (due.pending) {
        pass.redraw = 1;
      }
      break;
    }
  }
  pass.signature = folded(pass.signature, due.identity, surface_key);
}

}  // namespace tarn
