#pragma once

// FFmpeg's libraries, opened the first time a clip is read rather than at
// the program's start: libavformat alone brings some 130 shared libraries,
// whose loading and relocation would stand between every start and its
// first window although most runs never play a clip. The calls are those of
// the headers the program was built with, found in the libraries of the
// same major versions.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "base/result.h"

namespace tarn {

struct FfmpegLibrary {
  // libavutil
  decltype(&::av_strerror) av_strerror;
  decltype(&::av_log_set_level) av_log_set_level;
  decltype(&::av_frame_alloc) av_frame_alloc;
  decltype(&::av_frame_free) av_frame_free;
  decltype(&::av_dict_set) av_dict_set;
  decltype(&::av_dict_free) av_dict_free;
  decltype(&::av_display_rotation_get) av_display_rotation_get;
  decltype(&::av_channel_layout_compare) av_channel_layout_compare;
  decltype(&::av_channel_layout_copy) av_channel_layout_copy;
  decltype(&::av_channel_layout_default) av_channel_layout_default;
  decltype(&::av_channel_layout_uninit) av_channel_layout_uninit;
  // libavcodec
  decltype(&::av_packet_alloc) av_packet_alloc;
  decltype(&::av_packet_free) av_packet_free;
  decltype(&::av_packet_unref) av_packet_unref;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
  decltype(&::avcodec_free_context) avcodec_free_context;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
  decltype(&::avcodec_open2) avcodec_open2;
  decltype(&::avcodec_send_packet) avcodec_send_packet;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers;
  // libavformat
  decltype(&::avio_open2) avio_open2;
  decltype(&::avio_closep) avio_closep;
  decltype(&::av_probe_input_buffer2) av_probe_input_buffer2;
  decltype(&::avformat_alloc_context) avformat_alloc_context;
  decltype(&::avformat_open_input) avformat_open_input;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info;
  decltype(&::avformat_close_input) avformat_close_input;
  decltype(&::av_stream_get_side_data) av_stream_get_side_data;
  decltype(&::av_guess_sample_aspect_ratio) av_guess_sample_aspect_ratio;
  decltype(&::av_read_frame) av_read_frame;
  decltype(&::av_seek_frame) av_seek_frame;
  // libswresample
  decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2;
  decltype(&::swr_init) swr_init;
  decltype(&::swr_free) swr_free;
  decltype(&::swr_get_out_samples) swr_get_out_samples;
  decltype(&::swr_convert) swr_convert;
  // libswscale
  decltype(&::sws_getCachedContext) sws_getCachedContext;
  decltype(&::sws_scale) sws_scale;
  decltype(&::sws_freeContext) sws_freeContext;
};

// The calls, the libraries opened on the first use by any thread; the same
// error ever after when they could not be.
[[nodiscard]] base::Result<const FfmpegLibrary*> open_ffmpeg_library();

// The calls once `open_ffmpeg_library` has succeeded; only code holding a
// reader or a frame of FFmpeg's asks, and neither exists before.
[[nodiscard]] const FfmpegLibrary& ffmpeg();

}  // namespace tarn
