#pragma once

// Pictures as the framework holds them: decoded mip chains with their
// animation, and the live handle that elements, text runs and caches keep
// for a picture whose pixels arrive or change later.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarn-core/live.h"

namespace tarn {

struct RgbaImage {
  uint32_t width = 0, height = 0;
  bool premultiplied = false;
  std::vector<uint8_t> pixels;  // width × height × 4, rows top to bottom
};

// One level of a mip chain: RGBA rows without gaps, sRGB-encoded and
// premultiplied in linear light.
struct MipLevel {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The frames after the first of an animated picture and when each ends.
struct Animation {
  struct FrameAt {
    std::size_t frame = 0;  // 0 for the first frame
    bool running = false;
    double change = 0.0;  // elapsed seconds at which the shown frame changes
  };

  std::vector<std::vector<MipLevel>> frames;  // frames 2 to n
  std::vector<double> end_times;              // running sum of the n delays, seconds
  bool limited = false;
  uint32_t plays = 0;  // when limited; the last frame stays afterwards

  // The frame shown `elapsed` seconds (not negative) after a play started.
  [[nodiscard]] FrameAt frame_at(double elapsed) const;
};

// A decoded picture: level 0 at full size down to 1 × 1; for an animation
// the levels are its first frame.
struct ImageData {
  std::vector<MipLevel> levels;
  std::optional<Animation> animation;
};
using SharedImageData = std::shared_ptr<const ImageData>;

// What a live image holds: raw straight pixels or a decoded picture. A
// state is never changed once made: each change makes a new one, so a
// reader keeps the state it took while the picture changes on.
struct LiveImageState {
  std::vector<uint8_t> rgba;   // set_pixels' bytes; empty for a decoded picture
  bool premultiplied = false;  // how set_pixels' bytes are stored
  uint64_t generation = 0;
  SharedImageData image;
  uint32_t width = 0, height = 0;
};

// A cheap handle on a picture shared between threads: copies share the
// pixels, the change signal and the id. The image library fills the label,
// the attachment and the owner; the framework only carries them.
class LiveImage {
 public:
  LiveImage();

  // Width × height × 4 RGBA bytes, rows top to bottom; straight alpha unless
  // `premultiplied` (glyph and icon pictures come premultiplied).
  void set_pixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba,
                  bool premultiplied = false) const;
  void set_image(SharedImageData image) const;
  // Back to no pixels at size 0 × 0, waking the dependents as a change does.
  void clear() const;

  [[nodiscard]] std::vector<uint8_t> copy_pixels() const;
  // The whole state as it stands now; it stays as it is while the picture
  // changes on.
  [[nodiscard]] std::shared_ptr<const LiveImageState> state() const;
  // (0, 0) until the picture has pixels.
  [[nodiscard]] std::pair<uint32_t, uint32_t> pixel_size() const;
  [[nodiscard]] uint64_t generation() const;
  [[nodiscard]] SharedImageData image() const;
  [[nodiscard]] uint64_t id() const { return id_; }
  // Woken after every change; windows register on it.
  [[nodiscard]] const LiveRect& signal() const { return signal_; }

  [[nodiscard]] const std::shared_ptr<const std::string>& label() const { return label_; }
  [[nodiscard]] const std::shared_ptr<const void>& attachment() const { return attachment_; }
  [[nodiscard]] const std::shared_ptr<const void>& owner() const { return owner_; }
  void set_label(std::shared_ptr<const std::string> label) { label_ = std::move(label); }
  void set_attachment(std::shared_ptr<const void> value) { attachment_ = std::move(value); }
  void set_owner(std::shared_ptr<const void> owner) { owner_ = std::move(owner); }

  [[nodiscard]] static bool ptr_eq(const LiveImage& a, const LiveImage& b) {
    return a.shared_ == b.shared_;
  }

 private:
  struct Shared {
    std::mutex lock;
    std::shared_ptr<const LiveImageState> state = std::make_shared<const LiveImageState>();
  };

  // Puts `next` in the place of the state, one generation on.
  void replace_state(LiveImageState next) const;

  std::shared_ptr<Shared> shared_;
  LiveRect signal_;
  uint64_t id_;
  std::shared_ptr<const std::string> label_;
  std::shared_ptr<const void> attachment_;
  std::shared_ptr<const void> owner_;
};

}  // namespace tarn
