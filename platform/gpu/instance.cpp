/*
 * Builds the process's one Vulkan instance and its list of usable adapters, then answers adapter
 * queries from that stored list. The first call that reaches holder() runs make_instance, which
 * enables the optional extensions found, hooks up validation messages and passes each physical
 * device through describe_adapter. Devices that pass become shared AdapterState objects, and the
 * Instance methods hand these out wrapped as Adapter handles without asking the driver again. A
 * failed creation is kept as well: the handle stays null and the list empty. The functions at the
 * end are plain lookups and conversions that touch none of this state.
 */
#include <vulkan/vulkan.h>

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/state.h"

namespace gpu {

namespace {

using detail::AdapterState;

// What make_instance found, unchanged once holder() has stored it. A null instance means creation
// failed and adapters is empty. The two flags are set before vkCreateInstance runs, so they tell
// what the loader offers, not that an instance exists.
struct InstanceHolder {
  VkInstance instance = VK_NULL_HANDLE;
  bool debug_utils = false;
  bool xlib_surfaces = false;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<AdapterState>> adapters;
};

// Validation-layer errors and warnings go to the uncaptured path of the
// device whose call raised them.
VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                VkDebugUtilsMessageTypeFlagsEXT types,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                void*) {
  // Performance advice is left out: images stay in the general layout by
  // design, which the layers would name at every copy.
  bool serious = severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT &&
                 (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) != 0;
  // VK_FALSE lets the Vulkan call that raised the message go on; VK_TRUE would ask the layer to
  // abort it.
  if (!serious || data == nullptr || data->pMessage == nullptr) return VK_FALSE;
  std::string text = fmt::format("Vulkan validation: {}", data->pMessage);
  if (detail::DeviceState* device = detail::calling_device()) {
    // A layer message is never a scope's to catch: it names a fault of the
    // layer itself, not of the caller's objects.
    ErrorCallback callback;
    {
      // The callback is copied under the lock and run after it is released, so user code never
      // runs with error_mutex held and may itself call something that takes it.
      std::lock_guard lock(device->error_mutex);
      callback = device->uncaptured;
    }
    // With no device or no callback set, the message falls through to stderr instead of being
    // lost.
    if (callback) {
      callback(Error{ErrorFilter::Validation, text});
      return VK_FALSE;
    }
  }
  std::fprintf(stderr, "%s: %s\n", kLibraryName.data(), text.c_str());
  return VK_FALSE;
}

// Asks twice, first for the count and then for the entries. If the second call returns fewer, the
// spare entries stay zeroed and their empty names match no real extension.
bool has_instance_extension(const char* name) {
  std::uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> all(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, all.data());
  return std::any_of(all.begin(), all.end(), [&](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, name) == 0;
  });
}

using detail::has_device_extension;

DeviceType device_type_of(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return DeviceType::Cpu;
    default:
      return DeviceType::Other;
  }
}

// Translates Vulkan's limits into the layer's own. Most are copied one to one; the rest are
// derived here. max_allocation comes from the maintenance3 properties, as VkPhysicalDeviceLimits
// has no such field.
Limits limits_of(const VkPhysicalDeviceLimits& l, VkDeviceSize max_allocation) {
  Limits limits;
  limits.max_texture_dimension_1d = l.maxImageDimension1D;
  limits.max_texture_dimension_2d = l.maxImageDimension2D;
  limits.max_texture_dimension_3d = l.maxImageDimension3D;
  limits.max_texture_array_layers = l.maxImageArrayLayers;
  limits.max_bind_groups = l.maxBoundDescriptorSets;
  limits.max_bind_groups_plus_vertex_buffers = l.maxBoundDescriptorSets + l.maxVertexInputBindings;
  limits.max_dynamic_uniform_buffers_per_pipeline_layout = l.maxDescriptorSetUniformBuffersDynamic;
  limits.max_dynamic_storage_buffers_per_pipeline_layout = l.maxDescriptorSetStorageBuffersDynamic;
  limits.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
  limits.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
  limits.max_storage_buffers_per_shader_stage = l.maxPerStageDescriptorStorageBuffers;
  limits.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
  limits.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
  limits.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
  limits.max_storage_buffer_binding_size = l.maxStorageBufferRange;
  limits.max_vertex_buffers = l.maxVertexInputBindings;
  // A buffer is bounded by the largest single memory allocation.
  limits.max_buffer_size = max_allocation;
  limits.max_vertex_attributes = l.maxVertexInputAttributes;
  limits.max_vertex_buffer_array_stride = l.maxVertexInputBindingStride;
  // Vulkan counts scalar components, while this limit counts four-component variables, and both
  // shader stages must fit: 128 outputs and 116 inputs give 116 / 4 = 29.
  limits.max_inter_stage_shader_variables =
      std::min(l.maxVertexOutputComponents, l.maxFragmentInputComponents) / 4;
  limits.min_uniform_buffer_offset_alignment =
      static_cast<std::uint32_t>(l.minUniformBufferOffsetAlignment);
  limits.min_storage_buffer_offset_alignment =
      static_cast<std::uint32_t>(l.minStorageBufferOffsetAlignment);
  limits.max_color_attachments = l.maxColorAttachments;
  // Counts 8 bytes for each attachment, so 8 attachments give 64.
  limits.max_color_attachment_bytes_per_sample = 8 * l.maxColorAttachments;
  limits.max_compute_workgroup_storage_size = l.maxComputeSharedMemorySize;
  limits.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
  limits.max_compute_workgroup_size_x = l.maxComputeWorkGroupSize[0];
  limits.max_compute_workgroup_size_y = l.maxComputeWorkGroupSize[1];
  limits.max_compute_workgroup_size_z = l.maxComputeWorkGroupSize[2];
  // One number has to hold for all three axes, so the smallest is taken: counts of 65535, 65535
  // and 1024 give 1024.
  limits.max_compute_workgroups_per_dimension =
      std::min({l.maxComputeWorkGroupCount[0], l.maxComputeWorkGroupCount[1],
                l.maxComputeWorkGroupCount[2]});
  limits.max_push_constant_size = l.maxPushConstantsSize;
  return limits;
}

// An adapter the layer can drive: Vulkan 1.3 with a graphics queue and the
// features every device is made with.
std::shared_ptr<AdapterState> describe_adapter(VkPhysicalDevice physical) {
  VkPhysicalDevicePCIBusInfoPropertiesEXT bus{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT};
  VkPhysicalDeviceMaintenance3Properties maintenance{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
  VkPhysicalDeviceVulkan12Properties driver{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
  VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  // The bus structure may be chained only where the device has the extension, so this is asked
  // before the chain is built. The chain runs properties, maintenance, driver and, if present,
  // bus.
  bool has_bus = has_device_extension(physical, VK_EXT_PCI_BUS_INFO_EXTENSION_NAME);
  properties.pNext = &maintenance;
  maintenance.pNext = &driver;
  if (has_bus) driver.pNext = &bus;
  // The plain query comes first because the version must be known before the chained one: the
  // Vulkan 1.2 structures are not defined for an older device.
  vkGetPhysicalDeviceProperties(physical, &properties.properties);
  if (properties.properties.apiVersion < VK_API_VERSION_1_3) return nullptr;
  vkGetPhysicalDeviceProperties2(physical, &properties);

  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &f13;
  f13.pNext = &f12;
  vkGetPhysicalDeviceFeatures2(physical, &features);
  // Dynamic rendering, synchronization2 and timeline semaphores are required; a device without any
  // one of them is left out of the list rather than listed with less.
  if (!f13.dynamicRendering || !f13.synchronization2 || !f12.timelineSemaphore) return nullptr;

  std::uint32_t family_count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
  std::vector<VkQueueFamilyProperties> families(family_count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
  // Takes the first family with graphics. Its position in the vector is the queue family index
  // Vulkan expects, and its timestamp bits are read again below.
  auto graphics = std::find_if(
      families.begin(), families.end(),
      [](const VkQueueFamilyProperties& f) { return (f.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0; });
  if (graphics == families.end()) return nullptr;

  auto state = std::make_shared<AdapterState>();
  state->physical = physical;
  state->queue_family = static_cast<std::uint32_t>(graphics - families.begin());
  const VkPhysicalDeviceProperties& p = properties.properties;
  state->info.name = p.deviceName;
  state->info.vendor_id = p.vendorID;
  state->info.device_id = p.deviceID;
  state->info.device_type = device_type_of(p.deviceType);
  state->info.driver = driver.driverName;
  if (has_bus) {
    // Lowercase hex in the usual PCI form: domain 0, bus 1, device 0, function 0 gives
    // "0000:01:00.0". Without the extension bus_id is left as it was made.
    state->info.bus_id = fmt::format("{:04x}:{:02x}:{:02x}.{:x}", bus.pciDomain, bus.pciBus,
                                     bus.pciDevice, bus.pciFunction);
  }
  state->limits = limits_of(p.limits, maintenance.maxMemoryAllocationSize);
  state->robust_image_access = f13.robustImageAccess;
  // Needs both the device-wide promise and valid bits in the chosen family, since a family with
  // zero valid bits cannot write timestamps.
  state->timestamps = p.limits.timestampComputeAndGraphics && graphics->timestampValidBits > 0;
  state->swapchain = has_device_extension(physical, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  // Both extensions build on the swapchain extension, so neither flag is set without it.
  state->mutable_swapchain =
      state->swapchain &&
      has_device_extension(physical, VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME);
  state->incremental_present =
      state->swapchain && has_device_extension(physical, VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME);
  // Precompiled shaders are offered on every adapter; the others depend on what the device
  // reported.
  Features offered = FeatureBit::PrecompiledShaders;
  if (features.features.dualSrcBlend) offered = offered | FeatureBit::DualSourceBlending;
  if (state->timestamps) offered = offered | FeatureBit::TimestampQuery;
  state->features = offered;
  return state;
}

InstanceHolder make_instance() {
  InstanceHolder holder;
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "tarn";
  app.pEngineName = "tarn";
  // The highest Vulkan version the layer uses, matching the minimum that describe_adapter asks of
  // a device.
  app.apiVersion = VK_API_VERSION_1_3;
  std::vector<const char*> extensions;
  holder.debug_utils = has_instance_extension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  if (holder.debug_utils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  // The Xlib extension requires the general surface extension, so the two are enabled together or
  // not at all. Its name is spelled out because the header defines the macro only when
  // VK_USE_PLATFORM_XLIB_KHR is set.
  holder.xlib_surfaces = has_instance_extension(VK_KHR_SURFACE_EXTENSION_NAME) &&
                         has_instance_extension("VK_KHR_xlib_surface");
  if (holder.xlib_surfaces) {
    extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    extensions.push_back("VK_KHR_xlib_surface");
  }
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  if (vkCreateInstance(&info, nullptr, &holder.instance) != VK_SUCCESS) {
    // Callers test for a null handle, so it is reset here instead of relying on what a failed call
    // left in it.
    holder.instance = VK_NULL_HANDLE;
    return holder;
  }
  if (holder.debug_utils) {
    // An extension function has to be looked up through the instance. If the lookup gives null,
    // the messenger stays null and the instance is still usable.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(holder.instance, "vkCreateDebugUtilsMessengerEXT"));
    VkDebugUtilsMessengerCreateInfoEXT messenger{
        VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    // The same severities and type that on_debug_message lets through; widening one without the
    // other changes nothing that is reported.
    messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messenger.pfnUserCallback = on_debug_message;
    if (create) create(holder.instance, &messenger, nullptr, &holder.messenger);
    detail::load_debug_functions(holder.instance);
  }
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(holder.instance, &count, nullptr);
  std::vector<VkPhysicalDevice> physicals(count);
  vkEnumeratePhysicalDevices(holder.instance, &count, physicals.data());
  for (VkPhysicalDevice physical : physicals) {
    // Rejected devices come back null and are skipped. The rest keep the driver's order, which
    // enumerate_adapters shows and request_adapter uses to break ties.
    if (auto adapter = describe_adapter(physical)) holder.adapters.push_back(std::move(adapter));
  }
  return holder;
}

// Made once; never destroyed, since a destroyed instance leaks inside the
// driver and other threads may still be listing adapters at exit.
const InstanceHolder& holder() {
  // Initialisation of a local static is thread-safe: concurrent first callers wait for one
  // make_instance. Nothing that make_instance calls may come back to holder(), for instance
  // through vulkan_instance(), since re-entering the initialisation is undefined.
  static const InstanceHolder* instance = new InstanceHolder(make_instance());
  return *instance;
}

}  // namespace

namespace detail {

bool has_device_extension(VkPhysicalDevice physical, const char* name) {
  std::uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> all(count);
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, all.data());
  return std::any_of(all.begin(), all.end(), [&](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, name) == 0;
  });
}

// Creates the instance if this is the first use; null when creation failed.
VkInstance vulkan_instance() {
  return holder().instance;
}

bool has_xlib_surfaces() {
  return holder().xlib_surfaces;
}

}  // namespace detail

// The Instance object holds no data. Calling holder() here makes the Vulkan instance now instead
// of at the first query.
Instance& Instance::process() {
  static Instance instance;
  holder();
  return instance;
}

// The handles share the stored states, so adapters from separate calls compare equal when they
// name the same device. Empty when there is no instance.
std::vector<Adapter> Instance::enumerate_adapters() const {
  std::vector<Adapter> adapters;
  for (const auto& state : holder().adapters)
    adapters.emplace_back(state);
  return adapters;
}

base::Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  if (holder().instance == VK_NULL_HANDLE) return base::err("the Vulkan loader made no instance");
  std::vector<Adapter> candidates;
  for (const auto& state : holder().adapters) {
    bool cpu = state->info.device_type == DeviceType::Cpu;
    // Keeps CPU-type devices exactly when a fallback is asked for, and all other types otherwise;
    // the two kinds never mix.
    if (cpu == options.force_fallback_adapter) candidates.emplace_back(state);
  }
  if (candidates.empty()) {
    return base::err(options.force_fallback_adapter ? "no CPU-type Vulkan device"
                                                    : "no Vulkan device that is not CPU-type");
  }
  // Lower is better. Anything but HighPerformance, None included, prefers integrated over
  // discrete; HighPerformance swaps them. Virtual and other types rank 2, behind both.
  auto rank = [&](const Adapter& adapter) {
    DeviceType type = adapter.info().device_type;
    bool low = options.power != PowerPreference::HighPerformance;
    if (type == DeviceType::IntegratedGpu) return low ? 0 : 1;
    if (type == DeviceType::DiscreteGpu) return low ? 1 : 0;
    return 2;
  };
  // Stable, so equal ranks keep the driver's order: of two discrete GPUs the first listed wins,
  // and fallback candidates, all ranked 2, stay as listed.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Adapter& a, const Adapter& b) { return rank(a) < rank(b); });
  return candidates.front();
}

// The reference points into the shared state and lives as long as something holds that state.
const AdapterInfo& Adapter::info() const {
  return state_->info;
}
const Limits& Adapter::limits() const {
  return state_->limits;
}
Features Adapter::features() const {
  return state_->features;
}

// Bytes per texel: a row of 256 Rgba16Float texels takes 2048. The default covers the 8-bit
// four-channel formats, so a new format of another size needs its own case.
std::uint32_t texel_block_copy_size(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return 1;
    case TextureFormat::Rg8Unorm:
      return 2;
    case TextureFormat::Rgba16Float:
      return 8;
    case TextureFormat::Rgba32Uint:
      return 16;
    default:
      return 4;
  }
}

bool is_srgb(TextureFormat format) {
  return format == TextureFormat::Rgba8UnormSrgb || format == TextureFormat::Bgra8UnormSrgb;
}

// The same channel layout with sRGB encoding switched on or off. The mapping is its own inverse;
// formats without such a partner give nullopt.
std::optional<TextureFormat> twin_format(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Unorm:
      return TextureFormat::Rgba8UnormSrgb;
    case TextureFormat::Rgba8UnormSrgb:
      return TextureFormat::Rgba8Unorm;
    case TextureFormat::Bgra8Unorm:
      return TextureFormat::Bgra8UnormSrgb;
    case TextureFormat::Bgra8UnormSrgb:
      return TextureFormat::Bgra8Unorm;
    default:
      return std::nullopt;
  }
}

// There is no default label, so a compiler can warn when a new format lacks a name; "?" is left
// for values outside the enum.
std::string_view format_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return "R8Unorm";
    case TextureFormat::Rg8Unorm:
      return "Rg8Unorm";
    case TextureFormat::Rgba8Unorm:
      return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb:
      return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm:
      return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb:
      return "Bgra8UnormSrgb";
    case TextureFormat::Rgba16Float:
      return "Rgba16Float";
    case TextureFormat::Rgba32Uint:
      return "Rgba32Uint";
  }
  return "?";
}

std::string_view device_type_name(DeviceType type) {
  switch (type) {
    case DeviceType::Other:
      return "Other";
    case DeviceType::IntegratedGpu:
      return "IntegratedGpu";
    case DeviceType::DiscreteGpu:
      return "DiscreteGpu";
    case DeviceType::VirtualGpu:
      return "VirtualGpu";
    case DeviceType::Cpu:
      return "Cpu";
  }
  return "Other";
}

std::string_view backend_name(Backend) {
  return "Vulkan";
}

// An unset variable and an unknown word both give nullopt, which differs from "none", an explicit
// choice. Case is ignored but the whole value must match: "HIGH" works, "high " does not.
std::optional<PowerPreference> power_preference_from_env() {
  const char* value = std::getenv(kPowerPrefVar.data());
  if (value == nullptr) return std::nullopt;
  std::string lower(value);
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char can hold.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "high") return PowerPreference::HighPerformance;
  if (lower == "low") return PowerPreference::LowPower;
  if (lower == "none") return PowerPreference::None;
  return std::nullopt;
}

BlendState premultiplied_blend() {
  BlendComponent component{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add};
  return BlendState{component, component};
}

// Stores the float's bit pattern, not its rounded value: 1.0f becomes 0x3f800000. memcpy does this
// without breaking the aliasing rules.
Constant Constant::f32(std::uint32_t id, float value) {
  Constant constant{id, 0};
  std::memcpy(&constant.bits, &value, 4);
  return constant;
}

// A SPIR-V boolean constant is specialised with a 32-bit 0 or 1, so the value is widened to
// exactly those.
Constant Constant::boolean(std::uint32_t id, bool value) {
  return Constant{id, value ? 1u : 0u};
}

}  // namespace gpu
