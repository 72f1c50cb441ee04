// A Vulkan layer that loses a device the way a driver does when its GPU
// hangs or is reset: once the file named by MORVEX_LOSE_DEVICE_FILE
// exists, the next submission on any device removes the file and fails
// with VK_ERROR_DEVICE_LOST, and from then on that device answers every
// submission, present, acquire and wait with the same error. The file may
// hold a number: that many device creations after the loss fail, as on a
// GPU that takes a while to come back. Devices made afterwards work
// normally, so a program that recovers by making a new device shows that
// it did. Tests load it by VK_LAYER_PATH and
// VK_INSTANCE_LAYERS; the program under test is not changed.

#include <unistd.h>
#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Dispatchable Vulkan handles begin with a pointer to the loader's dispatch table. A device shares
// it with its queues, and an instance with its physical devices, so one key finds the entry from
// either handle. Fences, semaphores and swapchains are not dispatchable and must not be passed
// here.
void* dispatch_key(const void* handle) {
  return *static_cast<void* const*>(handle);
}

// `instance` is kept because CreateDevice receives only a physical device, but needs the instance
// to look up the next vkCreateDevice.
struct InstanceEntry {
  VkInstance instance = VK_NULL_HANDLE;
  PFN_vkGetInstanceProcAddr next = nullptr;
  PFN_vkDestroyInstance destroy = nullptr;
};

// Holds the functions of the next layer or driver for one device, filled in by CreateDevice. A
// slot stays null when the device lacks the function; the lookups below then return null as well,
// so the wrapper for it is not handed out.
struct DeviceEntry {
  PFN_vkGetDeviceProcAddr next = nullptr;
  PFN_vkDestroyDevice destroy = nullptr;
  PFN_vkQueueSubmit submit = nullptr;
  PFN_vkQueueSubmit2 submit2 = nullptr;
  PFN_vkQueuePresentKHR present = nullptr;
  PFN_vkAcquireNextImageKHR acquire = nullptr;
  PFN_vkWaitForFences wait_fences = nullptr;
  PFN_vkWaitSemaphores wait_semaphores = nullptr;
  PFN_vkGetFenceStatus fence_status = nullptr;
  PFN_vkGetSemaphoreCounterValue counter_value = nullptr;
  PFN_vkQueueWaitIdle queue_idle = nullptr;
  PFN_vkDeviceWaitIdle device_idle = nullptr;
  // Goes from false to true and never back. A program recovers through a new device, which gets an
  // entry of its own.
  std::atomic<bool> lost{false};
};

// Guards the two maps. It is not held during calls down the chain, so a long wait on one thread
// does not block the others.
std::mutex entries_mutex;
// Device creations still to fail after a loss.
std::atomic<unsigned long> refusals{0};
std::unordered_map<void*, InstanceEntry> instances;
// Shared ownership keeps an entry alive for a call that is still using it when DestroyDevice takes
// it out of the map.
std::unordered_map<void*, std::shared_ptr<DeviceEntry>> devices;

// Returns a copy, usable after the lock is released. An unknown handle gives an empty entry, which
// vkGetInstanceProcAddr recognises by its null `next`.
InstanceEntry instance_of(const void* handle) {
  std::lock_guard lock(entries_mutex);
  auto found = instances.find(dispatch_key(handle));
  return found == instances.end() ? InstanceEntry{} : found->second;
}

std::shared_ptr<DeviceEntry> device_of(const void* handle) {
  std::lock_guard lock(entries_mutex);
  auto found = devices.find(dispatch_key(handle));
  return found == devices.end() ? nullptr : found->second;
}

// Whether this submission is the one that loses its device.
bool loses_now(DeviceEntry& device) {
  // A lost device never looks at the file again, so a file created later is left for another
  // device.
  if (device.lost.load()) return true;
  const char* trigger = std::getenv("MORVEX_LOSE_DEVICE_FILE");
  // With the variable unset or empty, the layer passes submissions through.
  if (trigger == nullptr || *trigger == '\0') return false;
  unsigned long refuse = 0;
  if (std::FILE* file = std::fopen(trigger, "r")) {
    // An empty file or one without a number counts as 0, so the next device creation succeeds. A
    // file holding 2 makes the next two fail.
    if (std::fscanf(file, "%lu", &refuse) != 1) refuse = 0;
    std::fclose(file);
  }
  // Removing the file claims the loss: one device loses, once.
  if (unlink(trigger) != 0) return false;
  // Stored before `lost`, so a thread that sees the loss and makes a new device already finds the
  // count in place.
  refusals.store(refuse);
  device.lost.store(true);
  return true;
}

// The loader puts several structures with the same sType into the pNext chain and tells them apart
// by `function`. Only the one marked VK_LAYER_LINK_INFO holds the pointers to the next layer.
template <typename Info>
const Info* find_link(const void* next, VkStructureType type) {
  for (auto* chain = static_cast<const Info*>(next); chain != nullptr;
       chain = static_cast<const Info*>(chain->pNext)) {
    if (chain->sType == type && chain->function == VK_LAYER_LINK_INFO) return chain;
  }
  return nullptr;
}

VKAPI_ATTR VkResult VKAPI_CALL QueueSubmit(VkQueue queue, uint32_t count,
                                           const VkSubmitInfo* submits, VkFence fence) {
  auto device = device_of(queue);
  // Decided before forwarding, so the batch that loses the device never reaches the driver, and
  // its fence and semaphores are not signalled by it.
  if (loses_now(*device)) return VK_ERROR_DEVICE_LOST;
  return device->submit(queue, count, submits, fence);
}

VKAPI_ATTR VkResult VKAPI_CALL QueueSubmit2(VkQueue queue, uint32_t count,
                                            const VkSubmitInfo2* submits, VkFence fence) {
  auto device = device_of(queue);
  if (loses_now(*device)) return VK_ERROR_DEVICE_LOST;
  return device->submit2(queue, count, submits, fence);
}

VKAPI_ATTR VkResult VKAPI_CALL QueuePresentKHR(VkQueue queue, const VkPresentInfoKHR* info) {
  auto device = device_of(queue);
  // Presenting only reads the flag. The loss itself begins in a submission, never here.
  if (device->lost.load()) {
    // pResults is optional. When given, each swapchain gets the error too, for programs that read
    // the results one by one.
    for (uint32_t i = 0; info->pResults != nullptr && i < info->swapchainCount; ++i)
      info->pResults[i] = VK_ERROR_DEVICE_LOST;
    return VK_ERROR_DEVICE_LOST;
  }
  return device->present(queue, info);
}

VKAPI_ATTR VkResult VKAPI_CALL AcquireNextImageKHR(VkDevice handle, VkSwapchainKHR swapchain,
                                                   uint64_t timeout, VkSemaphore semaphore,
                                                   VkFence fence, uint32_t* index) {
  auto device = device_of(handle);
  // On a loss `index` is not written, and neither the semaphore nor the fence will be signalled.
  if (device->lost.load()) return VK_ERROR_DEVICE_LOST;
  return device->acquire(handle, swapchain, timeout, semaphore, fence, index);
}

// Waits on a lost device end at once: what it was given may never finish.
VKAPI_ATTR VkResult VKAPI_CALL WaitForFences(VkDevice handle, uint32_t count, const VkFence* fences,
                                             VkBool32 all, uint64_t timeout) {
  auto device = device_of(handle);
  // The fence of a refused submission never signals, so forwarding a wait without a timeout could
  // block for good. A wait already in the driver when the loss happens is not cut short.
  if (device->lost.load()) return VK_ERROR_DEVICE_LOST;
  return device->wait_fences(handle, count, fences, all, timeout);
}

VKAPI_ATTR VkResult VKAPI_CALL WaitSemaphores(VkDevice handle, const VkSemaphoreWaitInfo* info,
                                              uint64_t timeout) {
  auto device = device_of(handle);
  if (device->lost.load()) return VK_ERROR_DEVICE_LOST;
  return device->wait_semaphores(handle, info, timeout);
}

// Queries and idle waits still reach the driver, whose work before the
// loss ends normally, and then report the loss.
VKAPI_ATTR VkResult VKAPI_CALL GetFenceStatus(VkDevice handle, VkFence fence) {
  auto device = device_of(handle);
  // The flag is read after the driver's call, so a loss on another thread in the meantime is
  // reported as well.
  const VkResult result = device->fence_status(handle, fence);
  return device->lost.load() ? VK_ERROR_DEVICE_LOST : result;
}

VKAPI_ATTR VkResult VKAPI_CALL GetSemaphoreCounterValue(VkDevice handle, VkSemaphore semaphore,
                                                        uint64_t* value) {
  auto device = device_of(handle);
  // The driver still writes `value`, even when the result is replaced by the error.
  const VkResult result = device->counter_value(handle, semaphore, value);
  return device->lost.load() ? VK_ERROR_DEVICE_LOST : result;
}

VKAPI_ATTR VkResult VKAPI_CALL QueueWaitIdle(VkQueue queue) {
  auto device = device_of(queue);
  const VkResult result = device->queue_idle(queue);
  return device->lost.load() ? VK_ERROR_DEVICE_LOST : result;
}

VKAPI_ATTR VkResult VKAPI_CALL DeviceWaitIdle(VkDevice handle) {
  auto device = device_of(handle);
  // Really waiting means that work submitted before the loss has ended when the program goes on to
  // destroy the objects it used.
  const VkResult result = device->device_idle(handle);
  return device->lost.load() ? VK_ERROR_DEVICE_LOST : result;
}

VKAPI_ATTR void VKAPI_CALL DestroyDevice(VkDevice handle, const VkAllocationCallbacks* allocator) {
  std::shared_ptr<DeviceEntry> device;
  {
    std::lock_guard lock(entries_mutex);
    // The key is read through the handle, so this must happen before the device is destroyed.
    // Taking the entry out first also means that a new device reusing the same key cannot have its
    // entry erased here.
    auto found = devices.find(dispatch_key(handle));
    if (found == devices.end()) return;
    device = found->second;
    devices.erase(found);
  }
  // Called for lost devices too, since the driver's device is intact and has to be freed.
  device->destroy(handle, allocator);
}

// Fn is deduced from the slot, which gives the cast its type. A name the device does not know
// leaves the slot null.
template <typename Fn>
void load(Fn& slot, PFN_vkGetDeviceProcAddr next, VkDevice device, const char* name) {
  slot = reinterpret_cast<Fn>(next(device, name));
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physical,
                                            const VkDeviceCreateInfo* info,
                                            const VkAllocationCallbacks* allocator,
                                            VkDevice* made) {
  // The const is cast away because the link has to be moved on in place below.
  auto* link = const_cast<VkLayerDeviceCreateInfo*>(
      find_link<VkLayerDeviceCreateInfo>(info->pNext, VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO));
  if (link == nullptr) return VK_ERROR_INITIALIZATION_FAILED;
  // Takes one refusal per call, also when threads race: a failed exchange reloads `left` and tries
  // again. Starting from 2, the first call leaves 1 and fails, the second leaves 0 and fails, and
  // the third goes on. Nothing has been created yet at this point, so there is nothing to undo.
  for (unsigned long left = refusals.load(); left > 0;) {
    if (refusals.compare_exchange_weak(left, left - 1)) return VK_ERROR_INITIALIZATION_FAILED;
  }
  const PFN_vkGetInstanceProcAddr next_instance = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
  const PFN_vkGetDeviceProcAddr next_device = link->u.pLayerInfo->pfnNextGetDeviceProcAddr;
  // Moves the chain on so that the next layer finds its own link. Both pointers above must be read
  // first, because afterwards the structure no longer describes our link.
  link->u.pLayerInfo = link->u.pLayerInfo->pNext;
  const InstanceEntry instance = instance_of(physical);
  auto create =
      reinterpret_cast<PFN_vkCreateDevice>(next_instance(instance.instance, "vkCreateDevice"));
  if (create == nullptr) return VK_ERROR_INITIALIZATION_FAILED;
  const VkResult result = create(physical, info, allocator, made);
  if (result != VK_SUCCESS) return result;
  auto device = std::make_shared<DeviceEntry>();
  device->next = next_device;
  load(device->destroy, next_device, *made, "vkDestroyDevice");
  load(device->submit, next_device, *made, "vkQueueSubmit");
  load(device->submit2, next_device, *made, "vkQueueSubmit2");
  // Where only the extension offers the function, it is found under its KHR name. The semaphore
  // functions below fall back in the same way, so one wrapper serves both names.
  if (device->submit2 == nullptr) load(device->submit2, next_device, *made, "vkQueueSubmit2KHR");
  load(device->present, next_device, *made, "vkQueuePresentKHR");
  load(device->acquire, next_device, *made, "vkAcquireNextImageKHR");
  load(device->wait_fences, next_device, *made, "vkWaitForFences");
  load(device->wait_semaphores, next_device, *made, "vkWaitSemaphores");
  if (device->wait_semaphores == nullptr)
    load(device->wait_semaphores, next_device, *made, "vkWaitSemaphoresKHR");
  load(device->fence_status, next_device, *made, "vkGetFenceStatus");
  load(device->counter_value, next_device, *made, "vkGetSemaphoreCounterValue");
  if (device->counter_value == nullptr)
    load(device->counter_value, next_device, *made, "vkGetSemaphoreCounterValueKHR");
  load(device->queue_idle, next_device, *made, "vkQueueWaitIdle");
  load(device->device_idle, next_device, *made, "vkDeviceWaitIdle");
  // Locked only now, after the calls down the chain. The entry is complete before other threads
  // can find it.
  std::lock_guard lock(entries_mutex);
  // Assigns rather than inserts, so an old entry under a reused key is replaced and the new device
  // starts as not lost.
  devices[dispatch_key(*made)] = std::move(device);
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* info,
                                              const VkAllocationCallbacks* allocator,
                                              VkInstance* made) {
  auto* link = const_cast<VkLayerInstanceCreateInfo*>(find_link<VkLayerInstanceCreateInfo>(
      info->pNext, VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO));
  if (link == nullptr) return VK_ERROR_INITIALIZATION_FAILED;
  const PFN_vkGetInstanceProcAddr next = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
  // As in CreateDevice, the link moves on after `next` is read and before the call that hands it
  // to the next layer.
  link->u.pLayerInfo = link->u.pLayerInfo->pNext;
  // No instance exists yet, so the lookup goes through a null handle, which Vulkan allows for
  // vkCreateInstance.
  auto create = reinterpret_cast<PFN_vkCreateInstance>(next(VK_NULL_HANDLE, "vkCreateInstance"));
  if (create == nullptr) return VK_ERROR_INITIALIZATION_FAILED;
  const VkResult result = create(info, allocator, made);
  if (result != VK_SUCCESS) return result;
  InstanceEntry entry{*made, next,
                      reinterpret_cast<PFN_vkDestroyInstance>(next(*made, "vkDestroyInstance"))};
  std::lock_guard lock(entries_mutex);
  instances[dispatch_key(*made)] = entry;
  return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL DestroyInstance(VkInstance handle,
                                           const VkAllocationCallbacks* allocator) {
  InstanceEntry entry;
  {
    std::lock_guard lock(entries_mutex);
    // Looked up before the call below, which ends the life of the handle the key is read from.
    auto found = instances.find(dispatch_key(handle));
    if (found == instances.end()) return;
    entry = found->second;
    instances.erase(found);
  }
  if (entry.destroy != nullptr) entry.destroy(handle, allocator);
}

// Finds the layer's own version of a device function, or null for one it leaves alone. A new
// wrapper needs a row here, a slot in DeviceEntry and a load in CreateDevice; without the row,
// programs get the driver's function directly.
PFN_vkVoidFunction device_function(const char* name) {
  struct Named {
    const char* name;
    PFN_vkVoidFunction function;
  };
  static const Named kOwn[] = {
      {"vkDestroyDevice", reinterpret_cast<PFN_vkVoidFunction>(&DestroyDevice)},
      {"vkQueueSubmit", reinterpret_cast<PFN_vkVoidFunction>(&QueueSubmit)},
      {"vkQueueSubmit2", reinterpret_cast<PFN_vkVoidFunction>(&QueueSubmit2)},
      {"vkQueueSubmit2KHR", reinterpret_cast<PFN_vkVoidFunction>(&QueueSubmit2)},
      {"vkQueuePresentKHR", reinterpret_cast<PFN_vkVoidFunction>(&QueuePresentKHR)},
      {"vkAcquireNextImageKHR", reinterpret_cast<PFN_vkVoidFunction>(&AcquireNextImageKHR)},
      {"vkWaitForFences", reinterpret_cast<PFN_vkVoidFunction>(&WaitForFences)},
      {"vkWaitSemaphores", reinterpret_cast<PFN_vkVoidFunction>(&WaitSemaphores)},
      {"vkWaitSemaphoresKHR", reinterpret_cast<PFN_vkVoidFunction>(&WaitSemaphores)},
      {"vkGetFenceStatus", reinterpret_cast<PFN_vkVoidFunction>(&GetFenceStatus)},
      {"vkGetSemaphoreCounterValue",
       reinterpret_cast<PFN_vkVoidFunction>(&GetSemaphoreCounterValue)},
      {"vkGetSemaphoreCounterValueKHR",
       reinterpret_cast<PFN_vkVoidFunction>(&GetSemaphoreCounterValue)},
      {"vkQueueWaitIdle", reinterpret_cast<PFN_vkVoidFunction>(&QueueWaitIdle)},
      {"vkDeviceWaitIdle", reinterpret_cast<PFN_vkVoidFunction>(&DeviceWaitIdle)},
  };
  for (const Named& own : kOwn) {
    if (std::strcmp(own.name, name) == 0) return own.function;
  }
  return nullptr;
}

}  // namespace

extern "C" {

// Declared ahead because vkGetInstanceProcAddr returns its address before the definition.
VK_LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetDeviceProcAddr(VkDevice handle,
                                                                             const char* name);

// Answers the layer's own entry points first, as vkCreateInstance is asked for with a null handle.
// Other names need an instance to pass the question down the chain.
VK_LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance handle,
                                                                               const char* name) {
  if (std::strcmp(name, "vkGetInstanceProcAddr") == 0)
    return reinterpret_cast<PFN_vkVoidFunction>(&vkGetInstanceProcAddr);
  if (std::strcmp(name, "vkGetDeviceProcAddr") == 0)
    return reinterpret_cast<PFN_vkVoidFunction>(&vkGetDeviceProcAddr);
  if (std::strcmp(name, "vkCreateInstance") == 0)
    return reinterpret_cast<PFN_vkVoidFunction>(&CreateInstance);
  if (std::strcmp(name, "vkDestroyInstance") == 0)
    return reinterpret_cast<PFN_vkVoidFunction>(&DestroyInstance);
  if (std::strcmp(name, "vkCreateDevice") == 0)
    return reinterpret_cast<PFN_vkVoidFunction>(&CreateDevice);
  if (handle == VK_NULL_HANDLE) return nullptr;
  const InstanceEntry instance = instance_of(handle);
  if (instance.next == nullptr) return nullptr;
  // Device functions can also be fetched through the instance. The table is consulted here too, so
  // a program that does so still goes through the layer.
  PFN_vkVoidFunction next = instance.next(handle, name);
  // A function of ours stands in only for one the driver has.
  PFN_vkVoidFunction own = device_function(name);
  return own != nullptr && next != nullptr ? own : next;
}

VK_LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetDeviceProcAddr(VkDevice handle,
                                                                             const char* name) {
  if (std::strcmp(name, "vkGetDeviceProcAddr") == 0)
    return reinterpret_cast<PFN_vkVoidFunction>(&vkGetDeviceProcAddr);
  auto device = device_of(handle);
  // Covers a device that has no entry, either never made through CreateDevice or already
  // destroyed.
  if (device == nullptr) return nullptr;
  // The next layer is asked even for names in our table. An extension function the device does not
  // offer stays null for the program, which can then tell that it is absent.
  PFN_vkVoidFunction next = device->next(handle, name);
  PFN_vkVoidFunction own = device_function(name);
  return own != nullptr && next != nullptr ? own : next;
}

}  // extern "C"
