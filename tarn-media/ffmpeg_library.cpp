/*
 * Loads FFmpeg's shared libraries at run time and collects pointers to the functions the media
 * code calls in one table. The table is built once, in a function-local static that both public
 * functions read. open_ffmpeg_library hands a failed load to its caller as an error, while
 * ffmpeg() ends the program on the same failure, so the first must have succeeded before the
 * second is used.
 */
#include "tarn-media/ffmpeg_library.h"

#include "base/fatal.h"
#include "base/shared_library.h"

namespace tarn {
namespace {

// The calls, named as FFmpeg names them, are bound one by one; a library
// without one of them is of another build than the headers.
#define TARN_FFMPEG_BIND(library, name) TRY(base::bind_call(library, #name, "FFmpeg", calls.name))

// The name carries no directory, so the system's loader searches its usual library paths for it.
base::Result<void*> open_ffmpeg_part(const char* soname) {
  return base::open_shared_library(soname, "FFmpeg");
}

base::Result<void> bind_avutil(FfmpegLibrary& calls) {
  // AV_STRINGIFY expands the version macro before quoting it: built with headers of major version
  // 59, this asks for "libavutil.so.59". FFmpeg changes its structures between major versions, so
  // another major must not be opened in its place.
  void* avutil = TRY(open_ffmpeg_part("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)));
  TARN_FFMPEG_BIND(avutil, av_strerror);
  TARN_FFMPEG_BIND(avutil, av_log_set_level);
  TARN_FFMPEG_BIND(avutil, av_frame_alloc);
  TARN_FFMPEG_BIND(avutil, av_frame_free);
  TARN_FFMPEG_BIND(avutil, av_dict_set);
  TARN_FFMPEG_BIND(avutil, av_dict_free);
  TARN_FFMPEG_BIND(avutil, av_display_rotation_get);
  TARN_FFMPEG_BIND(avutil, av_channel_layout_compare);
  TARN_FFMPEG_BIND(avutil, av_channel_layout_copy);
  TARN_FFMPEG_BIND(avutil, av_channel_layout_default);
  TARN_FFMPEG_BIND(avutil, av_channel_layout_uninit);
  return {};
}

base::Result<void> bind_avcodec(FfmpegLibrary& calls) {
  void* avcodec = TRY(open_ffmpeg_part("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)));
  TARN_FFMPEG_BIND(avcodec, av_packet_alloc);
  TARN_FFMPEG_BIND(avcodec, av_packet_free);
  TARN_FFMPEG_BIND(avcodec, av_packet_unref);
  TARN_FFMPEG_BIND(avcodec, avcodec_find_decoder);
  TARN_FFMPEG_BIND(avcodec, avcodec_alloc_context3);
  TARN_FFMPEG_BIND(avcodec, avcodec_free_context);
  TARN_FFMPEG_BIND(avcodec, avcodec_parameters_to_context);
  TARN_FFMPEG_BIND(avcodec, avcodec_open2);
  TARN_FFMPEG_BIND(avcodec, avcodec_send_packet);
  TARN_FFMPEG_BIND(avcodec, avcodec_receive_frame);
  TARN_FFMPEG_BIND(avcodec, avcodec_flush_buffers);
  return {};
}

base::Result<void> bind_avformat(FfmpegLibrary& calls) {
  void* avformat = TRY(open_ffmpeg_part("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)));
  TARN_FFMPEG_BIND(avformat, avio_open2);
  TARN_FFMPEG_BIND(avformat, avio_closep);
  TARN_FFMPEG_BIND(avformat, av_probe_input_buffer2);
  TARN_FFMPEG_BIND(avformat, avformat_alloc_context);
  TARN_FFMPEG_BIND(avformat, avformat_open_input);
  TARN_FFMPEG_BIND(avformat, avformat_find_stream_info);
  TARN_FFMPEG_BIND(avformat, avformat_close_input);
  TARN_FFMPEG_BIND(avformat, av_stream_get_side_data);
  TARN_FFMPEG_BIND(avformat, av_guess_sample_aspect_ratio);
  TARN_FFMPEG_BIND(avformat, av_read_frame);
  TARN_FFMPEG_BIND(avformat, av_seek_frame);
  return {};
}

base::Result<void> bind_swresample(FfmpegLibrary& calls) {
  void* swresample =
      TRY(open_ffmpeg_part("libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)));
  TARN_FFMPEG_BIND(swresample, swr_alloc_set_opts2);
  TARN_FFMPEG_BIND(swresample, swr_init);
  TARN_FFMPEG_BIND(swresample, swr_free);
  TARN_FFMPEG_BIND(swresample, swr_get_out_samples);
  TARN_FFMPEG_BIND(swresample, swr_convert);
  return {};
}

base::Result<void> bind_swscale(FfmpegLibrary& calls) {
  void* swscale = TRY(open_ffmpeg_part("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)));
  TARN_FFMPEG_BIND(swscale, sws_getCachedContext);
  TARN_FFMPEG_BIND(swscale, sws_scale);
  TARN_FFMPEG_BIND(swscale, sws_freeContext);
  return {};
}

#undef TARN_FFMPEG_BIND

// The first part that can't be opened or bound ends the load with its error, so a table with calls
// left null is not handed out.
base::Result<FfmpegLibrary> load_ffmpeg_library() {
  FfmpegLibrary calls{};
  TRY(bind_avutil(calls));
  TRY(bind_avcodec(calls));
  TRY(bind_avformat(calls));
  TRY(bind_swresample(calls));
  TRY(bind_swscale(calls));
  // The libraries' own log lines would reach the player's standard error
  // for every damaged packet of a clip.
  calls.av_log_set_level(AV_LOG_QUIET);
  return calls;
}

// C++ runs the initialiser of a local static once, and threads that arrive meanwhile wait for it.
// A failure is kept like a success, so FFmpeg installed later is found after a restart of the
// program.
const base::Result<FfmpegLibrary>& loaded_ffmpeg() {
  static const base::Result<FfmpegLibrary> library = load_ffmpeg_library();
  return library;
}

}  // namespace

base::Result<const FfmpegLibrary*> open_ffmpeg_library() {
  const base::Result<FfmpegLibrary>& library = loaded_ffmpeg();
  if (!library) return base::err(library.error());
  // The pointer leads into the static above: callers don't own it, and it stays valid while the
  // program runs.
  return &*library;
}

// Returns a plain reference because deleters call this too, and they have no way to pass an error
// on.
const FfmpegLibrary& ffmpeg() {
  const base::Result<FfmpegLibrary>& library = loaded_ffmpeg();
  if (!library) base::fatal("FFmpeg is used before its libraries were opened");
  return *library;
}

}  // namespace tarn
