#pragma once

// A player's driver state: it keeps the playback state machine, turns
// model changes and decoder reports into its events (the sync), and
// carries out its actions: start or seek the decoder, set or clear the
// sound clock. Guarded by the player's driver lock, which is taken before
// the model lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "tarn-core/native_surface.h"
#include "tarn-media/decoder_control.h"
#include "tarn-media/playback_clock.h"
#include "tarn-media/playback_state.h"
#include "tarn-media/player_model.h"

namespace tarn {

// What a decoder start takes from the model and the driver.
struct DecoderStart {
  double at = 0.0;
  std::uint32_t generation = 0;
  bool looping = false;
  bool sound_wanted = false;
  float volume = 1.0f;
  MediaInstant requested_at;
};

using DecoderStarter = std::function<std::shared_ptr<DecoderControl>(const DecoderStart&)>;

struct Presenter {
  // Media time of the picture now on the surface (for a sound-only player,
  // where its sound started).
  std::optional<double> current_picture;
  // The decoder's opened report.
  std::optional<MediaInfo> decoder_media;
  std::optional<MediaInstant> last_step;
  // The time between the two steps before this one.
  std::optional<MediaInstant::duration> last_gap;
  std::optional<MediaInstant> next_wake;
  std::optional<MediaInstant> open_instant;
  PlayerState state;
  std::shared_ptr<PlaybackClock> clock = std::make_shared<PlaybackClock>();
  std::shared_ptr<DecoderControl> decoder;
  std::uint32_t generation = 0;
  float last_rate = 0.0f;
  bool model_playing = false;
  bool audio_only = false;
  DecoderStarter start_decoder;

  // Brings the state machine up to the model and the decoder's reports;
  // `kick` lets an idle player open.
  void sync(PlayerModel& model, MediaInstant present, bool kick);
  void apply_event(PlayerModel& model, const PlaybackEvent& event);
  // The live step of a sound-only player, both locks held.
  void audio_step(PlayerModel& model, MediaInstant now);
  // One painted frame of a player with pictures, both locks held: the
  // picture due at `present` (the vblank the frame aims at) goes on the
  // surface and the next wake is stored. Answers whether one was.
  bool frame_step(PlayerModel& model, NativeSurface& surface, MediaInstant now,
                  MediaInstant present);
  // Clears the clock and stops the decoder.
  void shutdown();
  // The sound clock's position wrapped into the media, for a sound-only
  // player; none before the media opened or while the clock stands.
  [[nodiscard]] std::optional<double> live_position(MediaInstant now) const;

 private:
  void drain_events(PlayerModel& model);
  void follow_transport(PlayerModel& model, MediaInstant present, double lead);
  void follow_sound_settings(const PlayerModel& model);
  void run(PlayerModel& model, const PlaybackAction& action);
  void rebase_after_gap(PlayerModel& model, MediaInstant present, double lead);
  void choose_picture(PlayerModel& model, NativeSurface& surface, MediaInstant present,
                      double lead);
  std::optional<QueuedPicture> take_picture(MediaInstant present);
  void check_end_or_starve(PlayerModel& model, MediaInstant present);
  // The media's end at `duration`: a looping player goes back to the
  // start, any other ends where `last_shown` was.
  void reach_end(PlayerModel& model, double duration, double last_shown);
  void present_picture(PlayerModel& model, NativeSurface& surface, QueuedPicture picture);
  [[nodiscard]] std::optional<MediaInstant> wake_after(MediaInstant now) const;
  [[nodiscard]] double frame_interval() const;
};

// Half the display's refresh period: how far ahead of a present instant
// pictures and sound are aimed.
[[nodiscard]] double present_lead();

}  // namespace tarn
