#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "platform/wsys/cpu_bitmap.h"
#include "platform/wsys/geometry.h"

namespace wsys {

// A shared segment made and attached on our side only, before its window
// exists; the server attaches it when a bitmap takes it. Detached and
// removed when dropped untaken.
class SharedSegment {
 public:
  // None when the system has no shared memory of that size to give.
  [[nodiscard]] static std::optional<SharedSegment> make(std::uint32_t width, std::uint32_t height);
  SharedSegment(SharedSegment&& other) noexcept;
  SharedSegment& operator=(SharedSegment&&) = delete;
  ~SharedSegment();

  [[nodiscard]] ReservedPixels pixels() const { return {address_, width_, height_}; }
  [[nodiscard]] std::uint64_t length() const { return std::uint64_t{width_} * height_ * 4; }
  [[nodiscard]] int id() const { return id_; }
  // The segment's memory is the bitmap's from now on.
  void taken() { address_ = nullptr; }

 private:
  SharedSegment(int id, std::uint8_t* address, std::uint32_t width, std::uint32_t height)
      : id_(id), address_(address), width_(width), height_(height) {}
  int id_;
  std::uint8_t* address_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// A CPU bitmap for an X11 window, given as the Display and Window handles
// SDL reports (void* and an XID so that no Xlib header is needed here):
// an image of depth 24 in memory shared with the server (MIT-SHM), the
// reserved segment when it holds the image, or in our own memory copied
// over the connection where the server offers no shared memory; a reserved
// segment that is not taken is dropped. Fails unless the window's visual is
// 24-bit true colour with red, green and blue in the bytes of a
// little-endian BGRX word.
[[nodiscard]] base::Result<std::unique_ptr<CpuBitmap>> make_x_bitmap(
    void* display, unsigned long window, PhysicalSize size, std::optional<SharedSegment> reserved);

}  // namespace wsys
