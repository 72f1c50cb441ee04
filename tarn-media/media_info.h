#pragma once

// What opening a clip tells about it: the video track's geometry and
// colour, the decoded sound's format, and the description a player's
// decoder reports once the clip is open.

#include <array>
#include <cstdint>
#include <optional>

#include "tarn-core/native_surface.h"

namespace tarn {

// A video track's geometry and colour description.
struct VideoInfo {
  std::uint32_t crop_x = 0;
  std::uint32_t crop_y = 0;
  std::uint32_t visible_width = 0;
  std::uint32_t visible_height = 0;
  std::uint32_t coded_width = 0;
  std::uint32_t coded_height = 0;
  std::uint32_t display_width = 0;
  std::uint32_t display_height = 0;
  double frame_duration = 1.0 / 30.0;
  // Quarter turns counter-clockwise as a 2 × 2 matrix: 90° is (0, 1, -1, 0).
  PictureOrientation rotation = kIdentityPictureOrientation;
  VideoRange nominal_range = VideoRange::Studio;
  YuvMatrix yuv_matrix = YuvMatrix::Bt601;
  // The transfer curve the renderer applies: always BT.709's.
  std::uint8_t transfer = 1;
  friend bool operator==(const VideoInfo&, const VideoInfo&) = default;
};

// Decoded sound: 32-bit floats interleaved by channel.
struct AudioFormat {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// What a successful open reports.
struct MediaInfo {
  // Absent for a sound-only player or a clip without video.
  std::optional<VideoInfo> picture;
  double duration = 0.0;
  double frame_interval = 1.0 / 30.0;
  // Present when the reader delivers sound.
  std::optional<AudioFormat> audio;
  // Pictures are decoded by FFmpeg on the CPU and never shared as textures.
  bool hardware_decoding = false;
  bool gpu_pictures = false;

  [[nodiscard]] bool has_audio() const { return audio.has_value(); }
  friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

}  // namespace tarn
