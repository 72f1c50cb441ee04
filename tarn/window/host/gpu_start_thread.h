#pragma once

// The thread "tarn-gpu-window": it builds a CPU-first window's GPU side
// off the loop's thread and draws one warm frame, so that the pipelines
// the hand-over needs are built before the window is adopted.

#include <functional>
#include <memory>

#include "base/result.h"
#include "platform/wsys/geometry.h"
#include "platform/wsys/native_window.h"
#include "tarn/window/host/handover.h"

namespace tarn {

struct GpuWindow;

struct GpuStartRequest {
  wsys::NativeWindow native;
  wsys::PhysicalSize size;
  bool below_normal = true;
  bool srgb_blend = true;
  // The frame that started it holds video only the GPU can draw.
  bool video_needs_gpu = false;
  std::shared_ptr<GpuStartPacket> packet;
  std::shared_ptr<SharedDisplayList> display_list;
  // Posts the GPU-done wake to the window's loop; any thread.
  std::function<void()> post;
};

// Context, surface and configuration for the window, its renderer, and a
// frame of the shared records drawn into an offscreen texture and waited
// on; the failure says why the GPU cannot draw the window.
base::Result<std::unique_ptr<GpuWindow>> warm_gpu_frame(const GpuStartRequest& request);

// Starts the thread; the system's words when it cannot.
base::Result<std::shared_ptr<StartThread>> spawn_gpu_start(GpuStartRequest request);

// Moves a start thread up to normal priority, once it has run a while;
// false before the thread runs.
bool raise_gpu_start_thread(const GpuStartPacket& packet);

}  // namespace tarn
