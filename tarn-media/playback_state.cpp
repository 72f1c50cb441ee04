/*
 * Steps a player's state by one event at a time: `transition` rewrites the state in place and
 * returns the actions its caller has to carry out, in order. An event the present state has no use
 * for changes nothing and returns an empty list. While playing, the state holds an anchor that
 * ties an instant to a media position and a rate, and the anchor's own methods convert between the
 * two.
 */
#include "tarn-media/playback_state.h"

#include <cmath>
#include <cstdio>

#include "base/fatal.h"

namespace tarn {
namespace {

using Action = PlaybackAction;
using Actions = std::vector<PlaybackAction>;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// One event against the state; every handler leaves `Failed` alone.
struct Transition {
  // Refers to the caller's state. Assigning another alternative ends the old one, so pointers from
  // `as` dangle afterwards; handlers copy what they still need first.
  PlayerState::Variant& s;

  template <class T>
  T* as() {
    return std::get_if<T>(&s);
  }
  // `at` and `play` of the two opening states, when in one.
  bool* play_flag() {
    if (auto* o = as<PlayerState::Opening>()) return &o->play;
    if (auto* b = as<PlayerState::Buffering>()) return &b->play;
    return nullptr;
  }
  double* opening_at() {
    if (auto* o = as<PlayerState::Opening>()) return &o->at;
    if (auto* b = as<PlayerState::Buffering>()) return &b->at;
    return nullptr;
  }

  // Leaves `Idle` only, so a repeated open starts nothing twice. A jump made while idle sets the
  // start: `Jump` to 12, then `Open`, returns `Start` at 12.
  Actions operator()(const playback::Open& e) {
    auto* idle = as<PlayerState::Idle>();
    if (idle == nullptr) return {};
    const double at = idle->at;
    s = PlayerState::Opening{at, e.play};
    return {Action{Action::Start{at}}};
  }
  Actions operator()(const playback::DecoderOpened&) {
    auto* opening = as<PlayerState::Opening>();
    if (opening == nullptr) return {};
    s = PlayerState::Buffering{opening->at, opening->play};
    return {};
  }
  Actions operator()(const playback::DecoderFailed&) {
    s = PlayerState::Failed{};
    return {Action{Action::Stop{}}};
  }
  // The clock starts from the position the event reports, not the one asked for. With `pos` 10 and
  // `lead` 0.02 it reads 10.02 at `e.at`; a paused player takes the plain 10.
  Actions operator()(const playback::FirstPicture& e) {
    auto* buffering = as<PlayerState::Buffering>();
    if (buffering == nullptr) return {};
    if (!buffering->play) {
      s = PlayerState::Paused{e.pos};
      return {};
    }
    const Anchor clock{e.at, e.pos + e.lead, e.rate};
    s = PlayerState::Playing{clock};
    return {Action{Action::Run{clock}}};
  }
  // While opening or buffering this only records the wish, which `FirstPicture` acts on. `Ended`
  // ignores it: a `Jump` has to lead back to `Buffering` first.
  Actions operator()(const playback::Resume& e) {
    if (bool* play = play_flag()) {
      *play = true;
      return {};
    }
    auto* paused = as<PlayerState::Paused>();
    if (paused == nullptr) return {};
    const Anchor clock{e.at, paused->at + e.lead, e.rate};
    s = PlayerState::Playing{clock};
    return {Action{Action::Run{clock}}};
  }
  // Here `e.at` is a media position, whereas in `Resume` it is an instant.
  Actions operator()(const playback::Halt& e) {
    if (bool* play = play_flag()) {
      *play = false;
      return {};
    }
    if (auto* paused = as<PlayerState::Paused>()) {
      paused->at = e.at;
      return {};
    }
    if (as<PlayerState::Playing>() == nullptr) return {};
    s = PlayerState::Paused{e.at};
    return {Action{Action::Stop{}}};
  }
  Actions operator()(const playback::Jump& e) {
    if (auto* idle = as<PlayerState::Idle>()) {
      idle->at = e.to;
      return {};
    }
    // The state and its play flag stay as they are; only the target moves.
    if (double* at = opening_at()) {
      *at = e.to;
      return {Action{Action::SeekTo{e.to}}};
    }
    if (as<PlayerState::Playing>() != nullptr) {
      s = PlayerState::Buffering{e.to, true};
      return {Action{Action::Stop{}}, Action{Action::SeekTo{e.to}}};
    }
    // With `play` false the first picture at the new position leads to `Paused`, unless a `Resume`
    // comes before it.
    if (as<PlayerState::Paused>() != nullptr || as<PlayerState::Ended>() != nullptr) {
      s = PlayerState::Buffering{e.to, false};
      return {Action{Action::SeekTo{e.to}}};
    }
    return {};
  }
  Actions operator()(const playback::Retime& e) {
    auto* playing = as<PlayerState::Playing>();
    if (playing == nullptr) return {};
    // The position is taken at the old rate, so the picture doesn't leap. From `pos` 10 at rate 1,
    // a change to rate 2 after 4 seconds anchors at 14; changing the rate alone would give 18.
    playing->clock = Anchor{e.at, playing->clock.position_at(e.at), e.rate};
    return {Action{Action::Run{playing->clock}}};
  }
  // Unlike a jump, this asks for no seek; `play` stays true, so the next `FirstPicture` starts the
  // clock again.
  Actions operator()(const playback::Starve& e) {
    if (as<PlayerState::Playing>() == nullptr) return {};
    s = PlayerState::Buffering{e.at, true};
    return {Action{Action::Stop{}}};
  }
  Actions operator()(const playback::ReachEnd& e) {
    if (as<PlayerState::Playing>() == nullptr) return {};
    s = PlayerState::Ended{e.at};
    return {Action{Action::Stop{}}};
  }
  Actions operator()(const playback::Rebase& e) {
    auto* playing = as<PlayerState::Playing>();
    if (playing == nullptr) return {};
    playing->clock = Anchor{e.at, e.pos + e.lead, playing->clock.rate};
    return {Action{Action::Run{playing->clock}}};
  }
  Actions operator()(const playback::Reset& e) {
    if (as<PlayerState::Idle>() != nullptr) return {};
    s = PlayerState::Idle{e.at};
    return {Action{Action::Stop{}}};
  }
  Actions operator()(const playback::Correct& e) {
    auto* playing = as<PlayerState::Playing>();
    // A correction carrying another rate is dropped, so one measured before a `Retime` can't bring
    // the old rate back. No `Run` is returned for an accepted one.
    if (playing != nullptr && e.clock.rate == playing->clock.rate) playing->clock = e.clock;
    return {};
  }
};

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string flag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

double Anchor::position_at(MediaInstant t) const {
  if (t >= at) return pos + std::chrono::duration<double>(t - at).count() * rate;
  return pos - std::chrono::duration<double>(at - t).count() * rate;
}

std::optional<MediaInstant> Anchor::instant_of(double x) const {
  // A zero rate gives infinity or NaN here, which the check below turns into no instant.
  const double d = (x - pos) / rate;
  // Beyond a century is no media time; it also keeps the conversion exact.
  if (!std::isfinite(d) || std::abs(d) > 3.2e9) return std::nullopt;
  // The conversion is fatal on negative input, hence the magnitude here and the sign applied
  // afterwards. With `pos` 10 and rate 2, position 4 lies 3 seconds before `at`.
  const auto span =
      std::chrono::duration_cast<MediaInstant::duration>(seconds_to_duration(std::abs(d)));
  return d >= 0.0 ? at + span : at - span;
}

std::chrono::nanoseconds seconds_to_duration(double seconds) {
  // About 292 years of nanoseconds fit a signed 64-bit count.
  if (std::isnan(seconds) || seconds < 0.0 || seconds > 9.2e9)
    base::fatal("seconds_to_duration: the time is negative, NaN or too large");
  if (seconds < 0x1p-31) return std::chrono::nanoseconds::zero();
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(seconds * 1e9)));
}

std::vector<PlaybackAction> transition(PlayerState& state, const PlaybackEvent& event) {
  if (std::holds_alternative<PlayerState::Failed>(state.state)) return {};
  return std::visit(Transition{state.state}, event);
}

std::string debug_text(const Anchor& anchor) {
  const auto at = std::chrono::duration<double>(anchor.at.time_since_epoch()).count();
  return "Anchor { at: " + number(at) + ", pos: " + number(anchor.pos) +
         ", rate: " + number(anchor.rate) + " }";
}

std::string debug_text(const PlayerState& state) {
  return std::visit(
      Overloaded{
          [](const PlayerState::Idle& s) { return "Idle { at: " + number(s.at) + " }"; },
          [](const PlayerState::Opening& s) {
            return "Opening { at: " + number(s.at) + ", play: " + flag(s.play) + " }";
          },
          [](const PlayerState::Buffering& s) {
            return "Buffering { at: " + number(s.at) + ", play: " + flag(s.play) + " }";
          },
          [](const PlayerState::Playing& s) {
            return "Playing { clock: " + debug_text(s.clock) + " }";
          },
          [](const PlayerState::Paused& s) { return "Paused { at: " + number(s.at) + " }"; },
          [](const PlayerState::Ended& s) { return "Ended { at: " + number(s.at) + " }"; },
          [](const PlayerState::Failed&) { return std::string("Failed"); },
      },
      state.state);
}

}  // namespace tarn
