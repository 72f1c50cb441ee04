#pragma once

// What the user asked of a player and the commands that change it: a
// plain reducer with no clock, thread or platform call of its own. The
// position it keeps is the one screens fall back to when the player's
// sound clock has none.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "tarn-media/media_info.h"

namespace tarn {

// Where a caller-driven tick clock last anchored the position.
struct TickAnchor {
  double at = 0.0;
  double pos = 0.0;
  friend bool operator==(const TickAnchor&, const TickAnchor&) = default;
};

struct Transport {
  struct Paused {
    friend bool operator==(const Paused&, const Paused&) = default;
  };
  struct Playing {
    // Cleared whenever the position jumps or the rate changes.
    std::optional<TickAnchor> anchor;
    friend bool operator==(const Playing&, const Playing&) = default;
  };
  struct Ended {
    friend bool operator==(const Ended&, const Ended&) = default;
  };
  struct Failed {
    std::string message;
    // The failure placeholder was handed out.
    bool reported = false;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  using State = std::variant<Paused, Playing, Ended, Failed>;
  State state;
  friend bool operator==(const Transport&, const Transport&) = default;
};

struct PlayerCommand {
  struct Play {
    friend bool operator==(const Play&, const Play&) = default;
  };
  struct Pause {
    friend bool operator==(const Pause&, const Pause&) = default;
  };
  struct Seek {
    double seconds = 0.0;
    friend bool operator==(const Seek&, const Seek&) = default;
  };
  struct SetRate {
    float rate = 1.0f;
    friend bool operator==(const SetRate&, const SetRate&) = default;
  };
  struct Opened {
    base::Result<MediaInfo> media;
    friend bool operator==(const Opened&, const Opened&) = default;
  };
  struct Fail {
    std::string message;
    friend bool operator==(const Fail&, const Fail&) = default;
  };
  // Seconds on the caller's clock.
  struct Tick {
    double now = 0.0;
    friend bool operator==(const Tick&, const Tick&) = default;
  };
  struct TakeFailure {
    friend bool operator==(const TakeFailure&, const TakeFailure&) = default;
  };
  std::variant<Play, Pause, Seek, SetRate, Opened, Fail, Tick, TakeFailure> kind;

  static PlayerCommand play() { return {Play{}}; }
  static PlayerCommand pause() { return {Pause{}}; }
  static PlayerCommand seek(double seconds) { return {Seek{seconds}}; }
  friend bool operator==(const PlayerCommand&, const PlayerCommand&) = default;
};

enum class PlayerEffect : std::uint8_t { None, ReportFailure };

struct PlayerModel {
  // A seek target the presenter has not taken up yet.
  std::optional<double> pending_seek;
  // Known once the media opened.
  std::optional<double> duration;
  // The frame the virtual-clock painter last drew.
  std::optional<std::uint64_t> painted_frame;
  Transport transport;
  std::optional<MediaInfo> media;
  double position = 0.0;
  // Moves whenever a listener must look again: the open's outcome, a
  // failure, the end, a loop lap.
  std::uint64_t version = 0;
  // Pictures put on the surface; each picture's sequence number.
  std::uint64_t presented = 0;
  float rate = 1.0f;
  float volume = 1.0f;
  bool audio_only = false;
  bool looping = false;
  // A player with pictures starts muted, a sound-only one audible.
  bool muted = true;

  [[nodiscard]] static PlayerModel opened_as(bool audio_only);

  // The reducer; returns `ReportFailure` only from `TakeFailure`.
  PlayerEffect apply(PlayerCommand command);

  // Stores `position` (within the duration when known); at the end of a
  // playing model a looping one restarts at 0 and answers true, any other
  // one ends.
  bool settle_position(double position, bool at_end);

  [[nodiscard]] bool playing() const {
    return std::holds_alternative<Transport::Playing>(transport.state);
  }
  [[nodiscard]] bool failed() const {
    return std::holds_alternative<Transport::Failed>(transport.state);
  }
  [[nodiscard]] bool ended() const {
    return std::holds_alternative<Transport::Ended>(transport.state);
  }

  friend bool operator==(const PlayerModel&, const PlayerModel&) = default;
};

// `position` wrapped into 0..`duration` for a duration above 0: the
// floating remainder, plus the duration when negative; NaN gives the
// duration.
[[nodiscard]] double wrap_into(double position, double duration);

}  // namespace tarn
