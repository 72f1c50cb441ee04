#pragma once

// Where a video player's pictures meet everything that shows them: the
// player publishes frames into its surface, paint and the renderers read
// the current one. The renderer links no media library, so the surface
// knows its player only through `SurfacePlayer`.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

namespace tarn {

enum class YuvMatrix : std::uint8_t { Bt601 = 0, Bt709 = 1 };
enum class VideoRange : std::uint8_t { Rgb = 0, Studio = 1, Full = 2 };
enum class PictureLayout : std::uint8_t { Bgra = 0, Nv12 = 1 };

// A 2 × 2 matrix of quarter turns and flips, m00, m01, m10, m11.
using PictureOrientation = std::array<std::int8_t, 4>;
inline constexpr PictureOrientation kIdentityPictureOrientation{1, 0, 0, 1};

// A decoded picture in memory: NV12 (luma, then interleaved chroma) or
// BGRA in plane 0 alone; rows without gaps.
struct VideoPicture {
  std::vector<std::uint8_t> plane0;
  std::vector<std::uint8_t> plane1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  YuvMatrix matrix = YuvMatrix::Bt601;
  std::uint8_t transfer = 1;
  PictureLayout layout = PictureLayout::Nv12;
};

// A frame published into a surface; never changed afterwards.
struct SurfaceFrame {
  VideoPicture picture;
  // One higher for every picture a publisher makes; the failure
  // placeholder carries the largest value.
  std::uint64_t sequence = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PictureOrientation orientation = kIdentityPictureOrientation;
  YuvMatrix matrix = YuvMatrix::Bt601;
  std::uint8_t transfer = 1;
  VideoRange range = VideoRange::Rgb;
};

// When a painted frame shows: a live window's presentation instant, or
// the seconds of a virtual clock.
using FrameTime = std::variant<std::chrono::steady_clock::time_point, double>;

// What a player tells the painted frame that stepped it.
struct PaintReport {
  // When the player next needs a frame.
  std::optional<std::chrono::steady_clock::time_point> next_wake;
  std::uint64_t version = 0;
  // Playing: the frame loop keeps running, or wakes at `next_wake`.
  bool wants_frames = false;
};

// What the display side may ask of the player that feeds a surface.
class SurfacePlayer {
 public:
  virtual ~SurfacePlayer() = default;
  // Moves whenever the player's model changes.
  [[nodiscard]] virtual std::uint64_t model_version() const = 0;
  // Once per painted frame that draws the player: the picture due at
  // `time` goes on the surface.
  virtual PaintReport paint_step(FrameTime time) = 0;
};

inline constexpr std::uint32_t kMaxPictureSide = 16384;

class NativeSurface {
 public:
  explicit NativeSurface(std::weak_ptr<SurfacePlayer> player) : player_(std::move(player)) {}

  [[nodiscard]] std::shared_ptr<SurfacePlayer> player() const;
  [[nodiscard]] std::shared_ptr<const SurfaceFrame> current_frame() const;

  // Checks the picture's size and planes, then publishes it; on failure
  // the surface keeps its previous frame.
  [[nodiscard]] base::Result<void> present_picture(VideoPicture picture, std::uint64_t sequence,
                                                   PictureOrientation orientation);
  void publish(SurfaceFrame frame);

  // The renderer's last failure to prepare this surface's frame.
  void set_error(std::optional<std::string> error);
  [[nodiscard]] std::optional<std::string> error() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const SurfaceFrame> frame_;
  std::optional<std::string> error_;
  // The player owns its surface; a surface held elsewhere does not keep
  // a closed player alive.
  std::weak_ptr<SurfacePlayer> player_;
};

}  // namespace tarn
