#include "tarn-media/picture_reader.h"

#include <cmath>
#include <utility>

namespace tarn {
namespace {

// A time this far past the picture on screen, or any time before it,
// seeks rather than reads on.
constexpr double kReadOnWindow = 1.0;

}  // namespace

base::Result<OpenedPictures> open_picture_reader(const ResolvedClip::Local& clip, bool audio_only) {
  base::Result<ReaderTracks> tracks = open_source_reader(clip, audio_only, true, nullptr);
  if (!tracks) return base::err(std::move(tracks.error()));
  // The sound is known for the media's description but read by nobody.
  if (!audio_only) select_audio_stream(*tracks->reader, false);
  OpenedPictures opened;
  opened.media.duration = tracks->duration;
  opened.media.picture = tracks->video;
  opened.media.frame_interval = tracks->video ? tracks->video->frame_duration : 1.0 / 30.0;
  opened.media.audio = tracks->audio;
  if (tracks->video && !audio_only)
    opened.reader = std::make_unique<PictureReader>(std::move(tracks->reader), *tracks->video,
                                                    opened.media.frame_interval);
  return opened;
}

base::Result<VideoPicture> PictureReader::picture_at(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0.0;
  const double half = frame_interval_ * 0.5;
  const bool near =
      current_ && current_->time - half <= seconds && seconds < current_->time + kReadOnWindow;
  if (near && next_ && next_->time > seconds + half) return current_->picture;
  if (near && next_) {
    current_ = std::exchange(next_, std::nullopt);
  } else if (!near) {
    TRY(seek_reader(*reader_, seconds));
    ++seeks_;
    current_.reset();
    next_.reset();
  }
  TRY(read_on(seconds));
  if (!current_) return base::err("no picture at that time");
  return current_->picture;
}

// Reads until the first picture after the one due at `seconds` is known,
// or the stream ends.
base::Result<void> PictureReader::read_on(double seconds) {
  const double half = frame_interval_ * 0.5;
  while (true) {
    ReaderSample sample = TRY(read_sample(*reader_));
    ++reads_;
    if (auto* frame = std::get_if<DecodedFrame>(&sample.content)) {
      Nv12Frame copied = TRY(copy_nv12_frame(*reader_, **frame, description_));
      TimedPicture picture{sample.time, video_picture_of(std::move(copied))};
      if (picture.time <= seconds + half || !current_) {
        current_ = std::move(picture);
      } else {
        next_ = std::move(picture);
        return {};
      }
    }
    if (sample.end_of_stream) return {};
  }
}

}  // namespace tarn
