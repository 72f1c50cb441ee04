/*
 * Reads a local clip through FFmpeg as timed samples: interleaved floats for sound, decoded frames
 * for pictures, and marks for the end of a stream. open_source_reader probes the container,
 * chooses at most one video and one audio stream and opens their decoders. read_sample then takes
 * decoded frames while there are some and feeds packets when there are none. The state sits in one
 * SourceReader without a lock, so its functions must not run on two threads at once. Sample times
 * count from the clip's beginning, with the container's start time subtracted, and seek_reader
 * adds it back.
 */
#include "tarn-media/media_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "tarn-media/ffmpeg_library.h"

namespace tarn {
namespace {

// Media times beyond this are no clip's: a damaged header, not a long game.
constexpr double kMaxMediaSeconds = 1e9;
// A header can declare any number of streams. Those past the first 64 are discarded and not
// considered for playing.
constexpr unsigned kMaxStreams = 64;
// Sound with more channels is mixed down by the resampler: a 16-channel track is delivered with 8.
constexpr std::uint16_t kMaxChannels = 8;

std::string ffmpeg_error(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ffmpeg().av_strerror(code, text, sizeof text);
  return text;
}

std::string open_error_text(int code) {
  if (code == AVERROR(ENOENT) || code == AVERROR(ENOTDIR)) return "the clip wasn't found";
  if (code == AVERROR(EACCES) || code == AVERROR(EPERM)) return "access to the clip was denied";
  // An end of file while opening means that the headers themselves are cut short, so it counts as
  // damage.
  if (code == AVERROR_INVALIDDATA || code == AVERROR_EOF)
    return "the clip is incomplete or damaged";
  // "0x", eight digits and the closing zero take 11 of the 16 bytes. A code of -5 prints as
  // 0xfffffffb.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<std::uint32_t>(code));
  return "FFmpeg couldn't open the clip: " + ffmpeg_error(code) + " (" + hex + ")";
}

std::string damaged() {
  return "the clip is incomplete or damaged";
}

// FFmpeg polls this during blocking reads, and a nonzero answer makes the call in progress give up
// with AVERROR_EXIT. A null pointer means that there is no stop flag. Relaxed order is enough
// because the flag announces no other data.
int interrupt_when_stopped(void* opaque) {
  const auto* stop = static_cast<const std::atomic<bool>*>(opaque);
  return stop != nullptr && stop->load(std::memory_order_relaxed) ? 1 : 0;
}

// This and the next three deleters pass the address of their own parameter, because FFmpeg's free
// functions set the caller's pointer to null. The unique_ptr has let go of the object by then.
struct FormatCloser {
  void operator()(AVFormatContext* context) const { ffmpeg().avformat_close_input(&context); }
};
struct CodecCloser {
  void operator()(AVCodecContext* context) const { ffmpeg().avcodec_free_context(&context); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { ffmpeg().av_packet_free(&packet); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { ffmpeg().swr_free(&context); }
};

// A decoder starts in Running and takes packets. It is Draining once the file has no more, while
// it still holds frames, and Ended after its end has been reported. A seek puts it back to
// Running.
enum class DecodeStage : std::uint8_t { Running, Draining, Ended };

// An open codec isn't necessarily in use: select_audio_stream clears `selected` and keeps the
// codec, so sound can come back without opening it again.
struct StreamDecoder {
  int index = -1;
  std::unique_ptr<AVCodecContext, CodecCloser> codec;
  AVRational time_base{0, 1};
  DecodeStage stage = DecodeStage::Running;
  bool selected = false;
};

}  // namespace

void FrameDeleter::operator()(AVFrame* frame) const {
  ffmpeg().av_frame_free(&frame);
}

// Members are destroyed in reverse order, so `format`, declared first, is closed after the
// decoders opened from its streams are gone.
class SourceReader {
 public:
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  // Making a reader already calls FFmpeg, so the libraries must be open before one is constructed.
  // The packet may be null when memory is short, which open_source_reader checks.
  std::unique_ptr<AVPacket, PacketDeleter> packet{ffmpeg().av_packet_alloc()};
  StreamDecoder video;
  StreamDecoder audio;
  AudioFormat audio_format;
  std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
  // The input the resampler was made for: rate, format, channel layout.
  int resampler_rate = 0;
  // No decoded frame has format -1, so the first frame of sound doesn't match and a resampler is
  // made.
  int resampler_format = -1;
  AVChannelLayout resampler_layout{};
  // Kept across pictures; sws_getCachedContext replaces it when the input changes.
  SwsContext* scaler = nullptr;
  // In seconds. In a container starting at 1.5, a frame stamped 1.5 is delivered at time 0.
  double start_offset = 0.0;
  bool demuxer_ended = false;
  // The end of the last audio sample, for a sample without a timestamp.
  double audio_next = 0.0;

  // The scaler and the layout are plain FFmpeg data without an owning pointer, so they are
  // released by hand. A null scaler is allowed.
  ~SourceReader() {
    ffmpeg().sws_freeContext(scaler);
    ffmpeg().av_channel_layout_uninit(&resampler_layout);
  }
};

// Defined where SourceReader is a complete type, which `delete` needs to run its destructor.
void SourceReaderDeleter::operator()(SourceReader* reader) const {
  delete reader;
}

namespace {

// The selected decoders in the order their samples are looked for.
std::array<StreamDecoder*, 2> decoders(SourceReader& reader) {
  // Both are returned, selected or not, so callers check the flag. Video comes first, so a waiting
  // picture is handed out before waiting sound.
  return {&reader.video, &reader.audio};
}

// The decoders clips are read with: those of the codecs recorders,
// cameras and editors write. Others (still-picture and rare codecs, whose
// decoders see few files) are never opened on a file of unknown origin.
constexpr char kClipDecoders[] =
    "h264,hevc,vp8,vp9,av1,libdav1d,libaom-av1,mpeg4,mpeg1video,mpeg2video,vc1,wmv3,theora,"
    "aac,aac_fixed,mp3,mp3float,mp2,mp2float,opus,libopus,vorbis,libvorbis,flac,alac,ac3,"
    "ac3_fixed,eac3,wmav2,amrnb,amrwb,pcm_u8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s32le,pcm_f32le";

// Compares whole names between commas: "mp3" is found, "mp" is not. At the last name `comma` is
// npos, and substr then takes the rest of the list.
bool clip_decoder(std::string_view name) {
  std::string_view list = kClipDecoders;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

std::string no_decoder_text(SampleStream kind) {
  return std::string("no ") + (kind == SampleStream::Video ? "video" : "audio") +
         " decoder for this codec (FFmpeg has none installed)";
}

base::Result<void> open_decoder(SourceReader& reader, StreamDecoder& decoder, int index,
                                SampleStream kind) {
  AVStream* stream = reader.format->streams[index];
  const AVCodec* codec = ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return base::err(no_decoder_text(kind));
  // The test is on the decoder's name, not the codec's, because FFmpeg may offer several decoders
  // for one codec, such as libdav1d and libaom-av1 for AV1.
  if (!clip_decoder(codec->name))
    return base::err(std::string("the clip's ") +
                     (kind == SampleStream::Video ? "video" : "audio") +
                     " codec isn't supported: " + codec->name);
  std::unique_ptr<AVCodecContext, CodecCloser> context(ffmpeg().avcodec_alloc_context3(codec));
  if (!context) return base::err("out of memory for a decoder");
  if (ffmpeg().avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
    return base::err(no_decoder_text(kind));
  // One thread keeps decoding on the caller's thread, without workers of the codec's own.
  context->thread_count = 1;
  // The picture size inside the stream can differ from the one the container declares, which
  // read_video_info checks, so the decoder gets a limit as well.
  context->max_pixels = static_cast<std::int64_t>(kMaxVideoSide) * kMaxVideoSide;
  // Tells the decoder the unit of the packets' timestamps, which it can't learn from the packets
  // alone.
  context->pkt_timebase = stream->time_base;
  if (const int code = ffmpeg().avcodec_open2(context.get(), codec, nullptr); code < 0)
    return base::err(code == AVERROR_DECODER_NOT_FOUND
                         ? no_decoder_text(kind)
                         : "can't decode the " +
                               std::string(kind == SampleStream::Video ? "video" : "audio") + ": " +
                               ffmpeg_error(code));
  // A decoder that failed to open leaves the stream unselected.
  decoder.codec = std::move(context);
  decoder.index = index;
  decoder.time_base = stream->time_base;
  decoder.selected = true;
  // choose_streams set the stream to be discarded. Without this the demuxer would go on dropping
  // its packets.
  stream->discard = AVDISCARD_DEFAULT;
  return {};
}

PictureOrientation rotation_of(const AVStream& stream) {
  std::size_t size = 0;
  const std::uint8_t* side =
      ffmpeg().av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // The display matrix is nine 32-bit integers, so fewer than 36 bytes can't be one. The identity
  // is returned whenever no usable rotation is found.
  if (side == nullptr || size < 9 * sizeof(std::int32_t)) return {1, 0, 0, 1};
  const double angle =
      ffmpeg().av_display_rotation_get(reinterpret_cast<const std::int32_t*>(side));
  // A matrix that can't be inverted gives NaN, which must not reach lround.
  if (!std::isfinite(angle)) return {1, 0, 0, 1};
  // The angle is counter-clockwise and may be negative: -90 becomes 270 and gives (0, -1, 1, 0).
  // Angles other than quarter turns, such as 45, fall to the default and leave the picture
  // upright.
  long degrees = std::lround(angle) % 360;
  if (degrees < 0) degrees += 360;
  switch (degrees) {
    case 90:
      return {0, 1, -1, 0};
    case 180:
      return {-1, 0, 0, -1};
    case 270:
      return {0, -1, 1, 0};
    default:
      return {1, 0, 0, 1};
  }
}

// NV12 stores one colour sample for two columns and two rows, so both sides must be even. Clearing
// the lowest bit turns 853 into 852, and the minimum keeps small values from becoming 0.
std::uint32_t even_at_least_two(int value) {
  const auto even = static_cast<std::uint32_t>(value) & ~1u;
  return even < 2 ? 2 : even;
}

base::Result<VideoInfo> read_video_info(AVFormatContext& format, AVStream& stream) {
  const AVCodecParameters& params = *stream.codecpar;
  if (params.width < 2 || params.height < 2) return base::err("video track has no size");
  if (static_cast<std::uint32_t>(params.width) > kMaxVideoSide ||
      static_cast<std::uint32_t>(params.height) > kMaxVideoSide)
    return base::err("video size must be 1..16384");
  VideoInfo info;
  info.coded_width = static_cast<std::uint32_t>(params.width);
  info.coded_height = static_cast<std::uint32_t>(params.height);
  // FFmpeg's decoders crop to the visible rectangle themselves.
  info.visible_width = even_at_least_two(params.width);
  info.visible_height = even_at_least_two(params.height);
  info.nominal_range =
      params.color_range == AVCOL_RANGE_JPEG ? VideoRange::Full : VideoRange::Studio;
  switch (params.color_space) {
    case AVCOL_SPC_BT709:
      info.yuv_matrix = YuvMatrix::Bt709;
      break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      info.yuv_matrix = YuvMatrix::Bt601;
      break;
    default:
      // For a stream that names no matrix, or one not handled above, the height decides: 720 rows
      // or more are taken as BT.709, 480 rows as BT.601.
      info.yuv_matrix = info.visible_height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
  }
  std::uint32_t width = info.visible_width;
  // Pixels may not be square: 720 columns with an aspect of 16:15 are shown 768 wide. An unknown
  // aspect leaves the width alone.
  const AVRational aspect = ffmpeg().av_guess_sample_aspect_ratio(&format, &stream, nullptr);
  if (aspect.num > 0 && aspect.den > 0) {
    const double scaled =
        std::round(static_cast<double>(info.visible_width) * aspect.num / aspect.den);
    // A damaged aspect can give a width beyond 32 bits, and casting that would be undefined, hence
    // the clamp.
    width = static_cast<std::uint32_t>(std::clamp(scaled, 0.0, 4294967295.0));
  }
  info.rotation = rotation_of(stream);
  // The first entry is 0 for 90° and 270° alone. The sides then swap, so 768 × 576 is displayed as
  // 576 × 768.
  const bool quarter_turn = info.rotation[0] == 0;
  info.display_width = quarter_turn ? info.visible_height : width;
  info.display_height = quarter_turn ? width : info.visible_height;
  const AVRational rate = stream.avg_frame_rate;
  // The duration is the rate turned over: 30000/1001 frames a second gives 1001/30000, about
  // 0.0334 s. A missing rate counts as 30 a second.
  info.frame_duration =
      rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.den) / rate.num : 1.0 / 30.0;
  return info;
}

// This is the format delivered for the whole clip. Frames that turn out different later are
// converted to it, so the values chosen when the codec knows none, 48000 Hz and two channels, hold
// as well.
AudioFormat audio_format_of(const AVCodecContext& codec) {
  AudioFormat format;
  format.sample_rate =
      codec.sample_rate > 0 ? static_cast<std::uint32_t>(codec.sample_rate) : 48000;
  const int channels = codec.ch_layout.nb_channels > 0 ? codec.ch_layout.nb_channels : 2;
  format.channels = static_cast<std::uint16_t>(std::clamp(channels, 1, int{kMaxChannels}));
  return format;
}

base::Result<void> check_media_time(double seconds) {
  // The bound also keeps later integer times in range: 1e9 seconds are 1e15 in FFmpeg's
  // microseconds, far below the limit of 64 bits.
  if (!std::isfinite(seconds) || std::abs(seconds) > kMaxMediaSeconds) return base::err(damaged());
  return {};
}

double duration_of(const AVFormatContext& format) {
  // An unknown or nonsensical duration is reported as 0. Otherwise 12500000 units become 12.5
  // seconds.
  if (format.duration == AV_NOPTS_VALUE || format.duration <= 0) return 0.0;
  return static_cast<double>(format.duration) / AV_TIME_BASE;
}

// Finds the container by the content alone: a file that no demuxer
// recognises is told apart from a known container with bad data.
base::Result<const AVInputFormat*> probe_container(const std::string& url,
                                                   const AVIOInterruptCB& interrupt) {
  AVDictionary* options = nullptr;
  ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVIOContext* io = nullptr;
  const int opened = ffmpeg().avio_open2(&io, url.c_str(), AVIO_FLAG_READ, &interrupt, &options);
  // Opening takes the options it knows out of the dictionary and leaves the rest, so the
  // dictionary is freed on success and failure alike.
  ffmpeg().av_dict_free(&options);
  if (opened < 0) return base::err(open_error_text(opened));
  const AVInputFormat* found = nullptr;
  // No file name is passed, so the extension has no say in the result. The last two zeros start at
  // the beginning with FFmpeg's default probe size.
  const int probed = ffmpeg().av_probe_input_buffer2(io, &found, nullptr, nullptr, 0, 0);
  ffmpeg().avio_closep(&io);
  if (probed < 0 || found == nullptr) {
    if (probed == AVERROR_INVALIDDATA || probed == AVERROR_EOF || found == nullptr)
      return base::err("FFmpeg can't read this format");
    return base::err(open_error_text(probed));
  }
  return found;
}

base::Result<void> open_format(SourceReader& reader, const std::string& url,
                               const std::atomic<bool>* stop) {
  // FFmpeg takes the flag as a plain void pointer, hence the const_cast, and the callback just
  // reads it. The format context keeps the pointer, so the flag must outlive the reader.
  const AVIOInterruptCB interrupt{&interrupt_when_stopped, const_cast<std::atomic<bool>*>(stop)};
  const AVInputFormat* container = TRY(probe_container(url, interrupt));
  AVFormatContext* context = ffmpeg().avformat_alloc_context();
  if (context == nullptr) return base::err("out of memory for the clip");
  // Set before opening, so that a stop request also ends a slow read of the headers.
  context->interrupt_callback = interrupt;
  AVDictionary* options = nullptr;
  // A container naming other files or URLs reaches local files only, and
  // probing its streams decodes with the clip decoders alone.
  ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
  ffmpeg().av_dict_set(&options, "codec_whitelist", kClipDecoders, 0);
  const int opened = ffmpeg().avformat_open_input(&context, url.c_str(), container, &options);
  ffmpeg().av_dict_free(&options);
  // On failure avformat_open_input has already freed the context, so the reader takes ownership
  // after this check and not before.
  if (opened < 0) return base::err(open_error_text(opened));
  reader.format.reset(context);
  if (const int found = ffmpeg().avformat_find_stream_info(context, nullptr); found < 0)
    return base::err(open_error_text(found));
  if (context->start_time != AV_NOPTS_VALUE)
    reader.start_offset = static_cast<double>(context->start_time) / AV_TIME_BASE;
  // Both values come from the file. They are checked before sample times and seek targets are
  // computed from the offset.
  TRY(check_media_time(reader.start_offset));
  TRY(check_media_time(duration_of(*context)));
  return {};
}

struct StreamChoice {
  int video = -1;
  int audio = -1;
};

// Takes the first video and the first audio stream and sets the streams to be discarded, so the
// demuxer delivers packets for those alone that open_decoder switches on again.
StreamChoice choose_streams(const AVFormatContext& format) {
  StreamChoice choice;
  const unsigned count = std::min(format.nb_streams, kMaxStreams);
  for (unsigned i = 0; i < count; ++i) {
    const AVStream& stream = *format.streams[i];
    format.streams[i]->discard = AVDISCARD_ALL;
    const AVMediaType type = stream.codecpar->codec_type;
    // An attached picture is cover art stored as a video stream. A song with a cover therefore
    // counts as a clip without video.
    if (type == AVMEDIA_TYPE_VIDEO && choice.video < 0 &&
        (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
      choice.video = static_cast<int>(i);
    if (type == AVMEDIA_TYPE_AUDIO && choice.audio < 0) choice.audio = static_cast<int>(i);
  }
  for (unsigned i = count; i < format.nb_streams; ++i)
    format.streams[i]->discard = AVDISCARD_ALL;
  return choice;
}

base::Result<void> select_audio_track(SourceReader& reader, int index) {
  TRY(open_decoder(reader, reader.audio, index, SampleStream::Audio));
  reader.audio_format = audio_format_of(*reader.audio.codec);
  return {};
}

// With a time base of 1/90000, timestamp 180000 is 2 seconds.
double seconds_of(const StreamDecoder& decoder, std::int64_t timestamp) {
  return static_cast<double>(timestamp) * av_q2d(decoder.time_base);
}

// A stream may change its rate, sample format or layout midway. The resampler is kept while the
// three match the frame and rebuilt when one differs, with the output fixed to `audio_format`.
base::Result<void> ready_resampler(SourceReader& reader, const AVFrame& frame) {
  if (reader.resampler && reader.resampler_rate == frame.sample_rate &&
      reader.resampler_format == frame.format &&
      ffmpeg().av_channel_layout_compare(&reader.resampler_layout,
                                         const_cast<AVChannelLayout*>(&frame.ch_layout)) == 0)
    return {};
  AVChannelLayout out{};
  ffmpeg().av_channel_layout_default(&out, reader.audio_format.channels);
  SwrContext* context = nullptr;
  const int made = ffmpeg().swr_alloc_set_opts2(
      &context, &out, AV_SAMPLE_FMT_FLT, static_cast<int>(reader.audio_format.sample_rate),
      const_cast<AVChannelLayout*>(&frame.ch_layout), static_cast<AVSampleFormat>(frame.format),
      frame.sample_rate, 0, nullptr);
  ffmpeg().av_channel_layout_uninit(&out);
  // Ownership is taken before the result is checked, so the context is freed on failure too. The
  // remembered input is updated after success alone.
  reader.resampler.reset(context);
  if (made < 0 || ffmpeg().swr_init(context) < 0) {
    reader.resampler.reset();
    return base::err(damaged());
  }
  reader.resampler_rate = frame.sample_rate;
  reader.resampler_format = frame.format;
  ffmpeg().av_channel_layout_uninit(&reader.resampler_layout);
  ffmpeg().av_channel_layout_copy(&reader.resampler_layout, &frame.ch_layout);
  return {};
}

base::Result<std::vector<float>> convert_audio(SourceReader& reader, const AVFrame& frame) {
  if (frame.sample_rate <= 0 || frame.nb_samples <= 0 || frame.ch_layout.nb_channels <= 0)
    return std::vector<float>{};
  TRY(ready_resampler(reader, frame));
  // An upper bound that counts samples the resampler still holds from earlier frames. The buffer
  // is made that large and cut to the converted count afterwards.
  const int capacity = ffmpeg().swr_get_out_samples(reader.resampler.get(), frame.nb_samples);
  if (capacity < 0) return base::err(damaged());
  std::vector<float> samples(static_cast<std::size_t>(capacity) * reader.audio_format.channels);
  // Packed floats form a single plane, so one output pointer is enough whatever the number of
  // channels.
  auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
  const int converted =
      ffmpeg().swr_convert(reader.resampler.get(), &out, capacity,
                           const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted < 0) return base::err(damaged());
  samples.resize(static_cast<std::size_t>(converted) * reader.audio_format.channels);
  return samples;
}

// A decoded frame of `decoder` as a sample, or nothing when it has none yet.
base::Result<std::optional<ReaderSample>> take_frame(SourceReader& reader, StreamDecoder& decoder) {
  // Nothing returned means that this decoder can't give a sample now. Because an ended decoder
  // stops here, its end mark is delivered once.
  if (!decoder.selected || decoder.stage == DecodeStage::Ended) return std::nullopt;
  DecodedFrame frame(ffmpeg().av_frame_alloc());
  if (!frame) return base::err("out of memory for a frame");
  const SampleStream kind = &decoder == &reader.video ? SampleStream::Video : SampleStream::Audio;
  const int code = ffmpeg().avcodec_receive_frame(decoder.codec.get(), frame.get());
  // The decoder needs another packet first, which read_sample will feed it.
  if (code == AVERROR(EAGAIN)) return std::nullopt;
  if (code == AVERROR_EOF) {
    decoder.stage = DecodeStage::Ended;
    ReaderSample end;
    end.stream = kind;
    end.end_of_stream = true;
    return end;
  }
  // A frame the decoder could not make is left out; the stream goes on.
  if (code == AVERROR_INVALIDDATA) {
    ReaderSample skipped;
    skipped.stream = kind;
    return skipped;
  }
  if (code < 0) return base::err("decode: " + ffmpeg_error(code));
  ReaderSample sample;
  sample.stream = kind;
  const std::int64_t stamp = frame->best_effort_timestamp;
  if (kind == SampleStream::Audio) {
    sample.time = stamp == AV_NOPTS_VALUE ? reader.audio_next
                                          : seconds_of(decoder, stamp) - reader.start_offset;
    TRY(check_media_time(sample.time));
    std::vector<float> samples = TRY(convert_audio(reader, *frame));
    // The float count covers the channels together: 2048 floats in stereo at 48000 Hz are 1024
    // sample times, so the next sound is expected about 0.0213 s later.
    reader.audio_next = sample.time + static_cast<double>(samples.size()) /
                                          reader.audio_format.channels /
                                          reader.audio_format.sample_rate;
    sample.content = std::move(samples);
  } else {
    sample.time = stamp == AV_NOPTS_VALUE ? 0.0 : seconds_of(decoder, stamp) - reader.start_offset;
    TRY(check_media_time(sample.time));
    // The frame passes to the sample without a copy of its pixels. Conversion to NV12 is left to
    // copy_nv12_frame.
    sample.content = std::move(frame);
  }
  return sample;
}

// A null packet tells a decoder that no more input comes and that it should give out the frames it
// still holds. Decoders past Running are left alone, as they have had theirs.
void start_draining(SourceReader& reader) {
  reader.demuxer_ended = true;
  for (StreamDecoder* decoder : decoders(reader)) {
    if (!decoder->selected || decoder->stage != DecodeStage::Running) continue;
    ffmpeg().avcodec_send_packet(decoder->codec.get(), nullptr);
    decoder->stage = DecodeStage::Draining;
  }
}

}  // namespace

base::Result<ReaderTracks> open_source_reader(const ResolvedClip::Local& clip, bool audio_only,
                                              bool want_audio, const std::atomic<bool>* stop) {
  // Must come first: constructing the SourceReader below calls ffmpeg(), which ends the program if
  // the libraries couldn't be loaded.
  TRY(open_ffmpeg_library());
  SourceReaderPtr reader(new SourceReader);
  if (!reader->packet) return base::err("out of memory for the clip");
  // The prefix keeps a path containing a colon from being read as a protocol name, and it names
  // the one protocol the whitelist admits.
  TRY(open_format(*reader, "file:" + clip.path.string(), stop));
  const StreamChoice choice = choose_streams(*reader->format);
  ReaderTracks tracks;
  tracks.duration = duration_of(*reader->format);
  if (choice.video >= 0 && !audio_only) {
    // With pictures wanted, a video track that can't be described or decoded fails the open.
    tracks.video = TRY(read_video_info(*reader->format, *reader->format->streams[choice.video]));
    TRY(open_decoder(*reader, reader->video, choice.video, SampleStream::Video));
    // Without a usable audio decoder the clip plays silently.
    if (want_audio && choice.audio >= 0 && select_audio_track(*reader, choice.audio)) {
      tracks.audio = reader->audio_format;
      tracks.has_audio_track = true;
    }
  } else if (audio_only) {
    if (choice.audio < 0) return base::err("no playable audio track");
    // Here sound is the whole content, so a track that can't be decoded is an error, not silence.
    TRY(select_audio_track(*reader, choice.audio));
    tracks.audio = reader->audio_format;
    tracks.has_audio_track = true;
  } else {
    return base::err("no playable video track");
  }
  tracks.reader = std::move(reader);
  return tracks;
}

// A turn first asks both decoders for a frame and reads one packet when neither has any. Several
// turns may pass before a sample comes out, since decoders can hold frames back for reordering.
base::Result<ReaderSample> read_sample(SourceReader& reader) {
  for (;;) {
    for (StreamDecoder* decoder : decoders(reader))
      if (std::optional<ReaderSample> sample = TRY(take_frame(reader, *decoder)))
        return std::move(*sample);
    if (reader.demuxer_ended) {
      bool draining = false;
      for (StreamDecoder* decoder : decoders(reader))
        draining |= decoder->selected && decoder->stage == DecodeStage::Draining;
      // Going round again lets take_frame fetch the remaining frames and then the end mark of a
      // decoder still being emptied.
      if (draining) continue;
      // Once the selected decoders have ended, further calls return an end mark again, until a
      // seek.
      ReaderSample end;
      end.stream = reader.audio.selected ? SampleStream::Audio : SampleStream::Video;
      end.end_of_stream = true;
      return end;
    }
    AVPacket* packet = reader.packet.get();
    const int code = ffmpeg().av_read_frame(reader.format.get(), packet);
    // Bad data from the demuxer is treated like the end of the file, so what was read up to there
    // still plays out.
    if (code == AVERROR_EOF || code == AVERROR_INVALIDDATA) {
      start_draining(reader);
      continue;
    }
    if (code == AVERROR_EXIT) return base::err("decode: the player stopped");
    if (code < 0) return base::err("decode: " + ffmpeg_error(code));
    StreamDecoder* target = nullptr;
    for (StreamDecoder* decoder : decoders(reader))
      if (decoder->selected && decoder->index == packet->stream_index &&
          decoder->stage == DecodeStage::Running)
        target = decoder;
    if (target != nullptr) {
      const int sent = ffmpeg().avcodec_send_packet(target->codec.get(), packet);
      // A damaged packet costs its own frames alone, and reading goes on with the next.
      if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
        ffmpeg().av_packet_unref(packet);
        return base::err("decode: " + ffmpeg_error(sent));
      }
    }
    // The one packet is reused for each read, so its data is released also when no decoder wanted
    // it.
    ffmpeg().av_packet_unref(packet);
  }
}

base::Result<void> seek_reader(SourceReader& reader, double seconds) {
  // NaN, infinities and negative positions seek to the beginning.
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  seconds = std::min(seconds, kMaxMediaSeconds);
  // Puts back the start time that sample times leave out: position 10 in a container starting at
  // 1.5 becomes 11500000 microseconds.
  const auto target = static_cast<std::int64_t>((seconds + reader.start_offset) * AV_TIME_BASE);
  // Stream -1 makes the target count in AV_TIME_BASE units. The backward flag goes to a key frame
  // at or before the target, so the first samples may be earlier than asked for.
  const int code = ffmpeg().av_seek_frame(reader.format.get(), -1, target, AVSEEK_FLAG_BACKWARD);
  if (code < 0 && code != AVERROR(EPERM)) return base::err("seek: " + ffmpeg_error(code));
  for (StreamDecoder* decoder : decoders(reader)) {
    if (!decoder->selected) continue;
    // Drops frames from the old position and lets a drained decoder accept packets again.
    // Deselected sound is skipped here, because select_audio_stream flushes it when it returns.
    ffmpeg().avcodec_flush_buffers(decoder->codec.get());
    decoder->stage = DecodeStage::Running;
  }
  reader.demuxer_ended = false;
  reader.audio_next = seconds;
  return {};
}

void select_audio_stream(SourceReader& reader, bool selected) {
  // Nothing happens when no audio decoder was opened, so a reader opened without sound can't gain
  // it here.
  if (!reader.audio.codec || reader.audio.selected == selected) return;
  reader.audio.selected = selected;
  reader.format->streams[reader.audio.index]->discard =
      selected ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  if (selected) {
    // What the decoder still holds dates from before it was switched off and would come out at the
    // wrong place.
    ffmpeg().avcodec_flush_buffers(reader.audio.codec.get());
    // After the end of the file no packet will arrive for this decoder, so it starts as ended and
    // doesn't hold up the end mark.
    reader.audio.stage = reader.demuxer_ended ? DecodeStage::Ended : DecodeStage::Running;
  }
}

namespace {

constexpr std::size_t kScalerAlign = 64;

// Moves `rows` rows of `width` bytes, `stride` apart, to lie without gaps.
void pack_rows(std::vector<std::uint8_t>& plane, std::size_t width, std::size_t stride,
               std::size_t rows) {
  // Works within the plane: row 0 is in place, and going upward a row moves toward the front, over
  // rows already moved. At width 852 and stride 896, row 1 moves from byte 896 to 852. Source and
  // target overlap, hence memmove.
  if (stride != width)
    for (std::size_t row = 1; row < rows; ++row)
      std::memmove(plane.data() + row * width, plane.data() + row * stride, width);
  plane.resize(width * rows);
}

}  // namespace

base::Result<Nv12Frame> copy_nv12_frame(SourceReader& reader, const AVFrame& frame,
                                        const VideoInfo& info) {
  if (frame.width < 2 || frame.height < 2) return base::err("video track has no size");
  Nv12Frame out;
  out.width = info.visible_width;
  out.height = info.visible_height;
  out.yuv_matrix = info.yuv_matrix;
  out.transfer = info.transfer;
  out.nominal_range = info.nominal_range;
  // The output size is the even visible size, so a frame 853 wide is scaled to 852. The old scaler
  // is handed in and the returned one takes its place, whether it is the same or new.
  reader.scaler = ffmpeg().sws_getCachedContext(
      reader.scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
      static_cast<int>(out.width), static_cast<int>(out.height), AV_PIX_FMT_NV12, SWS_BILINEAR,
      nullptr, nullptr, nullptr);
  if (reader.scaler == nullptr) return base::err("can't convert the video's pictures");
  // The scaler writes whole vector blocks: rows get an aligned stride and
  // the planes room past their end, and are packed tight afterwards.
  const std::size_t width = out.width;
  // Rounds up to the next multiple of 64: a width of 852 gives a stride of 896, while 1280 stays
  // as it is.
  const std::size_t stride = (width + kScalerAlign - 1) / kScalerAlign * kScalerAlign;
  const std::size_t rows = out.height;
  out.luma.resize(stride * rows + kScalerAlign);
  // NV12 keeps the two colour values interleaved in half as many rows, so a colour row has as many
  // bytes as a brightness row.
  out.chroma.resize(stride * (rows / 2) + kScalerAlign);
  std::uint8_t* planes[4] = {out.luma.data(), out.chroma.data(), nullptr, nullptr};
  const int strides[4] = {static_cast<int>(stride), static_cast<int>(stride), 0, 0};
  if (ffmpeg().sws_scale(reader.scaler, frame.data, frame.linesize, 0, frame.height, planes,
                         strides) <= 0)
    return base::err("can't convert the video's pictures");
  pack_rows(out.luma, width, stride, rows);
  pack_rows(out.chroma, width, stride, rows / 2);
  return out;
}

// Takes the frame by value, so a caller that moves it in hands over both planes without copying
// them.
VideoPicture video_picture_of(Nv12Frame frame) {
  return VideoPicture{std::move(frame.luma), std::move(frame.chroma), frame.width,
                      frame.height,          frame.yuv_matrix,        frame.transfer,
                      PictureLayout::Nv12};
}

}  // namespace tarn
