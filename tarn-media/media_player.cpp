/*
 * Runs the playback of one clip by carrying changes between the model that callers see, the
 * presenter that follows it with decoder and clock, and the surface that shows the pictures. A
 * command changes the model under its lock, a driver step then passes the change on, and the waker
 * is told when the model's version has moved. Painted frames enter through paint_step: a live time
 * uses the decoder thread's pictures, a virtual time decodes the picture within the call. Locks
 * are taken in the order driver, model, decoder record, and the waker runs after they are
 * released.
 */
#include "tarn-media/media_player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "tarn-media/vblank_timing.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// Builds the function the presenter calls to start a decoder. The player owns the presenter, which
// owns this function, so a shared pointer captured here would form a ring and the player would not
// be destroyed.
DecoderStarter real_decoders(const ResolvedClip::Local& clip, bool audio_only,
                             const std::shared_ptr<PlaybackClock>& clock,
                             std::weak_ptr<MediaPlayer> player) {
  return [clip, audio_only, clock, player](const DecoderStart& start) {
    DecoderArgs args;
    args.clip = clip;
    args.sound_wanted = start.sound_wanted;
    args.volume = start.volume;
    args.requested_at = start.requested_at;
    args.notify = [player] {
      // The decoder can outlive the player, in which case the report is dropped. Otherwise `alive`
      // keeps the player in existence until the call returns.
      if (std::shared_ptr<MediaPlayer> alive = player.lock()) alive->decoder_notified();
    };
    args.media_clock = clock;
    args.start = start.at;
    args.generation = start.generation;
    args.audio_only = audio_only;
    args.looping = start.looping;
    return start_video_decoder(std::move(args));
  };
}

}  // namespace

MediaPlayer::MediaPlayer(ResolvedClip::Local clip, bool audio_only)
    : clip_(std::move(clip)), audio_only_(audio_only), model_(PlayerModel::opened_as(audio_only)) {
  presenter_.audio_only = audio_only;
}

// The starter needs a weak pointer to the finished player, so the player is made without one first
// and gets it here, under the lock that guards the presenter.
std::shared_ptr<MediaPlayer> MediaPlayer::open(ResolvedClip::Local clip, bool audio_only,
                                               const RequestHeaders& headers) {
  std::shared_ptr<MediaPlayer> player = open_with(clip, audio_only, headers, nullptr);
  std::lock_guard lock(player->driver_mutex_);
  player->presenter_.start_decoder =
      real_decoders(player->clip_, audio_only, player->presenter_.clock, player);
  return player;
}

std::shared_ptr<MediaPlayer> MediaPlayer::open_with(ResolvedClip::Local clip, bool audio_only,
                                                    const RequestHeaders& headers,
                                                    DecoderStarter start_decoder) {
  // The constructor is private, out of reach of std::make_shared. The surface is made afterwards
  // because it is given the shared pointer, which doesn't exist while the constructor runs.
  std::shared_ptr<MediaPlayer> player(new MediaPlayer(std::move(clip), audio_only));
  player->presenter_.start_decoder = std::move(start_decoder);
  player->surface_ = std::make_shared<NativeSurface>(player);
  // The caller still gets a player: the refusal is put in its model, where status() finds the
  // message.
  if (!headers.empty())
    player->model_.apply(PlayerCommand{
        PlayerCommand::Fail{"request headers aren't supported for clips on Linux yet"}});
  return player;
}

MediaPlayer::~MediaPlayer() {
  presenter_.shutdown();
}

// The model lock ends before driver_sync, which takes the driver lock first and the model lock
// second. Holding the model lock across that call would lock the same mutex twice.
template <class Change>
void MediaPlayer::change(Change&& change) {
  {
    std::lock_guard lock(model_mutex_);
    change(model_);
  }
  driver_sync();
}

void MediaPlayer::driver_sync() {
  if (!live_window()) return;
  if (audio_only_) return step_audio_only();
  // A caller changing the volume doesn't wait behind a step in progress on another thread. It
  // returns at once, with its change already in the model.
  std::unique_lock driver(driver_mutex_, std::try_to_lock);
  if (!driver.owns_lock()) return;
  {
    std::lock_guard lock(model_mutex_);
    const Clock::time_point now = Clock::now();
    presenter_.sync(model_, next_vblank_after(now), true);
    if (presenter_.decoder) {
      std::lock_guard link(presenter_.decoder->mutex);
      presenter_.decoder->heartbeat = now;
    }
  }
  // The waker is foreign code that may call back into the player, so the driver lock is given up
  // before it can run.
  driver.unlock();
  publish_version();
}

// Unlike the steps of a player with pictures, this one waits for the driver lock, so it isn't
// skipped when two threads arrive together.
void MediaPlayer::step_audio_only() {
  {
    std::lock_guard driver(driver_mutex_);
    std::lock_guard lock(model_mutex_);
    presenter_.audio_step(model_, Clock::now());
  }
  publish_version();
}

void MediaPlayer::decoder_notified() {
  if (audio_only_) return step_audio_only();
  // Until a painted frame steps players with pictures, their decoder's
  // reports reach the model here, so the open's outcome is seen.
  {
    std::unique_lock driver(driver_mutex_, std::try_to_lock);
    if (!driver.owns_lock()) return;
    std::lock_guard lock(model_mutex_);
    presenter_.sync(model_, next_vblank_after(Clock::now()), false);
  }
  publish_version();
}

PaintReport MediaPlayer::paint_step(FrameTime time) {
  // clocked_step shows the failure picture and publishes the version itself, so its report is
  // returned directly.
  if (const double* seconds = std::get_if<double>(&time)) return clocked_step(*seconds);
  const PaintReport report = live_step(std::get<MediaInstant>(time));
  show_failure_placeholder();
  publish_version();
  return report;
}

PaintReport MediaPlayer::live_step(MediaInstant frame_time) {
  if (audio_only_) {
    step_audio_only();
    return PaintReport{std::nullopt, model_version(), false};
  }
  std::lock_guard driver(driver_mutex_);
  std::lock_guard lock(model_mutex_);
  const Clock::time_point now = Clock::now();
  // A frame time that has already passed would aim at a past refresh. With a frame time 5 ms ago,
  // the search for the next vblank starts from now instead.
  const bool wants =
      presenter_.frame_step(model_, *surface_, now, next_vblank_after(std::max(frame_time, now)));
  return PaintReport{presenter_.next_wake, model_.version, wants && !model_.failed()};
}

// A filled `clocked_` marks the attempt as made. After a failure it holds an empty value without a
// reader, so later frames don't open the file again. The file is opened before the model lock is
// taken, which keeps readers of the model from waiting on the disk.
void MediaPlayer::ensure_open() {
  if (clocked_) return;
  base::Result<OpenedPictures> opened = open_picture_reader(clip_, audio_only_);
  std::lock_guard lock(model_mutex_);
  if (!opened) {
    model_.apply(PlayerCommand{PlayerCommand::Fail{std::move(opened.error())}});
    clocked_.emplace();
    return;
  }
  model_.apply(PlayerCommand{PlayerCommand::Opened{opened->media}});
  clocked_ = std::move(*opened);
}

namespace {

// The frame shown at `position`: within the media's frames, the last one
// when the position is the duration.
std::uint64_t clocked_frame(double position, double duration, double interval) {
  // Casting a double that doesn't fit the integer is undefined, so the value is bounded first:
  // NaN, zero and negatives give 0, and values near 2^64 give the largest integer.
  const auto whole = [](double v) -> std::uint64_t {
    if (!(v > 0.0)) return 0;
    if (v >= 1.8e19) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
  };
  // A duration of 2 s at 0.04 s a frame makes 50 frames, the last numbered 49. Position 2.0 works
  // out as frame 50 and is brought back to 49.
  const std::uint64_t count = whole(std::round(duration / interval));
  const std::uint64_t last = std::max<std::uint64_t>(count, 1) - 1;
  // The small addition makes up for rounding in the division: 0.3 / 0.1 gives 2.9999999999999996,
  // which would otherwise floor to frame 2 instead of 3.
  return std::min(whole(std::floor(position / interval + 1e-6)), last);
}

}  // namespace

PaintReport MediaPlayer::clocked_step(double seconds) {
  PaintReport report;
  {
    std::lock_guard driver(driver_mutex_);
    ensure_open();
    std::unique_lock lock(model_mutex_);
    if (!audio_only_ && model_.media && model_.duration && !model_.failed()) {
      model_.apply(PlayerCommand{PlayerCommand::Tick{seconds}});
      const double interval = model_.media->frame_interval;
      const double duration = *model_.duration;
      const std::uint64_t frame = clocked_frame(model_.position, duration, interval);
      // Painting again within the same frame decodes nothing and leaves the surface as it is.
      if (model_.painted_frame != frame) {
        // Decoding may take long, so model readers are let in meanwhile. The driver lock stays
        // held and keeps the reader in `clocked_` to this thread.
        lock.unlock();
        // The frame's own start: the reader takes pictures up to half a
        // frame later, so a time half a frame on would land on the next.
        double at = std::min(duration, static_cast<double>(frame) * interval);
        if (std::isnan(at)) at = duration;
        base::Result<VideoPicture> picture =
            clocked_->reader ? clocked_->reader->picture_at(at)
                             : base::Result<VideoPicture>(base::err("no video track"));
        lock.lock();
        model_.painted_frame = frame;
        ++model_.presented;
        base::Result<void> shown =
            picture ? surface_->present_picture(std::move(*picture), model_.presented,
                                                kIdentityPictureOrientation)
                    : base::Result<void>(base::err(std::move(picture.error())));
        // Failures to decode and to present both end up in the model, from which
        // show_failure_placeholder below picks them up.
        if (!shown) model_.apply(PlayerCommand{PlayerCommand::Fail{std::move(shown.error())}});
      }
    }
    report = PaintReport{std::nullopt, model_.version, !audio_only_ && model_.playing()};
  }
  show_failure_placeholder();
  publish_version();
  return report;
}

// A failed player shows a dark grey picture in place of its video, once.
void MediaPlayer::show_failure_placeholder() {
  {
    std::lock_guard lock(model_mutex_);
    if (model_.apply(PlayerCommand{PlayerCommand::TakeFailure{}}) != PlayerEffect::ReportFailure)
      return;
  }
  constexpr std::uint32_t kWidth = 32;
  constexpr std::uint32_t kHeight = 18;
  VideoPicture grey;
  grey.width = kWidth;
  grey.height = kHeight;
  grey.layout = PictureLayout::Bgra;
  grey.plane0.assign(std::size_t{kWidth} * kHeight * 4, 0x46);
  // Bgra pixels take four bytes with alpha as the fourth, so indexes 3, 7, 11 and so on are set to
  // opaque after the fill gave them the grey value.
  for (std::size_t i = 3; i < grey.plane0.size(); i += 4)
    grey.plane0[i] = 0xff;
  (void)surface_->present_picture(std::move(grey), UINT64_MAX, kIdentityPictureOrientation);
}

void MediaPlayer::command(PlayerCommand command) {
  change([&](PlayerModel& model) { model.apply(std::move(command)); });
}

bool MediaPlayer::is_playing() const {
  std::lock_guard lock(model_mutex_);
  return model_.playing();
}

void MediaPlayer::set_looping(bool looping) {
  change([&](PlayerModel& model) { model.looping = looping; });
}

void MediaPlayer::set_muted(bool muted) {
  change([&](PlayerModel& model) { model.muted = muted; });
}

void MediaPlayer::set_volume(float volume) {
  // std::clamp passes NaN through unchanged, so it is turned away here. Infinities are ignored
  // too, while a finite 1.5 becomes 1.
  if (!std::isfinite(volume)) return;
  change([&](PlayerModel& model) { model.volume = std::clamp(volume, 0.0f, 1.0f); });
}

void MediaPlayer::on_change(std::function<void()> wake) {
  std::function<void()> previous;
  {
    std::lock_guard lock(waker_mutex_);
    // The old function is moved out and destroyed after the lock is released, since destroying
    // what it captured may run code that comes back to this player.
    previous = std::exchange(waker_, std::move(wake));
    // Forgetting the announced version lets the new function be called at the next publish even if
    // the model hasn't changed since the old one was told.
    waker_version_ = 0;
  }
}

void MediaPlayer::publish_version() {
  const std::uint64_t version = model_version();
  std::function<void()> wake;
  {
    std::lock_guard lock(waker_mutex_);
    if (!waker_ || version == waker_version_) return;
    waker_version_ = version;
    // The call is made on a copy outside the lock, so the function may itself replace the waker.
    wake = waker_;
  }
  wake();
}

// Returns a copy. The mutex is free again on return, and later changes don't show in the copy.
PlayerModel MediaPlayer::lock() const {
  std::lock_guard lock(model_mutex_);
  return model_;
}

double MediaPlayer::position() const {
  {
    // When a step holds the driver, the model's last position is returned instead of waiting for
    // it.
    std::unique_lock driver(driver_mutex_, std::try_to_lock);
    if (driver.owns_lock())
      if (std::optional<double> live = presenter_.live_position(Clock::now())) return *live;
  }
  std::lock_guard lock(model_mutex_);
  return model_.position;
}

std::optional<std::string> MediaPlayer::status() const {
  std::lock_guard lock(model_mutex_);
  if (const auto* failed = std::get_if<Transport::Failed>(&model_.transport.state))
    return failed->message;
  return std::nullopt;
}

std::optional<bool> MediaPlayer::has_audio() const {
  std::lock_guard lock(model_mutex_);
  // Before the media is open the answer is unknown, which differs from a clip known to have no
  // sound.
  if (!model_.media) return std::nullopt;
  return model_.media->has_audio();
}

std::uint64_t MediaPlayer::model_version() const {
  std::lock_guard lock(model_mutex_);
  return model_.version;
}

std::shared_ptr<PlaybackClock> MediaPlayer::sound_clock() const {
  std::lock_guard driver(driver_mutex_);
  return presenter_.clock;
}

void install_media_player() {
  set_video_opener([](const ResolvedClip::Local& clip, bool audio_only,
                      const RequestHeaders& headers) -> std::shared_ptr<VideoPlayer> {
    return MediaPlayer::open(clip, audio_only, headers);
  });
}

}  // namespace tarn
