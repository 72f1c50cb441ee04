/*
 * Creates buffers, textures, views, samplers, bind groups and layouts on a Vulkan device and
 * releases them when their shared states are destroyed. A creation method fills in a state, checks
 * the descriptor where it has rules to check, makes the Vulkan objects and sets the valid flag
 * near the end. A failure on the way reports through the device and returns a handle whose state
 * is not valid, leaving partly made objects to the destructor. Bind groups and pipeline layouts
 * build on the states of earlier objects, so those must be valid first. Mapping requests are only
 * queued here, under the device's queue mutex.
 */
#include <vulkan/vulkan.h>

#include <fmt/format.h>
#include <algorithm>
#include <cstring>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/state.h"
#include "platform/gpu/vulkan_formats.h"

namespace gpu {

using detail::CallingDevice;
using detail::DeviceState;
using detail::quoted;

namespace detail {

// Also cleans up after a creation that stopped half way, so buffer and memory are tested
// separately. Mapped memory needs no unmap call, since freeing it ends the mapping.
BufferState::~BufferState() {
  if (device == nullptr || device->device == VK_NULL_HANDLE) return;
  if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

TextureState::~TextureState() {
  if (device == nullptr || device->device == VK_NULL_HANDLE) return;
  // A swap chain's images belong to the swap chain and go with it; destroying one here would be an
  // invalid Vulkan call.
  if (image != VK_NULL_HANDLE && !swap_chain_image) vkDestroyImage(device->device, image, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

// The state has no device of its own and reaches it through the texture. That pointer is set
// whenever the view handle is, since create_view stores the texture before it creates the view.
TextureViewState::~TextureViewState() {
  if (view != VK_NULL_HANDLE) vkDestroyImageView(texture->device->device, view, nullptr);
}

SamplerState::~SamplerState() {
  if (sampler != VK_NULL_HANDLE) vkDestroySampler(device->device, sampler, nullptr);
}

BindGroupLayoutState::~BindGroupLayoutState() {
  if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
}

// Destroying the pool also frees the descriptor set taken from it, so the set needs no call of its
// own.
BindGroupState::~BindGroupState() {
  if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device->device, pool, nullptr);
}

PipelineLayoutState::~PipelineLayoutState() {
  if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
}

}  // namespace detail

namespace {

// Map usages count as transfers: MapWrite gives a transfer source and MapRead a transfer
// destination. A buffer with MapRead and CopyDst thus ends up with the single destination flag.
VkBufferUsageFlags vulkan_usage(BufferUsage usage) {
  VkBufferUsageFlags flags = 0;
  if (usage.any(BufferUsageBit::CopySrc) || usage.any(BufferUsageBit::MapWrite)) {
    flags |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  }
  if (usage.any(BufferUsageBit::CopyDst) || usage.any(BufferUsageBit::MapRead)) {
    flags |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  }
  if (usage.any(BufferUsageBit::Index)) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (usage.any(BufferUsageBit::Vertex)) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (usage.any(BufferUsageBit::Uniform)) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (usage.any(BufferUsageBit::Storage)) flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  return flags;
}

VkImageUsageFlags vulkan_usage(TextureUsage usage) {
  VkImageUsageFlags flags = 0;
  if (usage.any(TextureUsageBit::CopySrc)) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (usage.any(TextureUsageBit::CopyDst)) flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (usage.any(TextureUsageBit::TextureBinding)) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (usage.any(TextureUsageBit::RenderAttachment)) flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  return flags;
}

// Memory for `requirements`: host-visible and coherent when the CPU writes
// or reads it, device-local otherwise (falling back to any type).
VkDeviceMemory allocate(DeviceState& device, const VkMemoryRequirements& requirements, bool host,
                        const std::string& what) {
  std::uint32_t wanted =
      host ? (VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)
           : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  // The lookup gives a negative index when no type fits, so the result stays signed until it has
  // been tested.
  int type = device.memory_type(requirements.memoryTypeBits, wanted);
  // Device-local memory is a preference, so a second lookup asks for no properties at all. Host
  // memory gets no such retry, because the CPU could not map what it might return.
  if (type < 0 && !host) type = device.memory_type(requirements.memoryTypeBits, 0);
  if (type < 0) {
    device.report(ErrorFilter::Internal, fmt::format("{}: no memory type fits", what));
    return VK_NULL_HANDLE;
  }
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  info.allocationSize = requirements.size;
  info.memoryTypeIndex = static_cast<std::uint32_t>(type);
  VkDeviceMemory memory = VK_NULL_HANDLE;
  // A null handle is the one failure sign for callers, and the error has been reported by then.
  // Callers return without a message of their own.
  if (!device.check(vkAllocateMemory(device.device, &info, nullptr, &memory), what)) {
    return VK_NULL_HANDLE;
  }
  return memory;
}

// True when no bit but Vertex and Fragment is set. An empty set passes as well, which gives a
// binding that no stage sees.
bool shaders_only(ShaderStages stages) {
  return (stages.bits & ~(static_cast<std::uint32_t>(ShaderStageBit::Vertex) |
                          static_cast<std::uint32_t>(ShaderStageBit::Fragment))) == 0;
}

// Unknown bits are dropped without notice here, so shaders_only has to refuse them beforehand.
VkShaderStageFlags vulkan_stages(ShaderStages stages) {
  VkShaderStageFlags flags = 0;
  if (stages.any(ShaderStageBit::Vertex)) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (stages.any(ShaderStageBit::Fragment)) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return flags;
}

// Vulkan has one descriptor type for both storage slots and one for both texture slots. The finer
// differences exist only in BindingType, so binds_as and entry_fault have to check them.
VkDescriptorType descriptor_type(BindingType type) {
  switch (type) {
    case BindingType::UniformBuffer:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case BindingType::StorageBuffer:
    case BindingType::ReadOnlyStorageBuffer:
      return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case BindingType::FloatTexture:
    case BindingType::UintTexture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingType::Sampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
  return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

}  // namespace

bool Buffer::valid() const {
  return state_ && state_->valid;
}
std::uint64_t Buffer::size() const {
  return state_ ? state_->size : 0;
}
BufferUsage Buffer::usage() const {
  return state_ ? state_->usage : BufferUsage{};
}

// The lock is needed because map_async and unmap change the state under the same mutex.
MapState Buffer::map_state() const {
  if (!state_) return MapState::Unmapped;
  std::lock_guard lock(state_->mutex);
  return state_->map_state;
}

// Gives the whole buffer, and only while the state is Mapped; a Pending buffer still yields an
// empty span. The size is the requested one, so a buffer of size 0 has an empty range although 4
// bytes lie behind it.
std::span<std::byte> Buffer::mapped_range() const {
  if (!valid()) return {};
  std::lock_guard lock(state_->mutex);
  if (state_->map_state != MapState::Mapped || state_->host == nullptr) return {};
  return {state_->host, static_cast<std::size_t>(state_->size)};
}

// Only the state changes. The Vulkan mapping made in create_buffer stays for the life of the
// memory, so a later map needs no new vkMapMemory call.
void Buffer::unmap() const {
  if (!state_ || !state_->valid) return;
  std::lock_guard lock(state_->mutex);
  // A pending request hears Aborted at the poll that would have completed it.
  state_->map_state = MapState::Unmapped;
}

// Records a request and never runs the callback itself. A refused request is queued too, carrying
// its status, so the caller hears about failure the same way as about success.
void Buffer::map_async(MapMode mode, MapCallback callback) const {
  if (!state_ || !state_->device) {
    return;
  }
  DeviceState& device = *state_->device;
  // last_use is read at the time of the call, so the request keeps the value from this moment even
  // if the buffer is used again later.
  detail::PendingMap pending{state_, mode, state_->last_use.load(), std::move(callback),
                             MapStatus::Success};
  if (device.lost.load()) {
    pending.refused = MapStatus::DeviceLost;
  } else if (!state_->valid) {
    device.validation(fmt::format("map_async: buffer {} is invalid", quoted(state_->label)));
    pending.refused = MapStatus::ValidationError;
  } else {
    BufferUsageBit wanted =
        mode == MapMode::Read ? BufferUsageBit::MapRead : BufferUsageBit::MapWrite;
    // Test and change happen under one lock, so two callers cannot both find the buffer Unmapped.
    // The first sets Pending, and the second then sees Pending and is refused.
    std::lock_guard lock(state_->mutex);
    if (!state_->usage.has(wanted)) {
      pending.refused = MapStatus::ValidationError;
    } else if (state_->map_state != MapState::Unmapped) {
      pending.refused = MapStatus::ValidationError;
    } else {
      state_->map_state = MapState::Pending;
    }
  }
  // Reports the two refusals decided under the lock, after that lock is released. The test on
  // valid keeps an invalid buffer, already reported above, from being reported twice.
  if (pending.refused == MapStatus::ValidationError && state_->valid) {
    device.validation(fmt::format("map_async: buffer {} lacks the map usage or is not unmapped",
                                  quoted(state_->label)));
  }
  // The buffer's mutex is no longer held here, so this method never holds both mutexes at once.
  // Keep it that way to avoid a lock order between them.
  std::lock_guard lock(device.queue_mutex);
  device.pending_maps.push_back(std::move(pending));
}

Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  auto state = std::make_shared<detail::BufferState>();
  state->device = state_;
  state->size = descriptor.size;
  state->usage = descriptor.usage;
  state->label = descriptor.label;
  if (device.lost.load()) return Buffer(state);
  bool read = descriptor.usage.any(BufferUsageBit::MapRead);
  bool write = descriptor.usage.any(BufferUsageBit::MapWrite);
  // Clears the copy direction that goes with the mapping; the next statement clears the map bit
  // itself. For MapRead with CopyDst nothing is left, while MapWrite with Vertex leaves Vertex.
  // The result matters only if one of the map usages is set.
  std::uint32_t others =
      descriptor.usage.bits &
      ~static_cast<std::uint32_t>(read ? BufferUsageBit::CopyDst : BufferUsageBit::CopySrc);
  others &= ~static_cast<std::uint32_t>(read ? BufferUsageBit::MapRead : BufferUsageBit::MapWrite);
  // Usages fill the low eight bits, so a shift by 8 leaves something only for a bit above them:
  // 256 becomes 1 and is refused.
  if (descriptor.usage.bits == 0 || (descriptor.usage.bits >> 8) != 0) {
    device.validation(
        fmt::format("create_buffer {}: no usage, or an unknown one", quoted(descriptor.label)));
    return Buffer(state);
  }
  // A buffer can be mapped for reading or for writing but not both, and a mappable one may add
  // only the copy usage that its direction allows.
  if ((read && write) || ((read || write) && others != 0)) {
    device.validation(
        fmt::format("create_buffer {}: a mappable buffer takes only copies the other way",
                    quoted(descriptor.label)));
    return Buffer(state);
  }
  if (descriptor.size > device.limits.max_buffer_size) {
    device.validation(fmt::format("create_buffer {}: size {} exceeds maxBufferSize {}",
                                  quoted(descriptor.label), descriptor.size,
                                  device.limits.max_buffer_size));
    return Buffer(state);
  }
  if (descriptor.mapped_at_creation && descriptor.size % 4 != 0) {
    device.validation(
        fmt::format("create_buffer {}: mapped at creation, size {} is not a multiple of 4",
                    quoted(descriptor.label), descriptor.size));
    return Buffer(state);
  }
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // Vulkan forbids buffers of size 0, so such a request gets 4 bytes. The state keeps the
  // requested 0, which is what size() returns and what range checks use.
  info.size = std::max<std::uint64_t>(descriptor.size, 4);
  // Transfers in, for the zeros a buffer starts with.
  info.usage = vulkan_usage(descriptor.usage) | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  std::string what = fmt::format("create_buffer {}", quoted(descriptor.label));
  if (!device.check(vkCreateBuffer(device.device, &info, nullptr, &state->buffer), what)) {
    state->buffer = VK_NULL_HANDLE;
    return Buffer(state);
  }
  VkMemoryRequirements requirements;
  vkGetBufferMemoryRequirements(device.device, state->buffer, &requirements);
  // Mapping at creation is enough to need host memory, even for a buffer with no map usage, and
  // the buffer stays in that memory for good.
  bool host = read || write || descriptor.mapped_at_creation;
  state->memory = allocate(device, requirements, host, what);
  // The buffer handle is already stored in the state, so returning here leaks nothing: the
  // destructor destroys it. The same holds for the failures below.
  if (state->memory == VK_NULL_HANDLE) return Buffer(state);
  if (!device.check(vkBindBufferMemory(device.device, state->buffer, state->memory, 0), what)) {
    return Buffer(state);
  }
  if (host) {
    void* pointer = nullptr;
    // Mapped once and left so. The memory is coherent, so CPU writes need no flush and reads no
    // invalidate.
    if (!device.check(vkMapMemory(device.device, state->memory, 0, VK_WHOLE_SIZE, 0, &pointer),
                      what)) {
      return Buffer(state);
    }
    state->host = static_cast<std::byte*>(pointer);
    // WebGPU's buffers start as zeros; Vulkan's memory starts as anything.
    std::memset(state->host, 0, descriptor.size);
  } else {
    // The CPU cannot reach device-local memory, so the zeros are queued as work for the device.
    // This is why the transfer destination flag is added to every buffer above.
    detail::queue_zero_fill(device, state);
  }
  detail::name_object(device.device, VK_OBJECT_TYPE_BUFFER,
                      reinterpret_cast<std::uint64_t>(state->buffer), descriptor.label);
  state->valid = true;
  // Such a buffer starts out Mapped, so map_async refuses it until unmap has been called.
  if (descriptor.mapped_at_creation) state->map_state = MapState::Mapped;
  return Buffer(state);
}

bool Texture::valid() const {
  return state_ && state_->valid;
}
std::uint32_t Texture::width() const {
  return state_ ? state_->width : 0;
}
std::uint32_t Texture::height() const {
  return state_ ? state_->height : 0;
}
// An empty handle still has to return some format, so test valid() before relying on this one.
TextureFormat Texture::format() const {
  return state_ ? state_->format : TextureFormat::Rgba8Unorm;
}
TextureUsage Texture::usage() const {
  return state_ ? state_->usage : TextureUsage{};
}

Texture Device::create_texture(const TextureDescriptor& descriptor) const {
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  auto state = std::make_shared<detail::TextureState>();
  state->device = state_;
  state->width = descriptor.width;
  state->height = descriptor.height;
  state->format = descriptor.format;
  state->usage = descriptor.usage;
  state->label = descriptor.label;
  if (device.lost.load()) return Texture(state);
  std::uint32_t largest = device.limits.max_texture_dimension_2d;
  // Both sides must lie in 1..largest. With a limit of 8192, a size of 8192x1 passes while 8193x1
  // and 0x16 are refused.
  if (descriptor.width == 0 || descriptor.height == 0 || descriptor.width > largest ||
      descriptor.height > largest) {
    device.validation(
        fmt::format("create_texture {}: size {}x{} outside 1..{} (maxTextureDimension2D)",
                    quoted(descriptor.label), descriptor.width, descriptor.height, largest));
    return Texture(state);
  }
  if (descriptor.usage.bits == 0) {
    device.validation(fmt::format("create_texture {}: no usage", quoted(descriptor.label)));
    return Texture(state);
  }
  // The mutable flag set below is what permits a view in a format other than the image's own.
  // Without it, the twin views that create_view allows would break Vulkan's rules.
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  // The 8-bit colour formats can be viewed as their sRGB or plain twin.
  if (twin_format(descriptor.format)) info.flags = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = detail::vulkan_format<VkFormat>(descriptor.format);
  info.extent = {descriptor.width, descriptor.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = vulkan_usage(descriptor.usage);
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  std::string what = fmt::format("create_texture {}", quoted(descriptor.label));
  if (!device.check(vkCreateImage(device.device, &info, nullptr, &state->image), what)) {
    // A failed call leaves nothing to destroy, and the null tells the destructor so.
    state->image = VK_NULL_HANDLE;
    return Texture(state);
  }
  VkMemoryRequirements requirements;
  vkGetImageMemoryRequirements(device.device, state->image, &requirements);
  // Optimal tiling has no layout the CPU could use directly, so device-local memory is asked for;
  // texels have to arrive through copies or rendering.
  state->memory = allocate(device, requirements, false, what);
  if (state->memory == VK_NULL_HANDLE) return Texture(state);
  if (!device.check(vkBindImageMemory(device.device, state->image, state->memory, 0), what)) {
    return Texture(state);
  }
  detail::name_object(device.device, VK_OBJECT_TYPE_IMAGE,
                      reinterpret_cast<std::uint64_t>(state->image), descriptor.label);
  state->valid = true;
  // The image starts in the undefined layout, in which it cannot be sampled or copied from, so a
  // first transition is queued with its creation.
  detail::queue_layout_init(device, state);
  return Texture(state);
}

bool TextureView::valid() const {
  return state_ && state_->valid;
}

// Without a format the view takes the texture's own. An empty texture handle gives a view with no
// texture set, so a view's texture may be followed only after valid() has been tested.
TextureView Texture::create_view(std::optional<TextureFormat> format) const {
  auto view = std::make_shared<detail::TextureViewState>();
  if (!state_) return TextureView(view);
  view->texture = state_;
  view->format = format.value_or(state_->format);
  DeviceState& device = *state_->device;
  CallingDevice calling(&device);
  if (device.lost.load()) return TextureView(view);
  if (!state_->valid) {
    device.validation(fmt::format("create_view: texture {} is invalid", quoted(state_->label)));
    return TextureView(view);
  }
  // Allowed are the texture's format and its twin. A format without a twin yields an empty
  // optional, which equals no format, so any other request is refused.
  if (view->format != state_->format && twin_format(state_->format) != view->format) {
    device.validation(fmt::format("create_view: texture {} of format {} has no {} view",
                                  quoted(state_->label), format_name(state_->format),
                                  format_name(view->format)));
    return TextureView(view);
  }
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = state_->image;
  info.viewType = VK_IMAGE_VIEW_TYPE_2D;
  info.format = detail::vulkan_format<VkFormat>(view->format);
  // Colour aspect, mip level 0 and layer 0, one of each: this covers the whole image, as
  // create_texture makes one level and one layer.
  info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (!device.check(vkCreateImageView(device.device, &info, nullptr, &view->view), "create_view")) {
    view->view = VK_NULL_HANDLE;
    return TextureView(view);
  }
  view->valid = true;
  return TextureView(view);
}

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) const {
  auto state = std::make_shared<detail::SamplerState>();
  state->device = state_;
  CallingDevice calling(state_.get());
  if (state_->lost.load()) return Sampler(state);
  // Fields left out stay zero, which means nearest mip selection, a level range of 0 to 0, no
  // anisotropy and no comparison. That suits textures with a single mip level.
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  VkFilter filter = descriptor.linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  info.magFilter = filter;
  info.minFilter = filter;
  info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  if (state_->check(vkCreateSampler(state_->device, &info, nullptr, &state->sampler),
                    fmt::format("create_sampler {}", quoted(descriptor.label)))) {
    state->valid = true;
  } else {
    state->sampler = VK_NULL_HANDLE;
  }
  return Sampler(state);
}

BindGroupLayout Device::create_bind_group_layout(
    const BindGroupLayoutDescriptor& descriptor) const {
  auto state = std::make_shared<detail::BindGroupLayoutState>();
  state->device = state_;
  state->entries = descriptor.entries;
  state->label = descriptor.label;
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  if (device.lost.load()) return BindGroupLayout(state);
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const BindGroupLayoutEntry& entry : descriptor.entries) {
    // The count includes the entry itself, so a repeated binding gives at least 2. Bindings being
    // unique is also what lets create_bind_group match entries by number alone.
    bool repeated = std::count_if(descriptor.entries.begin(), descriptor.entries.end(),
                                  [&](const BindGroupLayoutEntry& e) {
                                    return e.binding == entry.binding;
                                  }) > 1;
    // Binding numbers start at 0, so a limit of 8 allows 0 to 7. Refusing unknown stages here
    // keeps vulkan_stages from dropping them unseen.
    if (repeated || !shaders_only(entry.visibility) ||
        entry.binding >= device.limits.max_bindings_per_bind_group) {
      device.validation(
          fmt::format("create_bind_group_layout {}: binding {} is repeated, too high or seen by "
                      "an unknown stage",
                      quoted(descriptor.label), entry.binding));
      return BindGroupLayout(state);
    }
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = entry.binding;
    binding.descriptorType = descriptor_type(entry.type);
    // One descriptor for each binding; arrays of resources are not offered. The pool sizes in
    // create_bind_group count on this.
    binding.descriptorCount = 1;
    binding.stageFlags = vulkan_stages(entry.visibility);
    bindings.push_back(binding);
  }
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (!device.check(vkCreateDescriptorSetLayout(device.device, &info, nullptr, &state->layout),
                    fmt::format("create_bind_group_layout {}", quoted(descriptor.label)))) {
    state->layout = VK_NULL_HANDLE;
    return BindGroupLayout(state);
  }
  state->valid = true;
  return BindGroupLayout(state);
}

namespace {

// Why `entry` cannot fill the layout's `slot`, or nothing.
std::optional<std::string> entry_fault(const DeviceState& device, const BindGroupLayoutEntry& slot,
                                       const BindGroupEntry& entry) {
  // Answers with the first fault found, as text for the caller's message. An accepted entry gives
  // an empty optional, so here a value means failure.
  switch (slot.type) {
    case BindingType::UniformBuffer:
    case BindingType::StorageBuffer:
    case BindingType::ReadOnlyStorageBuffer: {
      if (!entry.buffer.valid()) return "it needs a valid buffer";
      bool uniform = slot.type == BindingType::UniformBuffer;
      if (!entry.buffer.usage().has(uniform ? BufferUsageBit::Uniform : BufferUsageBit::Storage)) {
        return uniform ? "the buffer lacks the Uniform usage"
                       : "the buffer lacks the Storage usage";
      }
      // Uniform and storage buffers have separate offset alignments. With an alignment of 256,
      // offset 512 passes, while 300 leaves a remainder of 44 and is refused.
      std::uint64_t alignment = uniform ? device.limits.min_uniform_buffer_offset_alignment
                                        : device.limits.min_storage_buffer_offset_alignment;
      if (entry.offset % alignment != 0)
        return fmt::format("offset {} is not a multiple of {}", entry.offset, alignment);
      std::uint64_t size = entry.buffer.size();
      // Must come before the subtraction below: the sizes are unsigned, and an offset past the end
      // would wrap to a huge range.
      if (entry.offset > size) return "the offset lies past the buffer's end";
      // Without a size the range runs to the buffer's end: size 1024 and offset 256 give 768. An
      // offset equal to the size gives 0, which the next test refuses.
      std::uint64_t range = entry.size.value_or(size - entry.offset);
      if (range == 0 || entry.offset + range > size) return "the range lies outside the buffer";
      std::uint64_t largest = uniform ? device.limits.max_uniform_buffer_binding_size
                                      : device.limits.max_storage_buffer_binding_size;
      if (range > largest)
        return fmt::format("the range {} exceeds the binding limit {}", range, largest);
      return std::nullopt;
    }
    case BindingType::FloatTexture:
    case BindingType::UintTexture: {
      if (!entry.view.valid()) return "it needs a valid texture view";
      const auto& texture = *entry.view.state()->texture;
      if (!texture.usage.has(TextureUsageBit::TextureBinding))
        return "the texture lacks the TextureBinding usage";
      // The view's format decides, not the texture's. Rgba32Uint is the one format counted as
      // unsigned integer, so another such format would have to be added here.
      bool uint = entry.view.state()->format == TextureFormat::Rgba32Uint;
      if (uint != (slot.type == BindingType::UintTexture))
        return "the view's sample type differs from the layout's";
      return std::nullopt;
    }
    case BindingType::Sampler:
      if (!entry.sampler.state() || !entry.sampler.state()->valid)
        return "it needs a valid sampler";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The offset and size are left at their defaults. With no size set, the binding runs from the
// offset to the end of the buffer.
BindGroupEntry BindGroupEntry::of_buffer(std::uint32_t binding, Buffer buffer) {
  BindGroupEntry entry;
  entry.binding = binding;
  entry.buffer = std::move(buffer);
  return entry;
}

BindGroupEntry BindGroupEntry::of_view(std::uint32_t binding, TextureView view) {
  BindGroupEntry entry;
  entry.binding = binding;
  entry.view = std::move(view);
  return entry;
}

BindGroupEntry BindGroupEntry::of_sampler(std::uint32_t binding, Sampler sampler) {
  BindGroupEntry entry;
  entry.binding = binding;
  entry.sampler = std::move(sampler);
  return entry;
}

bool BindGroup::valid() const {
  return state_ && state_->valid;
}

// Checks all the entries before touching Vulkan, then makes a pool for this one set, so each group
// can be released independently of the others.
BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
  auto state = std::make_shared<detail::BindGroupState>();
  state->device = state_;
  state->layout = descriptor.layout.state();
  state->label = descriptor.label;
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  if (device.lost.load()) return BindGroup(state);
  std::string what = fmt::format("create_bind_group {}", quoted(descriptor.label));
  if (!state->layout || !state->layout->valid) {
    device.validation(fmt::format("{}: its layout is invalid", what));
    return BindGroup(state);
  }
  const auto& slots = state->layout->entries;
  // Equal counts, unique layout bindings and an entry found for each slot together mean a
  // one-to-one match. For slots 0 and 1, entries 0 and 0 pass the count but fail when slot 1 finds
  // none.
  if (descriptor.entries.size() != slots.size()) {
    device.validation(fmt::format("{}: {} entries for a layout of {}", what,
                                  descriptor.entries.size(), slots.size()));
    return BindGroup(state);
  }
  std::vector<VkDescriptorPoolSize> sizes;
  for (const BindGroupLayoutEntry& slot : slots) {
    auto entry = std::find_if(descriptor.entries.begin(), descriptor.entries.end(),
                              [&](const BindGroupEntry& e) { return e.binding == slot.binding; });
    if (entry == descriptor.entries.end()) {
      device.validation(
          fmt::format("{}: binding {} of the layout has no entry", what, slot.binding));
      return BindGroup(state);
    }
    if (auto fault = entry_fault(device, slot, *entry)) {
      device.validation(fmt::format("{}: binding {}: {}", what, slot.binding, *fault));
      return BindGroup(state);
    }
    // One size per slot, even if types repeat; Vulkan adds up sizes of the same type.
    sizes.push_back({descriptor_type(slot.type), 1});
  }
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.maxSets = 1;
  pool.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
  pool.pPoolSizes = sizes.data();
  // A layout without slots still gets a set, so the pool is given one placeholder descriptor
  // instead of an empty size list. The set uses none of it.
  if (sizes.empty()) {
    static const VkDescriptorPoolSize one{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1};
    pool.poolSizeCount = 1;
    pool.pPoolSizes = &one;
  }
  if (!device.check(vkCreateDescriptorPool(device.device, &pool, nullptr, &state->pool), what)) {
    state->pool = VK_NULL_HANDLE;
    return BindGroup(state);
  }
  VkDescriptorSetLayout layout = state->layout->layout;
  VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  allocate.descriptorPool = state->pool;
  allocate.descriptorSetCount = 1;
  allocate.pSetLayouts = &layout;
  // On failure the pool is already in the state, so its destructor releases it.
  if (!device.check(vkAllocateDescriptorSets(device.device, &allocate, &state->set), what)) {
    return BindGroup(state);
  }
  // Sized up front because the writes keep pointers to these elements until vkUpdateDescriptorSets
  // reads them; growing the vectors would leave those pointers dangling.
  std::vector<VkDescriptorBufferInfo> buffers(slots.size());
  std::vector<VkDescriptorImageInfo> images(slots.size());
  std::vector<VkWriteDescriptorSet> writes;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const BindGroupLayoutEntry& slot = slots[i];
    // The result is dereferenced without an end test, because the loop above returned early if a
    // slot had no entry.
    const BindGroupEntry& entry =
        *std::find_if(descriptor.entries.begin(), descriptor.entries.end(),
                      [&](const BindGroupEntry& e) { return e.binding == slot.binding; });
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = state->set;
    write.dstBinding = slot.binding;
    write.descriptorCount = 1;
    write.descriptorType = descriptor_type(slot.type);
    // The comparison needs the three buffer types to be declared first in BindingType, in front of
    // the textures and the sampler.
    if (entry.buffer.valid() && slot.type <= BindingType::ReadOnlyStorageBuffer) {
      buffers[i] = {entry.buffer.state()->buffer, entry.offset,
                    entry.size.value_or(entry.buffer.size() - entry.offset)};
      write.pBufferInfo = &buffers[i];
      state->buffers.push_back(entry.buffer.state());
    } else if (slot.type == BindingType::Sampler) {
      images[i].sampler = entry.sampler.state()->sampler;
      write.pImageInfo = &images[i];
      state->samplers.push_back(entry.sampler.state());
    } else {
      images[i].imageView = entry.view.state()->view;
      // The set promises that the image is in the general layout when a shader reads it, so it
      // must be in that layout at every draw using this group.
      images[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
      write.pImageInfo = &images[i];
      // The state records the views, buffers and samplers it was built from, each in its own list,
      // beside the raw handles written to the set.
      state->views.push_back(entry.view.state());
    }
    writes.push_back(write);
  }
  vkUpdateDescriptorSets(device.device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0,
                         nullptr);
  state->valid = true;
  return BindGroup(state);
}

// Joins bind group layouts into the layout that create_render_pipeline requires. An empty list is
// accepted and gives a pipeline layout with no sets.
PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
  auto state = std::make_shared<detail::PipelineLayoutState>();
  state->device = state_;
  state->label = descriptor.label;
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  if (device.lost.load()) return PipelineLayout(state);
  std::string what = fmt::format("create_pipeline_layout {}", quoted(descriptor.label));
  if (descriptor.bind_group_layouts.size() > device.limits.max_bind_groups) {
    device.validation(fmt::format("{}: {} groups exceed maxBindGroups {}", what,
                                  descriptor.bind_group_layouts.size(),
                                  device.limits.max_bind_groups));
    return PipelineLayout(state);
  }
  std::vector<VkDescriptorSetLayout> layouts;
  // The position in the list is the set number in the shader. Both lists below grow in step, so
  // groups[2] describes set 2, which is how check_stage looks up a shader's bindings.
  for (const BindGroupLayout& group : descriptor.bind_group_layouts) {
    if (!group.state() || !group.state()->valid) {
      device.validation(fmt::format("{}: a bind group layout is invalid", what));
      return PipelineLayout(state);
    }
    layouts.push_back(group.state()->layout);
    state->groups.push_back(group.state());
  }
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
  info.pSetLayouts = layouts.data();
  if (!device.check(vkCreatePipelineLayout(device.device, &info, nullptr, &state->layout), what)) {
    // Groups stay recorded even when this fails, so the valid flag, not the group list, tells
    // whether the layout can be used.
    state->layout = VK_NULL_HANDLE;
    return PipelineLayout(state);
  }
  state->valid = true;
  return PipelineLayout(state);
}

}  // namespace gpu
