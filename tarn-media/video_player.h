#pragma once

// A video player: one opened media file whose model (position, duration,
// play state) is shared with the media threads and guarded by the player's
// own lock. Players are shared handles; every operation may be called from
// the main thread while the media threads run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarn-core/native_surface.h"
#include "tarn-media/clip_source.h"
#include "tarn-media/player_model.h"

namespace tarn {

using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;

  // Opens `media` through the installed media back end once the clip rules
  // accept it (a plain local media file, links followed), with its absolute
  // path. A refused or missing file gives a player in its failed state,
  // whose status is the refusal; never an error. A sound-only player has
  // no pictures (a recording's extra audio tracks).
  static std::shared_ptr<VideoPlayer> open(const std::filesystem::path& media, bool audio_only,
                                           const RequestHeaders& headers);

  // A seek beyond the end is limited by the player.
  virtual void command(PlayerCommand command) = 0;
  // True while playing or about to play.
  [[nodiscard]] virtual bool is_playing() const = 0;
  virtual void set_looping(bool looping) = 0;
  virtual void set_muted(bool muted) = 0;
  // Limited to 0..1; NaN is ignored.
  virtual void set_volume(float volume) = 0;
  // Called whenever the model changes.
  virtual void on_change(std::function<void()> wake) = 0;
  // Publishes the model's version, waking the listeners when it moved.
  virtual void publish_version() = 0;
  // A copy of the model taken under the player's lock.
  [[nodiscard]] virtual PlayerModel lock() const = 0;
  // From the sound clock while it runs, else the model's position.
  [[nodiscard]] virtual double position() const = 0;
  // The failure text once the player has failed.
  [[nodiscard]] virtual std::optional<std::string> status() const = 0;
  // Whether the media has sound; nothing while not yet known.
  [[nodiscard]] virtual std::optional<bool> has_audio() const = 0;
  // Where the player puts its pictures for paint; none for a player
  // that never has any.
  [[nodiscard]] virtual std::shared_ptr<NativeSurface> surface() const = 0;
};

// How `VideoPlayer::open` makes players. The media back end installs one;
// until then every player opens failed. Returns the opener it replaced.
using VideoOpener = std::function<std::shared_ptr<VideoPlayer>(
    const ResolvedClip::Local& clip, bool audio_only, const RequestHeaders& headers)>;
VideoOpener set_video_opener(VideoOpener opener);

}  // namespace tarn
