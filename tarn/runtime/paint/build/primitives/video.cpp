/*
 * Puts video surfaces into the display list and steps their players, gathering in a VideoPass what
 * the next frame needs. step_video turns a player's report into a VideoFrameDue, and
 * note_video_frame turns that into a wake or a redraw and folds the frame's identity into the pass
 * signature.
 */
#include "tarn/runtime/paint/build/primitives/video.h"

#include <bit>
#include <chrono>

#include "tarn-core/native_surface.h"
#include "tarn/runtime/motion/motion_state.h"

namespace tarn {
namespace {

// A frame due this close is drawn now rather than woken for.
constexpr double kWakeSlack = 0.002;

// Adding the mixed terms makes the signature independent of the order in which videos are noted.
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
  // The instance count at this moment fixes the surface's depth, so call this exactly where the
  // video falls in paint order.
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
        // Only the soonest wake is kept, on both clocks: with clock 10, motion time 4, scale 0.5
        // and a frame due at 10.05, it is 10.05 and 4.025.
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

void step_video(VideoPass& pass, PaintCycleState& cycle, const NativeSurface& surface,
                const MotionState& motion) {
  const std::shared_ptr<SurfacePlayer> player = surface.player();
  if (!player) return;
  using Seconds = std::chrono::duration<double>;
  const std::optional<Instant>& anchor = motion.clock_anchor;
  const FrameTime time = anchor ? FrameTime{*anchor + std::chrono::duration_cast<Instant::duration>(
                                                          Seconds(motion.clock))}
                                : FrameTime{motion.clock};
  const PaintReport report = player->paint_step(time);
  VideoFrameDue due;
  due.kind = VideoFrameDue::Kind::Unknown;
  // Without an anchor the reported instant cannot be put on the motion clock, so the kind stays
  // Unknown and a pending frame asks for a redraw.
  if (anchor && report.next_wake) {
    due.kind = VideoFrameDue::Kind::At;
    due.at = Seconds(*report.next_wake - *anchor).count();
  }
  const std::shared_ptr<const SurfaceFrame> frame = surface.current_frame();
  // The rotation keeps equal numbers from cancelling: version 3 and sequence 3 would otherwise
  // give 0, as would 4 and 4.
  due.identity = report.version ^ std::rotl(frame ? frame->sequence : 0, 17);
  due.pending = report.wants_frames;
  const auto surface_key =
      std::rotl(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&surface)), 32);
  note_video_frame(pass, cycle, due, surface_key, motion.clock, motion.time, motion.time_scale);
}

}  // namespace tarn
