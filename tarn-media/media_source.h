#pragma once

// The layer over FFmpeg that a player's decoding thread reads a clip
// through: opening a resolved clip, choosing its streams, reading decoded
// samples in stream order, seeking, and copying a picture into NV12
// memory. Everything runs on the calling thread; a reader is used by one
// thread at a time.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tarn-media/clip_source.h"
#include "tarn-media/media_info.h"

struct AVFrame;

namespace tarn {

// A decoded picture, owned.
struct FrameDeleter {
  void operator()(AVFrame* frame) const;
};
using DecodedFrame = std::unique_ptr<AVFrame, FrameDeleter>;

enum class SampleStream : std::uint8_t { Video, Audio };

struct ReaderSample {
  // Media seconds of the first frame of the content.
  double time = 0.0;
  SampleStream stream = SampleStream::Audio;
  // The stream delivered its last sample; the content is then empty.
  bool end_of_stream = false;
  std::variant<std::monostate, DecodedFrame, std::vector<float>> content;
};

// A picture copied into memory: the visible rectangle, rows without gaps.
struct Nv12Frame {
  std::vector<std::uint8_t> luma;    // width × height
  std::vector<std::uint8_t> chroma;  // width × height / 2, interleaved U, V
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  YuvMatrix yuv_matrix = YuvMatrix::Bt601;
  std::uint8_t transfer = 1;
  VideoRange nominal_range = VideoRange::Studio;
};

class SourceReader;
struct SourceReaderDeleter {
  void operator()(SourceReader* reader) const;
};
using SourceReaderPtr = std::unique_ptr<SourceReader, SourceReaderDeleter>;

struct ReaderTracks {
  SourceReaderPtr reader;
  std::optional<VideoInfo> video;
  std::optional<AudioFormat> audio;
  // An audio stream was found and, when audio was asked for, set up.
  bool has_audio_track = false;
  // Seconds; 0 when the container does not say.
  double duration = 0.0;
};

// Opens the clip; `stop`, when given, interrupts every FFmpeg call once
// set, so a reader never outlives its player's stop by more than one call.
[[nodiscard]] base::Result<ReaderTracks> open_source_reader(const ResolvedClip::Local& clip,
                                                            bool audio_only, bool want_audio,
                                                            const std::atomic<bool>* stop);

// The next decoded sample of a selected stream, or an end-of-stream mark.
[[nodiscard]] base::Result<ReaderSample> read_sample(SourceReader& reader);

// Moves to the key frame at or before `seconds` (NaN and negative: 0).
[[nodiscard]] base::Result<void> seek_reader(SourceReader& reader, double seconds);

// Chooses whether the reader decodes its audio stream (a player with
// pictures takes its sound from a reader of its own).
void select_audio_stream(SourceReader& reader, bool selected);

[[nodiscard]] base::Result<Nv12Frame> copy_nv12_frame(SourceReader& reader, const AVFrame& frame,
                                                      const VideoInfo& info);

// The copy as a picture for a surface.
[[nodiscard]] VideoPicture video_picture_of(Nv12Frame frame);

// Clips whose pictures are larger than this a side are refused.
inline constexpr std::uint32_t kMaxVideoSide = 16384;

}  // namespace tarn
