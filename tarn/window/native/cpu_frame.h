#pragma once

// A CPU-first window's frame: the bitmap its first frames are painted into
// and copied from, with the workers that fault its pages in and release it
// off the loop's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "platform/wsys/cpu_bitmap.h"
#include "platform/wsys/geometry.h"
#include "tarn-core/instance.h"
#include "tarn/render/cpu_boot/painter.h"

namespace tarn {

// The worker "tarn-dib-touch": it owns the bitmap until it is joined.
struct FrameBufferTouch {
  std::thread thread;
  std::unique_ptr<wsys::CpuBitmap> bitmap;
};

// Starts touching one byte of every page of the bitmap's first `rows` rows,
// so that the first paint does not pay for the page faults; none, with the
// bitmap released and a line on standard error, when the thread cannot
// start.
[[nodiscard]] std::optional<FrameBufferTouch> start_frame_buffer_touch(
    std::unique_ptr<wsys::CpuBitmap> bitmap, std::uint32_t rows);

// The same for memory reserved for a window's bitmap before the window
// exists; the worker is joined when the handle goes.
[[nodiscard]] std::jthread start_reserved_touch(wsys::ReservedPixels pixels, std::uint32_t rows);
// Waits for the worker and takes the bitmap back.
[[nodiscard]] std::unique_ptr<wsys::CpuBitmap> take_touched_frame_buffer(
    std::optional<FrameBufferTouch> worker);
// Lets go of the window-system side here and releases the memory on the
// detached thread "tarn-dib-free" (here when it cannot start).
void free_frame_buffer_on_worker(std::unique_ptr<wsys::CpuBitmap> bitmap);

// The box a copy into the window covers: the bounding box of the damage,
// or the whole frame without damage, clipped to the smaller of the bitmap
// and the client area; none when that is empty (an empty damage list
// copies nothing).
[[nodiscard]] std::optional<wsys::PixelBox> cpu_copy_box(
    wsys::PhysicalSize bitmap, wsys::PhysicalSize client,
    const std::span<const PixelBounds>* damage);

enum class CopyOutcome : std::uint8_t { Nothing, Copied, Failed };
struct CpuCopy {
  CopyOutcome outcome = CopyOutcome::Nothing;
  std::optional<wsys::PixelBox> box;
};
// Copies the painted pixels into the window: the damage's box, or the
// whole frame without damage.
CpuCopy copy_cpu_frame_to_window(wsys::CpuBitmap& bitmap, wsys::PhysicalSize client,
                                 const std::span<const PixelBounds>* damage);

// The bitmap of a window: as large as the larger of its monitor and the
// window on each axis, so that resizes up to the monitor's size keep it.
[[nodiscard]] wsys::PhysicalSize frame_buffer_size(std::optional<wsys::PhysicalSize> monitor,
                                                   wsys::PhysicalSize window);
// Whether a held bitmap still serves the window: it covers the window and
// is not much larger than a new one would be, so a window that was huge gives
// its memory (and its shared segment with the server) back when it shrinks.
[[nodiscard]] bool frame_buffer_serves(wsys::PhysicalSize held,
                                       std::optional<wsys::PhysicalSize> monitor,
                                       wsys::PhysicalSize window);
// The painting threads of a window: the processors, at most 6; 4 when the
// system reports none.
[[nodiscard]] std::uint32_t painter_count(std::uint32_t processors);

// Whether the window holds a copy of the painted frame.
enum class CopyState : std::uint32_t {
  // Nothing was painted yet.
  Empty = 0,
  // A painted frame waits for its first whole copy.
  WaitsWhole = 1,
  // The window holds a whole copy; later frames copy their damage.
  Whole = 2,
};
enum class ShowPending : std::uint8_t { Quiet = 0, Activate = 1, Shown = 2 };

// One CPU-first window's frame.
struct CpuFrame {
  explicit CpuFrame(std::uint32_t painters) : renderer(painters) {}
  CpuFrame(const CpuFrame&) = delete;
  CpuFrame& operator=(const CpuFrame&) = delete;
  ~CpuFrame();

  // Ready once the touch worker was joined; none after a failure.
  std::unique_ptr<wsys::CpuBitmap> bitmap;
  // The monitor's size when the bitmap was made, which sized it.
  std::optional<wsys::PhysicalSize> monitor;
  std::optional<FrameBufferTouch> touch;
  CpuBootRenderer renderer;
  CopyState copy_state = CopyState::Empty;
  wsys::PhysicalSize copied_size;
  ShowPending show_pending = ShowPending::Quiet;
};

// What the CPU frame's bitmap worker leaves the hand-over: the bitmap,
// joined from a touch still running; none when the worker failed. The rest
// of the frame (its painters) goes with it.
[[nodiscard]] std::unique_ptr<wsys::CpuBitmap> take_frame_buffer_result(
    std::unique_ptr<CpuFrame> frame);

}  // namespace tarn
