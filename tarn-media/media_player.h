#pragma once

// The player the media back end opens: the model every reader sees under
// the model lock, and the driver state (presenter, decoder link, sound
// clock) under the driver lock, which is taken first when both are
// needed. Sound-only players play end to end: their decoder reads the
// sound and the sound thread plays it against the clock.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tarn-core/native_surface.h"
#include "tarn-media/clip_source.h"
#include "tarn-media/picture_reader.h"
#include "tarn-media/presenter.h"
#include "tarn-media/video_player.h"

namespace tarn {

class MediaPlayer final : public VideoPlayer,
                          public SurfacePlayer,
                          public std::enable_shared_from_this<MediaPlayer> {
 public:
  // Never fails itself: opening the media happens on the decoder thread.
  static std::shared_ptr<MediaPlayer> open(ResolvedClip::Local clip, bool audio_only,
                                           const RequestHeaders& headers);
  // As `open`, with the decoder the test scripts.
  static std::shared_ptr<MediaPlayer> open_with(ResolvedClip::Local clip, bool audio_only,
                                                const RequestHeaders& headers,
                                                DecoderStarter start_decoder);
  ~MediaPlayer() override;

  void command(PlayerCommand command) override;
  bool is_playing() const override;
  void set_looping(bool looping) override;
  void set_muted(bool muted) override;
  void set_volume(float volume) override;
  void on_change(std::function<void()> wake) override;
  void publish_version() override;
  PlayerModel lock() const override;
  double position() const override;
  std::optional<std::string> status() const override;
  std::optional<bool> has_audio() const override;
  std::uint64_t model_version() const override;

  [[nodiscard]] std::shared_ptr<NativeSurface> surface() const override { return surface_; }
  // The clock the sound thread plays against.
  [[nodiscard]] std::shared_ptr<PlaybackClock> sound_clock() const;
  // The decoder's report arrived or its sound reached the end.
  void decoder_notified();
  // A painted frame presented at `time` or later: a player with pictures
  // puts the one due then on its surface. On a virtual clock the picture
  // is decoded there and then.
  PaintReport paint_step(FrameTime time) override;

 private:
  MediaPlayer(ResolvedClip::Local clip, bool audio_only);
  template <class Change>
  void change(Change&& change);
  void driver_sync();
  void step_audio_only();
  PaintReport live_step(MediaInstant frame_time);
  PaintReport clocked_step(double seconds);
  // Opens the media on the calling thread, once.
  void ensure_open();
  void show_failure_placeholder();

  ResolvedClip::Local clip_;
  const bool audio_only_;
  std::shared_ptr<NativeSurface> surface_;

  mutable std::mutex driver_mutex_;
  Presenter presenter_;
  // The media opened for pictures at a time, on a virtual clock.
  std::optional<OpenedPictures> clocked_;

  mutable std::mutex model_mutex_;
  PlayerModel model_;

  std::mutex waker_mutex_;
  std::function<void()> waker_;
  std::uint64_t waker_version_ = 0;
};

// Installs the FFmpeg and ALSA back end as the opener of every player.
void install_media_player();

}  // namespace tarn
