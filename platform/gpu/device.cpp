/*
 * Creates the logical Vulkan device and looks after its life: error reporting, loss, completion of
 * submitted work and teardown. Submissions are numbered on one timeline semaphore; poll reads its
 * counter, then retires finished submissions and runs the callbacks that waited for them. Failed
 * Vulkan results go through check, which sends them to the calling thread's error scopes, to the
 * uncaptured callback or to the one-time loss path. error_mutex guards scopes and callbacks,
 * queue_mutex the queues of waiting work, and user callbacks run with neither held.
 */
#include <vulkan/vulkan.h>

#include <fmt/format.h>
#include <algorithm>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/state.h"

namespace gpu {

namespace detail {

namespace {

// Each thread has its own pointer, set while a CallingDevice lives on that thread and null
// outside.
thread_local DeviceState* current_device = nullptr;

// Shared by all devices in the process. Each stays null until load_debug_functions finds the
// function, and the wrappers below then do nothing.
PFN_vkSetDebugUtilsObjectNameEXT set_name_fn = nullptr;
PFN_vkCmdBeginDebugUtilsLabelEXT begin_label_fn = nullptr;
PFN_vkCmdEndDebugUtilsLabelEXT end_label_fn = nullptr;
PFN_vkCmdInsertDebugUtilsLabelEXT insert_label_fn = nullptr;

}  // namespace

DeviceState* calling_device() {
  return current_device;
}
// Keeps the earlier value so that nested scopes unwind properly: an inner scope for another device
// gives the outer one back when it ends. It must end on the thread that made it.
CallingDevice::CallingDevice(DeviceState* device) : previous(current_device) {
  current_device = device;
}
CallingDevice::~CallingDevice() {
  current_device = previous;
}

// vkGetInstanceProcAddr returns null for an instance without the debug utils extension, which
// turns labelling off without any further flag.
void load_debug_functions(VkInstance instance) {
  set_name_fn = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
      vkGetInstanceProcAddr(instance, "vkSetDebugUtilsObjectNameEXT"));
  begin_label_fn = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
      vkGetInstanceProcAddr(instance, "vkCmdBeginDebugUtilsLabelEXT"));
  end_label_fn = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
      vkGetInstanceProcAddr(instance, "vkCmdEndDebugUtilsLabelEXT"));
  insert_label_fn = reinterpret_cast<PFN_vkCmdInsertDebugUtilsLabelEXT>(
      vkGetInstanceProcAddr(instance, "vkCmdInsertDebugUtilsLabelEXT"));
}

// The type is a VkObjectType value and the handle is the Vulkan handle as a 64-bit integer. An
// empty label or a null handle leaves the object unnamed.
void name_object(VkDevice device, int type, std::uint64_t handle, const std::string& label) {
  if (set_name_fn == nullptr || label.empty() || handle == 0) return;
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = static_cast<VkObjectType>(type);
  info.objectHandle = handle;
  info.pObjectName = label.c_str();
  set_name_fn(device, &info);
}

// Vulkan wants each opened label closed by end_label. Both functions belong to the same extension
// and are loaded together.
void begin_label(VkCommandBuffer commands, const std::string& label) {
  if (begin_label_fn == nullptr) return;
  VkDebugUtilsLabelEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
  info.pLabelName = label.c_str();
  begin_label_fn(commands, &info);
}

void end_label(VkCommandBuffer commands) {
  if (end_label_fn != nullptr) end_label_fn(commands);
}

void insert_label(VkCommandBuffer commands, const std::string& label) {
  if (insert_label_fn == nullptr) return;
  VkDebugUtilsLabelEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
  info.pLabelName = label.c_str();
  insert_label_fn(commands, &info);
}

std::string quoted(const std::string& label) {
  return fmt::format("\"{}\"", label);
}

DeviceState::~DeviceState() {
  // The handle is null when vkCreateDevice failed, and then there is nothing to tear down.
  if (device == VK_NULL_HANDLE) return;
  CallingDevice calling(this);
  // The GPU must be finished before anything it may still use is destroyed.
  vkDeviceWaitIdle(device);
  // Members are destroyed only after this body, when the VkDevice is already gone, so whatever may
  // hold Vulkan objects is let go here by hand. Callbacks still waiting are dropped without being
  // run.
  in_flight.clear();
  queue_writes.reset();
  pending_maps.clear();
  pending_done.clear();
  for (const SpareEncoder& spare : spare_encoders)
    vkDestroyCommandPool(device, spare.pool, nullptr);
  if (timeline != VK_NULL_HANDLE) vkDestroySemaphore(device, timeline, nullptr);
  vkDestroyDevice(device, nullptr);
}

// The innermost scope of this thread with the same filter takes the error. With an Internal scope
// outside and an OutOfMemory scope inside, an Internal error passes the inner one and lands in the
// outer. Without a match it goes to the uncaptured callback, and after the device is lost nothing
// is reported at all.
void DeviceState::report(ErrorFilter type, std::string message) {
  if (lost.load()) return;
  ErrorCallback callback;
  {
    std::lock_guard lock(error_mutex);
    auto found = scopes.find(std::this_thread::get_id());
    if (found != scopes.end()) {
      auto& stack = found->second;
      for (auto scope = stack.rbegin(); scope != stack.rend(); ++scope) {
        if (scope->filter != type) continue;
        // A scope keeps its first error only. Later ones of the same type still stop here and are
        // dropped, so they reach neither an outer scope nor the callback.
        if (!scope->error) scope->error = Error{type, std::move(message)};
        return;
      }
    }
    // Copied under the lock but called after it is released, so the callback may itself push
    // scopes or set callbacks without a deadlock on error_mutex.
    callback = uncaptured;
  }
  if (callback) callback(Error{type, std::move(message)});
}

// True only for VK_SUCCESS. Vulkan's other non-error codes, VK_TIMEOUT among them, would be
// reported as Internal errors, so a caller that expects one must handle it first.
bool DeviceState::check(int result, std::string_view what) {
  VkResult code = static_cast<VkResult>(result);
  if (code == VK_SUCCESS) return true;
  if (code == VK_ERROR_OUT_OF_HOST_MEMORY || code == VK_ERROR_OUT_OF_DEVICE_MEMORY ||
      code == VK_ERROR_OUT_OF_POOL_MEMORY) {
    report(ErrorFilter::OutOfMemory, fmt::format("{}: out of memory", what));
  } else if (code == VK_ERROR_DEVICE_LOST) {
    // Loss goes to the lost callback and not to an error scope.
    mark_lost(LostReason::Unknown, fmt::format("{}: the device was lost", what));
  } else {
    report(ErrorFilter::Internal, fmt::format("{}: Vulkan error {}", what, result));
  }
  return false;
}

void DeviceState::mark_lost(LostReason reason, const std::string& message) {
  // The exchange lets just one caller through, even when several threads notice the loss together.
  // The callback therefore runs at most once and gets the first reason: after destroy, a later
  // VK_ERROR_DEVICE_LOST changes nothing.
  if (lost.exchange(true)) return;
  LostCallback callback;
  {
    std::lock_guard lock(error_mutex);
    callback = std::move(lost_callback);
    // A moved-from callback need not be empty, so it is cleared explicitly.
    lost_callback = nullptr;
  }
  if (callback) callback(reason, message);
}

// Returns the lowest index whose bit is set in type_bits and whose flags include all of
// properties. With type_bits 0b110, type 0 is passed over; if type 1 lacks one wanted flag, the
// answer is 2. Callers must handle -1, which means that no type fits.
int DeviceState::memory_type(std::uint32_t type_bits, std::uint32_t properties) const {
  VkPhysicalDeviceMemoryProperties memory;
  vkGetPhysicalDeviceMemoryProperties(adapter->physical, &memory);
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if ((type_bits & (1u << i)) != 0 &&
        (memory.memoryTypes[i].propertyFlags & properties) == properties) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

namespace {

// Everything whose submission value is reached: retired submissions, map
// callbacks and work-done callbacks, run outside the lock.
void complete_up_to(DeviceState& device, std::uint64_t completed) {
  std::vector<Submission> retired;
  std::vector<PendingMap> maps;
  std::vector<PendingDone> done;
  {
    std::lock_guard lock(device.queue_mutex);
    // Looking at the front is enough as long as submissions are queued in rising order of value:
    // with 3, 4 and 5 in flight and 4 completed, 3 and 4 leave and 5 stays.
    while (!device.in_flight.empty() && device.in_flight.front().value <= completed) {
      retired.push_back(std::move(device.in_flight.front()));
      device.in_flight.pop_front();
    }
    // Entries still waiting move to the front and due ones to the back. The stable form keeps the
    // order within both groups, so callbacks run in the order in which they were queued.
    auto split = std::stable_partition(device.pending_maps.begin(), device.pending_maps.end(),
                                       [&](const PendingMap& m) { return m.after > completed; });
    std::move(split, device.pending_maps.end(), std::back_inserter(maps));
    device.pending_maps.erase(split, device.pending_maps.end());
    auto done_split =
        std::stable_partition(device.pending_done.begin(), device.pending_done.end(),
                              [&](const PendingDone& d) { return d.after > completed; });
    std::move(done_split, device.pending_done.end(), std::back_inserter(done));
    device.pending_done.erase(done_split, device.pending_done.end());
  }
  // Finished submissions are released before any callback runs, and outside queue_mutex.
  retired.clear();
  for (PendingMap& map : maps) {
    // Any value but Success was settled when the map was queued; it goes straight to the callback
    // and the buffer's state is left alone.
    MapStatus status = map.refused;
    if (status == MapStatus::Success) {
      std::lock_guard lock(map.buffer->mutex);
      // A buffer that is no longer Pending had its map called off in the meantime, so the callback
      // hears Aborted. The buffer's lock ends with this block, before the callback runs.
      if (map.buffer->map_state == MapState::Pending) {
        map.buffer->map_state = MapState::Mapped;
      } else {
        status = MapStatus::Aborted;
      }
    }
    if (map.callback) map.callback(status);
  }
  for (PendingDone& d : done) {
    if (d.callback) d.callback();
  }
}

}  // namespace

}  // namespace detail

using detail::DeviceState;

base::Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  const detail::AdapterState& adapter = *state_;
  if (!adapter.features.has(descriptor.required_features) &&
      descriptor.required_features.bits != 0) {
    return base::err(fmt::format("the adapter {} lacks a feature asked for", adapter.info.name));
  }
  Limits limits = descriptor.required_limits.value_or(Limits{});
  const Limits& offered = adapter.limits;
  // Without limits asked for, the defaults give way to a smaller adapter.
  auto fit = [&](auto& wanted, auto have, const char* name) -> base::Result<void> {
    // Suppose 8192 is wanted and the adapter has 4096: a default is lowered to 4096, while a limit
    // the caller asked for ends the request with an error.
    if (wanted <= have) return {};
    if (!descriptor.required_limits) {
      wanted = have;
      return {};
    }
    return base::err(
        fmt::format("the limit {} asked for ({}) exceeds the adapter's ({})", name, wanted, have));
  };
  TRY(fit(limits.max_texture_dimension_1d, offered.max_texture_dimension_1d,
          "maxTextureDimension1D"));
  TRY(fit(limits.max_texture_dimension_2d, offered.max_texture_dimension_2d,
          "maxTextureDimension2D"));
  TRY(fit(limits.max_texture_dimension_3d, offered.max_texture_dimension_3d,
          "maxTextureDimension3D"));
  TRY(fit(limits.max_texture_array_layers, offered.max_texture_array_layers,
          "maxTextureArrayLayers"));
  TRY(fit(limits.max_bind_groups, offered.max_bind_groups, "maxBindGroups"));
  TRY(fit(limits.max_uniform_buffer_binding_size, offered.max_uniform_buffer_binding_size,
          "maxUniformBufferBindingSize"));
  TRY(fit(limits.max_storage_buffer_binding_size, offered.max_storage_buffer_binding_size,
          "maxStorageBufferBindingSize"));
  TRY(fit(limits.max_vertex_buffers, offered.max_vertex_buffers, "maxVertexBuffers"));
  TRY(fit(limits.max_buffer_size, offered.max_buffer_size, "maxBufferSize"));
  TRY(fit(limits.max_vertex_attributes, offered.max_vertex_attributes, "maxVertexAttributes"));
  TRY(fit(limits.max_vertex_buffer_array_stride, offered.max_vertex_buffer_array_stride,
          "maxVertexBufferArrayStride"));
  TRY(fit(limits.max_inter_stage_shader_variables, offered.max_inter_stage_shader_variables,
          "maxInterStageShaderVariables"));
  TRY(fit(limits.max_color_attachments, offered.max_color_attachments, "maxColorAttachments"));
  TRY(fit(limits.max_compute_workgroup_storage_size, offered.max_compute_workgroup_storage_size,
          "maxComputeWorkgroupStorageSize"));
  TRY(fit(limits.max_push_constant_size, offered.max_push_constant_size, "maxPushConstantSize"));
  // Alignments run the other way, since a larger one is stricter. Taking the maximum satisfies
  // both sides: 64 asked for on an adapter that needs 256 gives 256, and this step cannot fail.
  limits.min_uniform_buffer_offset_alignment = std::max(
      limits.min_uniform_buffer_offset_alignment, offered.min_uniform_buffer_offset_alignment);
  limits.min_storage_buffer_offset_alignment = std::max(
      limits.min_storage_buffer_offset_alignment, offered.min_storage_buffer_offset_alignment);

  float priority = 1;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = adapter.queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  // Asked for whatever the adapter offers; vkCreateDevice fails on an adapter that lacks a
  // requested feature.
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  // Out-of-range texel loads read zero, as WebGPU promises.
  f13.robustImageAccess = adapter.robust_image_access ? VK_TRUE : VK_FALSE;
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  f12.timelineSemaphore = VK_TRUE;
  // The structures form one chain, from info through features and f13 to f12. All of them live on
  // this stack frame and must last until vkCreateDevice returns.
  f13.pNext = &f12;
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &f13;
  features.features.dualSrcBlend =
      descriptor.required_features.has(FeatureBit::DualSourceBlending) ? VK_TRUE : VK_FALSE;
  // Presentation where the adapter has it: a device made for offscreen
  // work pays nothing for it.
  std::vector<const char*> extensions;
  if (adapter.swapchain) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  if (adapter.mutable_swapchain) {
    extensions.push_back(VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME);
  }
  if (adapter.incremental_present) extensions.push_back(VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME);
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.pNext = &features;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();

  // Made before the Vulkan device so that each early return below leaves the cleanup to
  // ~DeviceState.
  auto device = std::make_shared<DeviceState>();
  device->adapter = state_;
  device->limits = limits;
  device->features = descriptor.required_features;
  device->label = descriptor.label;
  VkResult made = vkCreateDevice(adapter.physical, &info, nullptr, &device->device);
  if (made != VK_SUCCESS) {
    // After a failed call the handle's content cannot be relied on; null makes the destructor
    // return at once.
    device->device = VK_NULL_HANDLE;
    return base::err(
        fmt::format("vkCreateDevice failed (Vulkan error {})", static_cast<int>(made)));
  }
  vkGetDeviceQueue(device->device, adapter.queue_family, 0, &device->queue);
  VkSemaphoreTypeCreateInfo timeline_type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  // The counter starts at zero, as initialValue is left zero, so completed reads 0 until the first
  // submission finishes.
  timeline_type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  VkSemaphoreCreateInfo timeline{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  timeline.pNext = &timeline_type;
  made = vkCreateSemaphore(device->device, &timeline, nullptr, &device->timeline);
  if (made != VK_SUCCESS) {
    // The destructor then skips the semaphore but still destroys the device.
    device->timeline = VK_NULL_HANDLE;
    return base::err(fmt::format("the device's timeline made no semaphore (Vulkan error {})",
                                 static_cast<int>(made)));
  }
  detail::name_object(device->device, VK_OBJECT_TYPE_DEVICE,
                      reinterpret_cast<std::uint64_t>(device->device), descriptor.label);
  return Device(std::move(device));
}

const AdapterInfo& Device::adapter_info() const {
  return state_->adapter->info;
}
const Limits& Device::limits() const {
  return state_->limits;
}
Features Device::features() const {
  return state_->features;
}

// Scopes are kept for each thread, so a scope catches only errors reported on the thread that
// pushed it and must be popped there too.
void Device::push_error_scope(ErrorFilter filter) const {
  std::lock_guard lock(state_->error_mutex);
  state_->scopes[std::this_thread::get_id()].push_back(detail::Scope{filter, std::nullopt});
}

// An empty result means either that the scope caught nothing or that this thread has no scope
// open.
std::optional<Error> Device::pop_error_scope() const {
  std::lock_guard lock(state_->error_mutex);
  auto found = state_->scopes.find(std::this_thread::get_id());
  if (found == state_->scopes.end() || found->second.empty()) return std::nullopt;
  std::optional<Error> error = std::move(found->second.back().error);
  found->second.pop_back();
  // Dropping the empty stack keeps the map from collecting entries for threads that have ended.
  // The error was moved out before, as erasing invalidates found.
  if (found->second.empty()) state_->scopes.erase(found);
  return error;
}

void Device::set_uncaptured_error_callback(ErrorCallback callback) const {
  std::lock_guard lock(state_->error_mutex);
  state_->uncaptured = std::move(callback);
}

void Device::set_device_lost_callback(LostCallback callback) const {
  std::lock_guard lock(state_->error_mutex);
  state_->lost_callback = std::move(callback);
}

bool Device::is_lost() const {
  return state_->lost.load();
}

std::expected<PollStatus, PollFailure> Device::poll(PollMode mode,
                                                    std::chrono::nanoseconds limit) const {
  DeviceState& device = *state_;
  if (device.lost.load()) return std::unexpected(PollFailure::Lost);
  detail::CallingDevice calling(&device);
  std::uint64_t last;
  {
    std::lock_guard lock(device.queue_mutex);
    // next_value belongs to the submission still to come, so the newest one made has the value
    // before it. At 1 this gives 0, nothing was submitted, and the wait is skipped.
    last = device.next_value - 1;
  }
  if (mode == PollMode::Wait && last > 0) {
    VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wait.semaphoreCount = 1;
    wait.pSemaphores = &device.timeline;
    wait.pValues = &last;
    VkResult waited =
        vkWaitSemaphores(device.device, &wait, static_cast<std::uint64_t>(limit.count()));
    // Must come before check, which would report a timeout as an error. No callback runs on this
    // path, even for work that did finish.
    if (waited == VK_TIMEOUT) return std::unexpected(PollFailure::TimedOut);
    if (!device.check(waited, "Device::poll")) return std::unexpected(PollFailure::Lost);
  }
  // Read afresh instead of taking last, because a poll without waiting needs the real progress and
  // other threads may have submitted more since.
  std::uint64_t completed = 0;
  VkResult read = vkGetSemaphoreCounterValue(device.device, device.timeline, &completed);
  if (!device.check(read, "Device::poll")) return std::unexpected(PollFailure::Lost);
  detail::complete_up_to(device, completed);
  // Locked only after the callbacks have run, since they may queue new work; the answer counts
  // what they added.
  std::lock_guard lock(device.queue_mutex);
  bool empty =
      device.in_flight.empty() && device.pending_maps.empty() && device.pending_done.empty();
  return empty ? PollStatus::QueueEmpty : PollStatus::WorkInFlight;
}

void Device::destroy() const {
  DeviceState& device = *state_;
  // Marked lost before the wait, so that a poll starting from here on returns Lost and the lost
  // callback runs first.
  device.mark_lost(LostReason::Destroyed, "Device::destroy");
  vkDeviceWaitIdle(device.device);
  // The waiting work is swapped into these locals and so released at the end of the function,
  // after queue_mutex is free and the GPU is idle. The VkDevice itself lives on until the last
  // owner lets go of the state.
  std::deque<detail::Submission> retired;
  std::vector<detail::PendingMap> maps;
  std::vector<detail::PendingDone> done;
  std::shared_ptr<detail::EncoderState> writes;
  {
    std::lock_guard lock(device.queue_mutex);
    retired.swap(device.in_flight);
    maps.swap(device.pending_maps);
    done.swap(device.pending_done);
    writes.swap(device.queue_writes);
  }
  // A destroyed device answers nothing more: waiting callbacks go unrun.
}

}  // namespace gpu
