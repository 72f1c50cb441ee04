#pragma once

#include <cstdint>

namespace wsys {

// A box of pixels; right and bottom are exclusive.
struct PixelBox {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Memory set aside for a window's bitmap before the window exists: rows of
// `width` pixels of four bytes.
struct ReservedPixels {
  std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The pixels a window's CPU frames are painted into and copied from: rows
// of four bytes a pixel (blue, green, red and one unused byte), `pitch`
// bytes apart, top row first. Made on the loop's thread for one window.
class CpuBitmap {
 public:
  virtual ~CpuBitmap() = default;
  CpuBitmap(const CpuBitmap&) = delete;
  CpuBitmap& operator=(const CpuBitmap&) = delete;

  [[nodiscard]] std::uint8_t* pixels() const { return pixels_; }
  [[nodiscard]] std::uint64_t length() const { return std::uint64_t{height_} * pitch_; }
  [[nodiscard]] std::uint64_t pitch() const { return pitch_; }
  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }

  // Copies the box to the same place in the window and waits until the
  // window system has read it, so that the pixels may be painted again at
  // once. Loop thread only; false when nothing reached the window.
  virtual bool copy_to_window(PixelBox box) = 0;
  // Whether copies go through memory shared with the window system rather
  // than over its connection.
  [[nodiscard]] virtual bool shared() const = 0;
  // Lets go of what the window system holds of the bitmap, on the loop's
  // thread; what is left is memory that any thread may release by dropping
  // the bitmap. Later copies reach nothing.
  virtual void release_window_side() = 0;

 protected:
  CpuBitmap() = default;
  void set_pixels(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                  std::uint64_t pitch) {
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    pitch_ = pitch;
  }

 private:
  std::uint8_t* pixels_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t pitch_ = 0;
};

}  // namespace wsys
