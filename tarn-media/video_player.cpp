/*
 * Turns a media path into a player: the clip rules resolve it, then the installed opener makes the
 * player. A refused path or an absent opener yields a FailedPlayer carrying the reason, so callers
 * can treat both like any other player. The opener is process-wide state, read and replaced under
 * one mutex.
 */
#include "tarn-media/video_player.h"

#include <mutex>

#include "tarn-media/clip_source.h"

namespace tarn {
namespace {

// A player with nothing to play: every command is accepted and ignored.
class FailedPlayer final : public VideoPlayer {
 public:
  explicit FailedPlayer(std::string why) : why_(std::move(why)) {}
  void command(PlayerCommand) override {}
  bool is_playing() const override { return false; }
  void set_looping(bool) override {}
  void set_muted(bool) override {}
  void set_volume(float) override {}
  void on_change(std::function<void()>) override {}
  void publish_version() override {}
  PlayerModel lock() const override { return {}; }
  double position() const override { return 0.0; }
  std::optional<std::string> status() const override { return why_; }
  // False rather than nothing, since nothing would mean that the answer is still to come.
  std::optional<bool> has_audio() const override { return false; }
  std::shared_ptr<NativeSurface> surface() const override { return nullptr; }

 private:
  std::string why_;
};

std::mutex& opener_mutex() {
  static std::mutex mutex;
  return mutex;
}

VideoOpener& installed_opener() {
  // Starts as an empty function, which tests false and which open takes as no back end.
  static VideoOpener opener;
  return opener;
}

}  // namespace

VideoOpener set_video_opener(VideoOpener opener) {
  std::lock_guard lock(opener_mutex());
  return std::exchange(installed_opener(), std::move(opener));
}

std::shared_ptr<VideoPlayer> VideoPlayer::open(const std::filesystem::path& media, bool audio_only,
                                               const RequestHeaders& headers) {
  // No back end sees a path the clip rules refuse.
  const base::Result<ResolvedClip> clip = resolve_clip_source({ClipSource::Path{media}});
  if (!clip) return std::make_shared<FailedPlayer>(clip.error());
  VideoOpener opener;
  {
    // Only the copy is made under the lock. The opener runs after its release, so it may itself
    // call set_video_opener without deadlocking, and a replacement meanwhile cannot destroy the
    // function being run.
    std::lock_guard lock(opener_mutex());
    opener = installed_opener();
  }
  if (opener) return opener(std::get<ResolvedClip::Local>(clip->kind), audio_only, headers);
  return std::make_shared<FailedPlayer>("video playback is not available in this build");
}

}  // namespace tarn
