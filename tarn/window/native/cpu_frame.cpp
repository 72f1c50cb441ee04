#include "tarn/window/native/cpu_frame.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/thread_name.h"

namespace tarn {

namespace {

constexpr std::uint64_t kPage = 4096;

void touch_pages(std::uint8_t* pixels, std::uint64_t length) {
  for (std::uint64_t at = 0; at < length; at += kPage) {
    volatile std::uint8_t* byte = pixels + at;
    *byte = *byte;
  }
}

}  // namespace

std::optional<FrameBufferTouch> start_frame_buffer_touch(std::unique_ptr<wsys::CpuBitmap> bitmap,
                                                         std::uint32_t rows) {
  std::uint8_t* pixels = bitmap->pixels();
  const std::uint64_t length =
      std::uint64_t{std::min(bitmap->height(), rows)} * bitmap->width() * 4;
  try {
    std::thread thread([pixels, length] {
      base::set_thread_name("tarn-dib-touch");
      touch_pages(pixels, length);
    });
    return FrameBufferTouch{std::move(thread), std::move(bitmap)};
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "tarn: could not start the frame buffer's worker: %s\n", e.what());
    return std::nullopt;
  }
}

std::jthread start_reserved_touch(wsys::ReservedPixels pixels, std::uint32_t rows) {
  const std::uint64_t length = std::uint64_t{std::min(pixels.height, rows)} * pixels.width * 4;
  try {
    return std::jthread([memory = pixels.pixels, length] {
      base::set_thread_name("tarn-dib-touch");
      touch_pages(memory, length);
    });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "tarn: could not start the frame buffer's worker: %s\n", e.what());
    return {};
  }
}

std::unique_ptr<wsys::CpuBitmap> take_touched_frame_buffer(std::optional<FrameBufferTouch> worker) {
  if (!worker) return nullptr;
  if (worker->thread.joinable()) worker->thread.join();
  return std::move(worker->bitmap);
}

std::unique_ptr<wsys::CpuBitmap> take_frame_buffer_result(std::unique_ptr<CpuFrame> frame) {
  if (!frame) return nullptr;
  if (frame->touch) return take_touched_frame_buffer(std::exchange(frame->touch, std::nullopt));
  return std::move(frame->bitmap);
}

void free_frame_buffer_on_worker(std::unique_ptr<wsys::CpuBitmap> bitmap) {
  if (!bitmap) return;
  bitmap->release_window_side();
  wsys::CpuBitmap* owned = bitmap.release();
  try {
    std::thread([owned] {
      base::set_thread_name("tarn-dib-free");
      delete owned;
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "tarn: could not free the frame buffer on a worker: %s\n", e.what());
    delete owned;
  }
}

std::optional<wsys::PixelBox> cpu_copy_box(wsys::PhysicalSize bitmap, wsys::PhysicalSize client,
                                           const std::span<const PixelBounds>* damage) {
  const std::uint32_t w = std::min(bitmap.width, client.width);
  const std::uint32_t h = std::min(bitmap.height, client.height);
  wsys::PixelBox box{0, 0, w, h};
  if (damage != nullptr) {
    if (damage->empty()) return std::nullopt;
    std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const PixelBounds& r : *damage) {
      x0 = std::min<std::int64_t>(x0, r.x0);
      y0 = std::min<std::int64_t>(y0, r.y0);
      x1 = std::max<std::int64_t>(x1, r.x1);
      y1 = std::max<std::int64_t>(y1, r.y1);
    }
    const auto clamp = [](std::int64_t v, std::uint32_t limit) {
      return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, limit));
    };
    box = {clamp(x0, w), clamp(y0, h), clamp(x1, w), clamp(y1, h)};
  }
  if (box.left >= box.right || box.top >= box.bottom) return std::nullopt;
  return box;
}

CpuCopy copy_cpu_frame_to_window(wsys::CpuBitmap& bitmap, wsys::PhysicalSize client,
                                 const std::span<const PixelBounds>* damage) {
  const auto box = cpu_copy_box({bitmap.width(), bitmap.height()}, client, damage);
  if (!box) return {};
  if (!bitmap.copy_to_window(*box)) return {CopyOutcome::Failed, std::nullopt};
  return {CopyOutcome::Copied, box};
}

wsys::PhysicalSize frame_buffer_size(std::optional<wsys::PhysicalSize> monitor,
                                     wsys::PhysicalSize window) {
  wsys::PhysicalSize size{std::max(window.width, 1u), std::max(window.height, 1u)};
  if (monitor) {
    size.width = std::max(size.width, monitor->width);
    size.height = std::max(size.height, monitor->height);
  }
  return size;
}

bool frame_buffer_serves(wsys::PhysicalSize held, std::optional<wsys::PhysicalSize> monitor,
                         wsys::PhysicalSize window) {
  const wsys::PhysicalSize wanted = frame_buffer_size(monitor, window);
  // A quarter more a side is kept, so that a window larger than its monitor
  // and shrinking step by step does not make a buffer at every step.
  return held.width >= window.width && held.height >= window.height &&
         held.width <= wanted.width + wanted.width / 4 &&
         held.height <= wanted.height + wanted.height / 4;
}

std::uint32_t painter_count(std::uint32_t processors) {
  return processors == 0 ? 4 : std::min(processors, 6u);
}

CpuFrame::~CpuFrame() {
  if (touch) bitmap = take_touched_frame_buffer(std::move(touch));
  free_frame_buffer_on_worker(std::move(bitmap));
}

}  // namespace tarn
