// The painted frame's side of a player with pictures: which decoded
// picture goes on the surface for the vblank a frame aims at, when the
// clock ran ahead of the decoder, when the media ended, and when the
// player next needs a frame.

#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "tarn-core/trace.h"
#include "tarn-media/presenter.h"
#include "tarn-media/video_log.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// A step after a longer pause than this (a hidden window, a stalled
// loop) restarts a silent clock from the picture on the surface; a pause
// as long as the one before is the window's own pace (a software GPU
// painting twice a second), and the clock runs on through it.
constexpr auto kLongGap = std::chrono::milliseconds(250);

bool stalled(std::optional<MediaInstant::duration> gap,
             std::optional<MediaInstant::duration> before) {
  return gap && *gap > kLongGap && (!before || *gap > 2 * *before);
}

std::int64_t microseconds_between(MediaInstant from, MediaInstant to) {
  return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// Where a lap of `duration` that `m` lies in ends; `m` + one interval
// when that is later, or with no duration.
double end_limit(double m, double interval, double duration) {
  double limit = m + interval;
  if (duration > 0.0) limit = std::max(limit, std::floor(m / duration) * duration + duration);
  return limit;
}

}  // namespace

double Presenter::frame_interval() const {
  return decoder_media ? decoder_media->frame_interval : 1.0 / 30.0;
}

bool Presenter::frame_step(PlayerModel& model, NativeSurface& surface, MediaInstant now,
                           MediaInstant present) {
  const Clock::time_point began = Clock::now();
  const std::optional<MediaInstant> previous = std::exchange(last_step, now);
  const std::optional<MediaInstant::duration> gap =
      previous ? std::optional(now - *previous) : std::nullopt;
  const std::optional<MediaInstant::duration> gap_before = std::exchange(last_gap, gap);
  if (decoder) {
    std::lock_guard link(decoder->mutex);
    decoder->heartbeat = now;
  }
  sync(model, present, true);
  if (model.failed()) {
    next_wake.reset();
    return false;
  }
  const double lead = present_lead();
  if (stalled(gap, gap_before)) rebase_after_gap(model, present, lead);
  const std::optional<double> shown = current_picture;
  choose_picture(model, surface, present, lead);
  next_wake = wake_after(now);
  if (video_log_level() >= VideoLogLevel::Frames) {
    const std::string picture = current_picture && current_picture != shown
                                    ? fmt::format(" picture {:.4f}", *current_picture)
                                    : std::string();
    const std::string due = next_wake
                                ? fmt::format("Some({})", microseconds_between(now, *next_wake))
                                : std::string("None");
    video_log(fmt::format(
        "pull {} ns, target +{} us{}, due +{} us",
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - began).count(),
        microseconds_between(now, present), picture, due));
  }
  return next_wake.has_value();
}

// The sound keeps its own time: only a silent clock is moved back to the
// picture that stayed on the surface through the gap.
void Presenter::rebase_after_gap(PlayerModel& model, MediaInstant present, double lead) {
  const bool audible = !model.muted && decoder_media && decoder_media->has_audio();
  if (audible || !current_picture || !std::holds_alternative<PlayerState::Playing>(state.state))
    return;
  apply_event(model, playback::Rebase{*current_picture, lead, present});
}

void Presenter::choose_picture(PlayerModel& model, NativeSurface& surface, MediaInstant present,
                               double lead) {
  if (!decoder) return;
  if (std::optional<QueuedPicture> picture = take_picture(present)) {
    decoder->wake.bump();
    const double time = picture->time;
    present_picture(model, surface, std::move(*picture));
    if (std::holds_alternative<PlayerState::Buffering>(state.state))
      apply_event(model, playback::FirstPicture{time, lead, double{model.rate}, present});
    return;
  }
  if (std::holds_alternative<PlayerState::Playing>(state.state))
    check_end_or_starve(model, present);
}

// Stale pictures go first; a playing clock takes the latest picture that
// is due and releases the late ones unshown.
std::optional<QueuedPicture> Presenter::take_picture(MediaInstant present) {
  std::lock_guard link(decoder->mutex);
  std::deque<QueuedPicture>& queue = decoder->pictures;
  while (!queue.empty() && queue.front().generation != generation)
    queue.pop_front();
  std::optional<QueuedPicture> taken;
  const auto take_front = [&] {
    taken = std::move(queue.front());
    queue.pop_front();
  };
  if (const auto* playing = std::get_if<PlayerState::Playing>(&state.state)) {
    const double c = playing->clock.position_at(present);
    while (!queue.empty() && queue.front().time <= c)
      take_front();
  } else if (!queue.empty() &&
             (std::holds_alternative<PlayerState::Buffering>(state.state) ||
              (std::holds_alternative<PlayerState::Paused>(state.state) && !current_picture))) {
    take_front();
  }
  return taken;
}

void Presenter::check_end_or_starve(PlayerModel& model, MediaInstant present) {
  bool ended = false;
  {
    std::lock_guard link(decoder->mutex);
    if (!decoder->pictures.empty()) return;
    ended = decoder->ended && *decoder->ended == generation;
  }
  const auto& playing = std::get<PlayerState::Playing>(state.state);
  const double c = playing.clock.position_at(present);
  const double m = current_picture.value_or(playing.clock.pos);
  const double interval = frame_interval();
  const double d = model.duration.value_or(0.0);
  if (!ended) {
    if (c > 2.0 * interval + m + 0.1) apply_event(model, playback::Starve{m + interval});
    return;
  }
  if (c < end_limit(m, interval, d)) return;
  reach_end(model, d, m);
}

void Presenter::present_picture(PlayerModel& model, NativeSurface& surface, QueuedPicture picture) {
  if (!decoder_media || !decoder_media->picture) return;
  const std::uint64_t sequence = ++model.presented;
  if (base::Result<void> shown = surface.present_picture(std::move(picture.picture), sequence,
                                                         decoder_media->picture->rotation);
      !shown) {
    model.apply(PlayerCommand{PlayerCommand::Fail{std::move(shown.error())}});
    return;
  }
  const double lap = decoder_media->duration;
  if (lap > 0.0 && current_picture &&
      std::floor(picture.time / lap) > std::floor(*current_picture / lap))
    ++model.version;
  current_picture = picture.time;
  model.position = model.duration && *model.duration > 0.0
                       ? wrap_into(picture.time, *model.duration)
                       : picture.time;
  if (std::optional<MediaInstant> opened = std::exchange(open_instant, std::nullopt)) {
    trace_mark("video.first_frame.shown");
    if (video_log_level() >= VideoLogLevel::Changes)
      video_log(fmt::format("first picture on the surface at {} us",
                            microseconds_between(*opened, Clock::now())));
  }
}

std::optional<MediaInstant> Presenter::wake_after(MediaInstant now) const {
  const auto* playing = std::get_if<PlayerState::Playing>(&state.state);
  if (playing == nullptr) return std::nullopt;
  double due = current_picture.value_or(playing->clock.pos) + frame_interval();
  if (decoder) {
    std::lock_guard link(decoder->mutex);
    if (!decoder->pictures.empty()) due = decoder->pictures.front().time;
  }
  const std::optional<MediaInstant> next = playing->clock.instant_of(due);
  if (!next) return std::nullopt;
  return std::max(*next, now);
}

}  // namespace tarn
