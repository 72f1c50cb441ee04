/*
 * Brings up the GPU device that windows draw with and shares it through one slot for the process.
 * gpu_for_window reuses the current context while it is alive and can present to the surface;
 * otherwise GpuContext::make chooses an adapter, requests a device, tries other adapters if that
 * fails, and the result replaces the slot's context. Choosing adapters and requesting devices run
 * under the bring-up lock, while the slot has a lock of its own, held just to swap or copy the
 * pointer.
 */
#include "tarn/window/host/gpu_context.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "platform/wsys/x_faults.h"
#include "tarn-core/trace.h"
#include "tarn/render/gpu_errors.h"
#include "tarn/render/surface_capabilities.h"

namespace tarn {
namespace {

// Kind 0 (a name the user gave) allows no fallback; the power variable's
// and the automatic kinds do.
bool allows_fallback(AdapterReason reason) {
  return reason != AdapterReason::AdapterNameVar;
}

// Only an automatic choice gives way to a see-through adapter.
bool allows_transparency_search(AdapterReason reason) {
  return reason != AdapterReason::AdapterNameVar && reason != AdapterReason::PowerPrefVar;
}

// Readers get their own shared pointer, so a context replaced here lives on until its last window
// lets it go.
struct CurrentGpu {
  std::mutex lock;
  std::shared_ptr<GpuContext> context;
};

// Never destroyed: a device let go at exit would go after the driver's own
// teardown.
CurrentGpu& current_gpu_slot() {
  static auto* slot = new CurrentGpu;
  return *slot;
}

// Asks only for what the adapter has, since requesting a missing feature would fail the whole
// device. A feature in `extra` that the adapter lacks is dropped without an error, so code that
// depends on one must check for it.
gpu::Features wanted_features(const gpu::Adapter& adapter, gpu::Features extra) {
  const gpu::Features always = gpu::FeatureBit::PrecompiledShaders |
                               gpu::FeatureBit::TimestampQuery |
                               gpu::FeatureBit::DualSourceBlending;
  return gpu::Features((extra | always).bits & adapter.features().bits, 0);
}

void record_adapter(const gpu::Adapter& adapter) {
  trace_mark("gpu.adapter");
  // The first adapter's name stays in the trace; contexts made later do not overwrite it.
  if (!trace_has_mark("adapter")) trace_mark_value("adapter", adapter.info().name);
}

}  // namespace

// Not recursive: gpu_instance, GpuContext::make and the software path each take it, so none of
// them may be called by a thread that already holds it.
std::mutex& gpu_bring_up_lock() {
  static std::mutex lock;
  return lock;
}

const gpu::Instance& gpu_instance() {
  const std::scoped_lock bring_up(gpu_bring_up_lock());
  trace_mark("gpu.instance");
  // The layer's own X connections go with the loop's when the server does.
  gpu::Instance::watch_connections(&wsys::watch_x_faults);
  return gpu::Instance::process();
}

void prepare_gpu_connection(const std::string& display) {
  // The watcher is set first, so that it is in place when the connection opens.
  gpu::Instance::watch_connections(&wsys::watch_x_faults);
  (void)gpu::Instance::prepare_connection(display);
}

// Texture sizes and offset alignments are taken from the adapter, while the other limits come from
// one of two fixed sets, so shaders have just two cases to fit.
gpu::Limits requested_limits(const gpu::Limits& adapter) {
  // One shortfall lowers the whole set: an adapter with 16 variables and 8 attachments but 16352
  // bytes of workgroup storage also gets 4 attachments, 15 variables and 4 storage buffers.
  const bool low = adapter.max_inter_stage_shader_variables < 16 ||
                   adapter.max_color_attachments < 8 ||
                   adapter.max_compute_workgroup_storage_size < 16384;
  gpu::Limits limits;
  limits.max_texture_dimension_1d = adapter.max_texture_dimension_1d;
  limits.max_texture_dimension_2d = adapter.max_texture_dimension_2d;
  limits.max_texture_dimension_3d = adapter.max_texture_dimension_3d;
  limits.max_storage_buffers_per_shader_stage = low ? 4 : 8;
  limits.max_uniform_buffer_binding_size = low ? 16384 : 65536;
  limits.max_inter_stage_shader_variables = low ? 15 : 16;
  limits.min_uniform_buffer_offset_alignment = adapter.min_uniform_buffer_offset_alignment;
  limits.min_storage_buffer_offset_alignment = adapter.min_storage_buffer_offset_alignment;
  limits.max_color_attachments = low ? 4 : 8;
  limits.max_compute_workgroup_storage_size = low ? 16352 : 16384;
  // The layer offers no immediates feature: no push-constant data.
  limits.max_push_constant_size = 0;
  return limits;
}

base::Result<DeviceAndQueue> request_device(const gpu::Adapter& adapter, gpu::Features extra) {
  gpu::DeviceDescriptor descriptor;
  descriptor.label = "tarn";
  descriptor.required_features = wanted_features(adapter, extra);
  descriptor.required_limits = requested_limits(adapter.limits());
  auto device = adapter.request_device(descriptor);
  // This prefix differs from the "no GPU adapter: " that gpu_for_window looks for, so a failed
  // device does not lead to the software path there.
  if (!device) return base::err("no GPU device: " + device.error());
  return DeviceAndQueue{*device, device->queue()};
}

bool accept_fallback_adapter(const gpu::AdapterInfo& failed, const ListedAdapter& candidate) {
  // Rules out the adapter that just failed; the same card under another backend has a different
  // `backend` and may still be tried.
  if (candidate.info.name == failed.name && candidate.info.backend == failed.backend) return false;
  if (!candidate.presents) return false;
  const bool cpu = candidate.info.device_type == gpu::DeviceType::Cpu;
  // A CPU adapter may replace only another CPU adapter, so a hardware GPU that fails does not
  // silently turn into software drawing.
  return !cpu || failed.device_type == gpu::DeviceType::Cpu;
}

std::shared_ptr<GpuContext> GpuContext::from_parts(const gpu::Instance& instance,
                                                   gpu::Adapter adapter, DeviceAndQueue parts,
                                                   bool for_window) {
  auto context = std::make_shared<GpuContext>();
  // Held as a plain pointer: the instance must outlive every context made from it.
  context->instance = &instance;
  context->adapter = std::move(adapter);
  context->device = std::move(parts.device);
  context->queue = std::move(parts.queue);
  context->lost = std::make_shared<std::atomic<bool>>(false);
  // The callback holds the flag and not the context, so it can still run after the context is gone
  // and does not keep the device alive through itself.
  context->device.set_device_lost_callback(
      [lost = context->lost](gpu::LostReason, const std::string&) { lost->store(true); });
  if (for_window) install_gpu_error_reporter(context->device);
  return context;
}

base::Result<std::shared_ptr<GpuContext>> GpuContext::make(const gpu::Instance& instance,
                                                           const PresentsTo& presents,
                                                           gpu::Features extra,
                                                           const gpu::Surface* see_through) {
  // Held to the end, through the fallback loop too. The caller must have fetched the instance
  // before, since gpu_instance takes the same lock.
  const std::scoped_lock bring_up(gpu_bring_up_lock());
  auto choice = choose_gpu_adapter(instance, presents);
  if (!choice) return base::err(choice.error());
  record_adapter(choice->adapter);
  // The swap comes before the device request, so if that fails, the see-through adapter is the one
  // the fallback search counts as failed.
  if (see_through != nullptr && allows_transparency_search(choice->reason))
    choice->adapter = find_transparent_adapter(instance, *see_through, *choice);
  // An empty `presents` means no window is involved: the fallback then accepts adapters without a
  // presentation check, and no error reporter is installed.
  const bool for_window = static_cast<bool>(presents);
  auto parts = request_device(choice->adapter, extra);
  if (parts) {
    trace_mark("gpu.device");
    return from_parts(instance, choice->adapter, std::move(*parts), for_window);
  }
  if (!allows_fallback(choice->reason)) return base::err(parts.error());
  const gpu::AdapterInfo& failed = choice->adapter.info();
  // The first adapter in enumeration order that passes and makes a device wins. Failures in this
  // loop are not reported; if all fail, the caller gets the first choice's error.
  for (const gpu::Adapter& adapter : instance.enumerate_adapters()) {
    const ListedAdapter candidate{adapter.info(), !presents || presents(adapter)};
    if (!accept_fallback_adapter(failed, candidate)) continue;
    auto other = request_device(adapter, extra);
    if (!other) continue;
    std::fprintf(stderr, "tarn: %s (%s) made no device (%s); using %s\n", failed.name.c_str(),
                 std::string(gpu::backend_name(failed.backend)).c_str(), parts.error().c_str(),
                 adapter.info().name.c_str());
    trace_mark("gpu.device");
    return from_parts(instance, adapter, std::move(*other), for_window);
  }
  return base::err(parts.error());
}

// A context without a flag, as one not built by from_parts would be, counts as lost. The flag only
// goes from false to true, so a lost context never becomes alive again.
bool is_alive(const GpuContext& context) {
  return context.lost != nullptr && !context.lost->load();
}

void set_current_gpu(std::shared_ptr<GpuContext> context) {
  CurrentGpu& slot = current_gpu_slot();
  const std::scoped_lock lock(slot.lock);
  slot.context = std::move(context);
}

std::shared_ptr<GpuContext> current_gpu() {
  CurrentGpu& slot = current_gpu_slot();
  const std::scoped_lock lock(slot.lock);
  return slot.context;
}

base::Result<gpu::Surface> create_surface_text_from(const wsys::NativeWindow& target,
                                                    const gpu::Instance& instance) {
  auto surface = instance.create_xlib_surface(target.display, target.window);
  if (!surface) return base::err("no window surface: " + surface.error());
  return *surface;
}

base::Result<gpu::Surface> create_surface_text(wsys::EventLoop& loop, wsys::WindowId window,
                                               const gpu::Instance& instance) {
  const std::optional<wsys::NativeWindow> target = loop.native_window(window);
  if (!target) return base::err("the window system cannot present to this window");
  return create_surface_text_from(*target, instance);
}

namespace {

// Set once the missing adapter has been reported elsewhere, so that the software path does not say
// it again.
std::atomic<bool>& no_adapter_said() {
  static std::atomic<bool> said{false};
  return said;
}

base::Result<std::shared_ptr<GpuContext>> software_context_for_video(const gpu::Instance& instance,
                                                                     const gpu::Surface& target,
                                                                     gpu::Features extra) {
  const std::scoped_lock bring_up(gpu_bring_up_lock());
  const std::vector<gpu::Adapter> adapters = instance.enumerate_adapters();
  std::vector<ListedAdapter> listed;
  for (const gpu::Adapter& adapter : adapters)
    listed.push_back({adapter.info(), target.presents_with(adapter)});
  // The index is into `listed` and is used on `adapters`, so the loop above must add an entry for
  // every adapter, also for those that cannot present.
  const std::optional<std::size_t> index = software_video_adapter(listed);
  if (!index) return base::err("no software device presents to this window");
  auto parts = request_device(adapters[*index], extra);
  if (!parts) return base::err(parts.error());
  if (!no_adapter_said().load())
    std::fputs("tarn: no GPU adapter; the software device draws this window's video\n", stderr);
  trace_mark("gpu.device");
  return GpuContext::from_parts(instance, adapters[*index], std::move(*parts), true);
}

}  // namespace

void note_no_adapter_said() {
  no_adapter_said().store(true);
}

base::Result<WindowGpu> gpu_for_window(const wsys::NativeWindow& window, gpu::Features extra,
                                       bool video_needs_gpu) {
  // Uses the same process-wide instance that the overload below fetches, as a surface can only be
  // used with adapters of its own instance.
  auto surface = create_surface_text_from(window, gpu_instance());
  if (!surface) return base::err(surface.error());
  return gpu_for_window(std::move(*surface), extra, video_needs_gpu);
}

base::Result<WindowGpu> gpu_for_window(gpu::Surface surface, gpu::Features extra,
                                       bool video_needs_gpu) {
  const gpu::Instance& instance = gpu_instance();
  const gpu::Surface& target = surface;
  // See-through windows stay on the CPU (a 24-bit visual), so no surface
  // here asks for a see-through mode.
  constexpr bool kTransparent = false;
  // Being alive is not enough: another window's surface may need an adapter that the current
  // context does not have, and then a new context is made.
  if (std::shared_ptr<GpuContext> current = current_gpu();
      current && is_alive(*current) &&
      adapter_presents_to_surface(current->adapter, current->device, target, extra, kTransparent)) {
    return WindowGpu{std::move(current), std::move(surface)};
  }
  // The lambda refers to `surface` through `target`, so the surface may be moved only after the
  // last adapter check, at the return.
  auto context = GpuContext::make(
      instance, [&](const gpu::Adapter& adapter) { return target.presents_with(adapter); }, extra);
  // The match is on the error's text, so rewording that prefix where it is made would turn this
  // path off. GpuContext::make has released the bring-up lock by now, which lets the software path
  // take it.
  if (!context && video_needs_gpu && context.error().starts_with("no GPU adapter: "))
    context = software_context_for_video(instance, target, extra);
  if (!context) return base::err(context.error());
  // Later windows find this context first. Those already drawing with the former one keep it.
  set_current_gpu(*context);
  const char* log = std::getenv("TARN_GPU_LOG");
  // Any value but "0" turns the line on, an empty one included; a reused context returned earlier
  // and prints nothing.
  if (log != nullptr && std::string_view(log) != "0") {
    const gpu::AdapterInfo& info = (*context)->adapter.info();
    std::fprintf(stderr, "tarn: a surface draws with %s (%s, %s)\n", info.name.c_str(),
                 std::string(gpu::backend_name(info.backend)).c_str(),
                 std::string(gpu::device_type_name(info.device_type)).c_str());
  }
  return WindowGpu{std::move(*context), std::move(surface)};
}

}  // namespace tarn
