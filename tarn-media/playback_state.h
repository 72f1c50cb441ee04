#pragma once

// What a player's decoding and presentation side is doing, as a state
// machine: the presenter feeds it events derived from the model, the
// decoder's reports and its own timing checks, and carries out the
// actions it answers. Pure: instants arrive inside the events.

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarn {

using MediaInstant = std::chrono::steady_clock::time_point;

// The media stands at `pos` at the instant `at` and advances `rate` media
// seconds per second.
struct Anchor {
  MediaInstant at;
  double pos = 0.0;
  double rate = 1.0;

  [[nodiscard]] double position_at(MediaInstant t) const;
  // The instant the media reaches `x`; none for a zero rate or a
  // non-finite span.
  [[nodiscard]] std::optional<MediaInstant> instant_of(double x) const;
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

// Whole nanoseconds of a non-negative number of seconds, to the nearest;
// below 2^-31 s gives zero. A negative, NaN or too large value stops the
// program: callers bound outside times first.
[[nodiscard]] std::chrono::nanoseconds seconds_to_duration(double seconds);

namespace player_state {

struct Idle {
  double at = 0.0;
};
struct Opening {
  double at = 0.0;
  bool play = false;
};
struct Buffering {
  double at = 0.0;
  bool play = false;
};
struct Playing {
  Anchor clock;
};
struct Paused {
  double at = 0.0;
};
struct Ended {
  double at = 0.0;
};
struct Failed {};

}  // namespace player_state

struct PlayerState {
  using Idle = player_state::Idle;
  using Opening = player_state::Opening;
  using Buffering = player_state::Buffering;
  using Playing = player_state::Playing;
  using Paused = player_state::Paused;
  using Ended = player_state::Ended;
  using Failed = player_state::Failed;
  using Variant = std::variant<Idle, Opening, Buffering, Playing, Paused, Ended, Failed>;
  Variant state;
};

namespace playback {

struct Open {
  bool play = false;
};
struct DecoderOpened {};
struct DecoderFailed {};
struct FirstPicture {
  double pos = 0.0;
  double lead = 0.0;
  double rate = 1.0;
  MediaInstant at;
};
struct Resume {
  double lead = 0.0;
  double rate = 1.0;
  MediaInstant at;
};
struct Halt {
  double at = 0.0;
};
struct Jump {
  double to = 0.0;
};
struct Retime {
  double rate = 1.0;
  MediaInstant at;
};
struct Starve {
  double at = 0.0;
};
struct ReachEnd {
  double at = 0.0;
};
struct Rebase {
  double pos = 0.0;
  double lead = 0.0;
  MediaInstant at;
};
struct Reset {
  double at = 0.0;
};
struct Correct {
  Anchor clock;
};

}  // namespace playback

using PlaybackEvent =
    std::variant<playback::Open, playback::DecoderOpened, playback::DecoderFailed,
                 playback::FirstPicture, playback::Resume, playback::Halt, playback::Jump,
                 playback::Retime, playback::Starve, playback::ReachEnd, playback::Rebase,
                 playback::Reset, playback::Correct>;

struct PlaybackAction {
  // Silence the sound: the clock becomes empty.
  struct Stop {
    friend bool operator==(const Stop&, const Stop&) = default;
  };
  // Start a decoder at this media position.
  struct Start {
    double at = 0.0;
    friend bool operator==(const Start&, const Start&) = default;
  };
  // Move the running decoder there under a new generation.
  struct SeekTo {
    double at = 0.0;
    friend bool operator==(const SeekTo&, const SeekTo&) = default;
  };
  // The clock takes this anchor.
  struct Run {
    Anchor clock;
    friend bool operator==(const Run&, const Run&) = default;
  };
  std::variant<Stop, Start, SeekTo, Run> kind;
  friend bool operator==(const PlaybackAction&, const PlaybackAction&) = default;
};

// Changes `state` in place and answers the actions in order.
std::vector<PlaybackAction> transition(PlayerState& state, const PlaybackEvent& event);

// The variant's name and fields, as the video log writes them.
[[nodiscard]] std::string debug_text(const PlayerState& state);
[[nodiscard]] std::string debug_text(const Anchor& anchor);

}  // namespace tarn
