#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/result.h"
#include "platform/gpu/objects.h"
#include "platform/wsys/event_loop.h"
#include "platform/wsys/native_window.h"
#include "tarn/render/adapter_choice.h"

namespace tarn {

// The layer's process-wide instance, fetched under the bring-up lock; it
// is made once and never destroyed (a dropped instance leaks in the driver).
const gpu::Instance& gpu_instance();

// Held for the whole of a context's bring-up, so two windows or threads
// never choose adapters or request devices at once.
std::mutex& gpu_bring_up_lock();

// Opens the GPU layer's own connection to the window's display while the
// window is new, and counts it with the loop's own for X faults.
void prepare_gpu_connection(const std::string& display);

struct DeviceAndQueue {
  gpu::Device device;
  gpu::Queue queue;
};

// The limits a device is asked for; the low tier answers adapters with
// fewer than 16 inter-stage variables, 8 colour attachments or 16384 bytes
// of workgroup storage.
[[nodiscard]] gpu::Limits requested_limits(const gpu::Limits& adapter);

// Asks the adapter for the renderer's device, labelled "tarn", with the
// precompiled-shader, timestamp and dual-source features where offered.
[[nodiscard]] base::Result<DeviceAndQueue> request_device(const gpu::Adapter& adapter,
                                                          gpu::Features extra);

// Whether `candidate` may stand in for the adapter that made no device:
// not that adapter, one that presents, and a CPU device only in place of
// another CPU device (the software adapter would draw far slower than the
// CPU renderer).
[[nodiscard]] bool accept_fallback_adapter(const gpu::AdapterInfo& failed,
                                           const ListedAdapter& candidate);

// The GPU objects a window draws with. Vulkan has no fence that reads
// removal: the lost flag alone says whether the device lives.
struct GpuContext {
  const gpu::Instance* instance = nullptr;
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;
  std::shared_ptr<std::atomic<bool>> lost;

  // Chooses the adapter and makes its device; when the device request
  // fails on an adapter a variable did not name, the first other adapter
  // that makes one stands in, with a line saying so. For a see-through
  // surface an automatic choice gives way to an adapter the surface
  // offers a see-through mode.
  static base::Result<std::shared_ptr<GpuContext>> make(const gpu::Instance& instance,
                                                        const PresentsTo& presents,
                                                        gpu::Features extra,
                                                        const gpu::Surface* see_through = nullptr);
  static std::shared_ptr<GpuContext> from_parts(const gpu::Instance& instance, gpu::Adapter adapter,
                                                DeviceAndQueue parts, bool for_window);
};

[[nodiscard]] bool is_alive(const GpuContext& context);

// The process's current GPU: the context the last window's GPU side was
// made on. A window's new surface is drawn with it while it lives and
// serves the surface, so a surface replaced or a hand-over tried again
// keeps its device.
void set_current_gpu(std::shared_ptr<GpuContext> context);
[[nodiscard]] std::shared_ptr<GpuContext> current_gpu();

// The surface of a window named by its raw target (display and XID) on
// the instance, or the library's words: any thread may make it. The
// surface and its swap chain go before wsys destroys the window.
[[nodiscard]] base::Result<gpu::Surface> create_surface_text_from(const wsys::NativeWindow& target,
                                                                  const gpu::Instance& instance);
// The same for a window of the loop, which names its raw target; a window
// wsys cannot present to (headless) has none.
[[nodiscard]] base::Result<gpu::Surface> create_surface_text(wsys::EventLoop& loop,
                                                             wsys::WindowId window,
                                                             const gpu::Instance& instance);

struct WindowGpu {
  std::shared_ptr<GpuContext> context;
  gpu::Surface surface;
};

// A window told standard error it found no GPU adapter: the software
// device a later video frame takes then adds no line of its own, and the
// player reads one line for the machine's missing GPU.
void note_no_adapter_said();

// Instance, surface and a context whose adapter presents to it; the
// caller builds the renderer. Under TARN_GPU_LOG it says which adapter
// draws the surface. With `video_needs_gpu` (a frame with video the CPU
// cannot draw), a machine with no hardware adapter lends its software
// device, with a line saying so unless the window has said it has no
// adapter (note_no_adapter_said).
[[nodiscard]] base::Result<WindowGpu> gpu_for_window(const wsys::NativeWindow& window,
                                                     gpu::Features extra,
                                                     bool video_needs_gpu = false);
// The same for a surface already made.
[[nodiscard]] base::Result<WindowGpu> gpu_for_window(gpu::Surface surface, gpu::Features extra,
                                                     bool video_needs_gpu = false);

}  // namespace tarn
