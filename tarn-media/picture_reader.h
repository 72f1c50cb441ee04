#pragma once

// Pictures read one at a time on the calling thread, for players stepped
// on a virtual clock: the picture on screen at a media time, reading ahead
// as little as possible and seeking only when the time jumps.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "tarn-core/native_surface.h"
#include "tarn-media/clip_source.h"
#include "tarn-media/media_info.h"
#include "tarn-media/media_source.h"

namespace tarn {

struct TimedPicture {
  double time = 0.0;  // media seconds
  VideoPicture picture;
};

class PictureReader {
 public:
  PictureReader(SourceReaderPtr reader, VideoInfo description, double frame_interval)
      : reader_(std::move(reader)), description_(description), frame_interval_(frame_interval) {}

  // A copy of the picture shown at `seconds`: the last one starting no
  // later than half a frame after it.
  [[nodiscard]] base::Result<VideoPicture> picture_at(double seconds);

  // Samples read and seeks made so far.
  [[nodiscard]] std::uint64_t reads() const { return reads_; }
  [[nodiscard]] std::uint64_t seeks() const { return seeks_; }

 private:
  base::Result<void> read_on(double seconds);

  SourceReaderPtr reader_;
  VideoInfo description_;
  double frame_interval_ = 1.0 / 30.0;
  std::optional<TimedPicture> current_;
  std::optional<TimedPicture> next_;
  std::uint64_t reads_ = 0;
  std::uint64_t seeks_ = 0;
};

struct OpenedPictures {
  MediaInfo media;
  // None when the media has no video track to read.
  std::unique_ptr<PictureReader> reader;
};

// Opens `clip` for pictures alone (a sound-only player reads none).
[[nodiscard]] base::Result<OpenedPictures> open_picture_reader(const ResolvedClip::Local& clip,
                                                               bool audio_only);

}  // namespace tarn
