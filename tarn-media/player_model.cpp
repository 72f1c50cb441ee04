/*
 * Applies commands to a player's model and keeps its fallback position. A reducer edits the model
 * in place: a seek is parked in pending_seek until a tick or the presenter's sync takes it, and
 * ticks move the position on from an anchor. Replacing the Playing state drops that anchor, so the
 * next tick starts afresh from the stored position. The version moves when an open succeeds, a
 * failure lands or playback ends.
 */
#include "tarn-media/player_model.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

// The smaller of the two; a NaN on one side yields the other.
double min_of(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

}  // namespace

// fmod keeps the sign of the position, hence the added duration: with a duration of 10, -3 gives
// 7, 25 gives 5 and exactly 10 gives 0.
double wrap_into(double position, double duration) {
  if (std::isnan(position)) return duration;
  double wrapped = std::fmod(position, duration);
  if (wrapped < 0.0) wrapped += duration;
  return std::min(wrapped, duration);
}

PlayerModel PlayerModel::opened_as(bool audio_only) {
  PlayerModel model;
  model.audio_only = audio_only;
  model.muted = !audio_only;
  return model;
}

// The command is a by-value copy visited as an lvalue, so the Opened and Fail overloads can move
// media and text out of it.
PlayerEffect PlayerModel::apply(PlayerCommand command) {
  struct Reducer {
    PlayerModel& m;

    void fail(std::string text) {
      // The first failure wins: a later one neither replaces the message nor makes it reportable
      // again.
      if (m.failed()) return;
      m.transport.state = Transport::Failed{std::move(text), false};
      ++m.version;
    }
    PlayerEffect operator()(PlayerCommand::Play) {
      if (m.failed()) return PlayerEffect::None;
      if (m.ended()) {
        m.pending_seek = 0.0;
        m.position = 0.0;
      }
      m.transport.state = Transport::Playing{};
      return PlayerEffect::None;
    }
    PlayerEffect operator()(PlayerCommand::Pause) {
      if (m.playing()) m.transport.state = Transport::Paused{};
      return PlayerEffect::None;
    }
    PlayerEffect operator()(PlayerCommand::Seek seek) {
      // NaN, infinity and negatives become 0, so an infinite seek goes to the start, not the end.
      // Before the open no upper bound is known; Opened applies it to the pending seek later.
      double target = std::isfinite(seek.seconds) && seek.seconds > 0.0 ? seek.seconds : 0.0;
      if (m.duration && !std::isnan(*m.duration)) target = std::min(target, *m.duration);
      m.pending_seek = target;
      m.position = target;
      if (m.playing()) m.transport.state = Transport::Playing{};
      // Seeking away from the end leaves the player paused until a Play.
      if (m.ended()) m.transport.state = Transport::Paused{};
      return PlayerEffect::None;
    }
    PlayerEffect operator()(PlayerCommand::SetRate set) {
      m.rate = set.rate;
      // With the old anchor the new rate would also cover time already played: 5 s since the
      // anchor would count as 10 at rate 2.
      if (m.playing()) m.transport.state = Transport::Playing{};
      return PlayerEffect::None;
    }
    PlayerEffect operator()(PlayerCommand::Opened& opened) {
      if (!opened.media) {
        fail(std::move(opened.media.error()));
        return PlayerEffect::None;
      }
      const double duration = opened.media->duration;
      m.media = std::move(*opened.media);
      m.duration = duration;
      m.position = min_of(m.position, duration);
      if (m.pending_seek) m.pending_seek = min_of(*m.pending_seek, duration);
      ++m.version;
      return PlayerEffect::None;
    }
    PlayerEffect operator()(PlayerCommand::Fail& failure) {
      fail(std::move(failure.message));
      return PlayerEffect::None;
    }
    PlayerEffect operator()(PlayerCommand::Tick tick) {
      if (!m.media) return PlayerEffect::None;
      const double duration = m.media->duration;
      auto* playing = std::get_if<Transport::Playing>(&m.transport.state);
      if (std::optional<double> target = std::exchange(m.pending_seek, std::nullopt)) {
        m.position = min_of(*target, duration);
        if (playing == nullptr) return PlayerEffect::None;
        playing->anchor = TickAnchor{tick.now, m.position};
      }
      if (playing == nullptr) return PlayerEffect::None;
      // When the caller's clock went back, the position holds still and counts on from the new
      // instant.
      if (!playing->anchor || tick.now < playing->anchor->at)
        playing->anchor = TickAnchor{tick.now, m.position};
      const TickAnchor anchor = *playing->anchor;
      // Anchored at 100 with position 4 and rate 2, a tick at 103 gives 10. With a duration of 8,
      // a looping player lands on 2 and keeps its anchor; a non-looping one stops at 8 and ends.
      const double p = anchor.pos + std::max(tick.now - anchor.at, 0.0) * double{m.rate};
      if (duration > p) {
        m.position = p;
      } else if (duration > 0.0 && m.looping) {
        m.position = std::fmod(p, duration);
      } else {
        m.position = duration;
        m.transport.state = Transport::Ended{};
        ++m.version;
      }
      return PlayerEffect::None;
    }
    PlayerEffect operator()(PlayerCommand::TakeFailure) {
      auto* failed = std::get_if<Transport::Failed>(&m.transport.state);
      if (failed == nullptr || failed->reported) return PlayerEffect::None;
      failed->reported = true;
      return PlayerEffect::ReportFailure;
    }
  };
  return std::visit(Reducer{*this}, command.kind);
}

bool PlayerModel::settle_position(double at, bool at_end) {
  // std::clamp needs an upper bound no lower than its lower one, so a negative duration counts as
  // 0.
  position = duration ? std::clamp(at, 0.0, std::max(*duration, 0.0)) : at;
  if (!at_end || !playing()) return false;
  if (looping) {
    position = 0.0;
    return true;
  }
  transport.state = Transport::Ended{};
  ++version;
  return false;
}

}  // namespace tarn
