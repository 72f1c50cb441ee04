/*
 * Keeps a player's state machine in step with its model and decoder. sync turns decoder reports,
 * clock corrections, seeks, play or pause and rate changes into events, in that order; apply_event
 * passes each to transition, and run carries out the answered actions on the decoder and the sound
 * clock. audio_step builds on sync to start and end sound-only playback. The generation number
 * ties the decoder's end mark and seek requests to the latest seek.
 */
#include "tarn-media/presenter.h"

#include <algorithm>
#include <cmath>

#include "tarn-media/vblank_timing.h"
#include "tarn-media/video_log.h"

namespace tarn {
namespace {

// In seconds, used when the display timing has no period; the lead is then about 8.3 ms.
constexpr double kDefaultPeriod = 0.016666667;

template <class T>
bool holds(const PlayerState& state) {
  return std::holds_alternative<T>(state.state);
}

// Compares only which alternative is held, so a new position or anchor within the same state is
// not logged.
bool same_variant(const PlayerState& a, const PlayerState& b) {
  return a.state.index() == b.state.index();
}

}  // namespace

double present_lead() {
  const VblankTiming timing = vblank_timing();
  const double period =
      timing.period ? std::chrono::duration<double>(*timing.period).count() : kDefaultPeriod;
  return period / 2.0;
}

void Presenter::drain_events(PlayerModel& model) {
  if (!decoder) return;
  std::vector<DecoderEvent> events;
  {
    // The events are swapped out so that they are handled with the mutex released: run takes the
    // same mutex to post a seek.
    std::lock_guard lock(decoder->mutex);
    events.swap(decoder->events);
  }
  for (DecoderEvent& event : events) {
    if (auto* opened = std::get_if<DecoderEvent::Opened>(&event.kind)) {
      decoder_media = opened->media;
      // A decoder started again later reports Opened too; the model takes only the first, so its
      // version does not move again.
      if (!model.media && !model.failed())
        model.apply(PlayerCommand{PlayerCommand::Opened{opened->media}});
      apply_event(model, playback::DecoderOpened{});
    } else if (auto* failed = std::get_if<DecoderEvent::Failed>(&event.kind)) {
      if (video_log_level() >= VideoLogLevel::Changes) video_log("failed: " + failed->message);
      model.apply(PlayerCommand{PlayerCommand::Fail{failed->message}});
      decoder.reset();
      apply_event(model, playback::DecoderFailed{});
      return;
    } else {
      // The remaining report drops the decoder without failing the model. The rest of the batch
      // came from that decoder, so it is left unhandled, as after a failure.
      decoder.reset();
      apply_event(model, playback::Reset{current_picture.value_or(0.0)});
      return;
    }
  }
}

void Presenter::sync(PlayerModel& model, MediaInstant present, bool kick) {
  drain_events(model);
  if (model.failed()) {
    // This branch runs on every sync while the model is failed, so transition gets DecoderFailed
    // repeatedly.
    if (decoder) decoder->request_stop();
    decoder.reset();
    apply_event(model, playback::DecoderFailed{});
    return;
  }
  if (auto* playing = std::get_if<PlayerState::Playing>(&state.state)) {
    // The shared clock may hold a newer anchor than the state machine. It is adopted before
    // follow_transport, which works out a sound-only player's stopping point from it.
    const std::optional<Anchor> read = clock->read();
    if (read && !(*read == playing->clock)) apply_event(model, playback::Correct{*read});
  }
  const double lead = present_lead();
  // The exchange makes each seek run once. It goes before the transport change, so a Play after
  // the end, which sets a pending seek to 0, jumps first and resumes second.
  if (std::optional<double> target = std::exchange(model.pending_seek, std::nullopt))
    apply_event(model, playback::Jump{*target});
  follow_transport(model, present, lead);
  // last_rate begins at 0, so the first sync at the default rate of 1 sends a Retime. A NaN rate
  // never equals the last one and is sent each time.
  if (model.rate != last_rate || std::isnan(model.rate) || std::isnan(last_rate)) {
    last_rate = model.rate;
    apply_event(model, playback::Retime{double{model.rate}, present});
  }
  follow_sound_settings(model);
  // A paused player with pictures still opens, to get its first picture; a sound-only one waits
  // for play.
  if (kick && holds<PlayerState::Idle>(state)) {
    if (model.playing())
      apply_event(model, playback::Open{true});
    else if (!current_picture && !audio_only)
      apply_event(model, playback::Open{false});
  }
}

// Sends an event only when playing differs from the last value seen. A halt prefers the time of
// the picture on the surface, since that is what stays visible, and otherwise uses the position
// held by the current state, or 0 after a failure.
void Presenter::follow_transport(PlayerModel& model, MediaInstant present, double lead) {
  const bool playing = model.playing();
  if (playing == model_playing) return;
  model_playing = playing;
  if (playing) {
    apply_event(model, playback::Resume{lead, double{model.rate}, present});
    return;
  }
  double at = 0.0;
  if (current_picture)
    at = *current_picture;
  else if (auto* s = std::get_if<PlayerState::Idle>(&state.state))
    at = s->at;
  else if (auto* o = std::get_if<PlayerState::Opening>(&state.state))
    at = o->at;
  else if (auto* b = std::get_if<PlayerState::Buffering>(&state.state))
    at = b->at;
  else if (auto* p = std::get_if<PlayerState::Paused>(&state.state))
    at = p->at;
  else if (auto* e = std::get_if<PlayerState::Ended>(&state.state))
    at = e->at;
  else if (auto* r = std::get_if<PlayerState::Playing>(&state.state))
    at = r->clock.pos;
  // A sound-only player has no picture to stop at: its clock says where
  // the sound was.
  if (audio_only) {
    if (auto* r = std::get_if<PlayerState::Playing>(&state.state)) {
      // The halt keeps the unwrapped time while the model gets the wrapped one: at 130 in a 60 s
      // media, the model shows 10.
      at = r->clock.position_at(present);
      model.position =
          model.duration && *model.duration > 0.0 ? wrap_into(at, *model.duration) : at;
      current_picture = at;
    }
  }
  apply_event(model, playback::Halt{at});
}

void Presenter::follow_sound_settings(const PlayerModel& model) {
  if (!decoder || !decoder_media) return;
  const bool sound_on = decoder_media->has_audio() && !model.muted;
  bool changed = false;
  {
    std::lock_guard lock(decoder->mutex);
    // A volume change alone is ignored while sound is off; turning sound on writes the current
    // volume along with it.
    if (decoder->looping != model.looping ||
        (decoder->sound_wanted && (!sound_on || decoder->volume != model.volume)) ||
        (!decoder->sound_wanted && sound_on)) {
      decoder->looping = model.looping;
      decoder->sound_wanted = sound_on;
      decoder->volume = model.volume;
      changed = true;
    }
  }
  if (changed) decoder->wake.bump();
}

// The state is already the new one when the actions run. Pointers into the old state must not be
// used after this call, so callers copy what they need first.
void Presenter::apply_event(PlayerModel& model, const PlaybackEvent& event) {
  const PlayerState before = state;
  const std::vector<PlaybackAction> actions = transition(state, event);
  if (video_log_level() >= VideoLogLevel::Changes && !same_variant(before, state))
    video_log(debug_text(before) + " -> " + debug_text(state));
  for (const PlaybackAction& action : actions)
    run(model, action);
}

void Presenter::run(PlayerModel& model, const PlaybackAction& action) {
  if (const auto* start = std::get_if<PlaybackAction::Start>(&action.kind)) {
    double at = start->at;
    // Media time can run past one lap, so the start is brought back into the media: 65 in 60 s
    // starts at 5.
    if (model.duration && *model.duration > 0.0) {
      at = std::fmod(at, *model.duration);
      if (at < 0.0) at += *model.duration;
    }
    const MediaInstant now = std::chrono::steady_clock::now();
    open_instant = now;
    if (decoder) decoder->request_stop();
    decoder =
        start_decoder(DecoderStart{at, generation, model.looping, !model.muted, model.volume, now});
  } else if (const auto* seek = std::get_if<PlaybackAction::SeekTo>(&action.kind)) {
    // Counted up even without a decoder, so the next start carries the new number. Pictures and an
    // end mark from before the seek then no longer match and are passed over.
    ++generation;
    if (decoder) {
      {
        std::lock_guard lock(decoder->mutex);
        decoder->seek_request = SeekRequest{seek->at, generation};
      }
      decoder->wake.bump();
    }
    current_picture.reset();
  } else if (std::holds_alternative<PlaybackAction::Stop>(action.kind)) {
    clock->write(std::nullopt);
  } else if (const auto* running = std::get_if<PlaybackAction::Run>(&action.kind)) {
    clock->write(running->clock);
  }
}

void Presenter::audio_step(PlayerModel& model, MediaInstant now) {
  sync(model, now, true);
  if (auto* buffering = std::get_if<PlayerState::Buffering>(&state.state)) {
    // Sound has no picture to wait for, so buffering ends at once, with no lead. The position is
    // copied because apply_event replaces the state it is read from.
    const double at = buffering->at;
    current_picture = at;
    apply_event(model, playback::FirstPicture{at, 0.0, double{model.rate}, now});
  }
  auto* playing = std::get_if<PlayerState::Playing>(&state.state);
  if (playing == nullptr || !decoder) return;
  bool ended = false;
  {
    std::lock_guard lock(decoder->mutex);
    ended = decoder->ended && *decoder->ended == generation;
  }
  const double d = model.duration.value_or(0.0);
  if (!ended || d <= 0.0) return;
  const Anchor clock_now = playing->clock;
  // The end of the lap the anchor lies in: position 70 with a duration of 60 gives 120.
  const double lap_end = std::floor(clock_now.pos / d) * d + d;
  if (clock_now.position_at(now) < lap_end) return;
  reach_end(model, d, d);
}

void Presenter::reach_end(PlayerModel& model, double duration, double last_shown) {
  model.position = duration;
  if (model.playing() && model.looping) {
    model.position = 0.0;
    // The loop restarts through the next sync, which turns this into a Jump; until then the state
    // machine stays as it is.
    model.pending_seek = 0.0;
    return;
  }
  if (model.playing()) {
    model.transport.state = Transport::Ended{};
    ++model.version;
  }
  apply_event(model, playback::ReachEnd{last_shown});
  // Without this the next sync would take the end for a pause and send a Halt.
  model_playing = model.playing();
}

void Presenter::shutdown() {
  clock->write(std::nullopt);
  // Moving the pointer out leaves decoder null, so a second call finds nothing to stop.
  if (std::shared_ptr<DecoderControl> link = std::move(decoder)) link->request_stop();
}

std::optional<double> Presenter::live_position(MediaInstant now) const {
  if (!audio_only) return std::nullopt;
  const std::optional<Anchor> anchor = clock->read();
  // Written as a negated comparison so that a NaN duration is refused along with zero and negative
  // ones, before wrap_into divides by it.
  if (!anchor || !decoder_media || !(decoder_media->duration > 0.0)) return std::nullopt;
  return wrap_into(anchor->position_at(now), decoder_media->duration);
}

}  // namespace tarn
