/*
 * Records GPU commands into Vulkan command buffers and submits them to the device's queue. An
 * encoder goes from make_encoder through copies and render passes to finish(), then to
 * Queue::submit, with open() and open_pass() turning away calls made in the wrong state. Commands
 * check their arguments before recording, so a refused call reports a validation error and records
 * no command. Uploads, clears and layout changes collect in one shared encoder,
 * device.queue_writes, guarded by queue_mutex, and submit_locked runs it ahead of the caller's
 * buffers. Each successful submission takes the next timeline value, which buffers, pending maps
 * and done callbacks refer to.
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
using detail::EncoderState;
using detail::quoted;

namespace detail {

// Maps each format by hand, so a new TextureFormat needs its own case. The switch has no default,
// which lets a compiler warn about an enumerator left out.
int vulkan_format_number(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return VK_FORMAT_R8_UNORM;
    case TextureFormat::Rg8Unorm:
      return VK_FORMAT_R8G8_UNORM;
    case TextureFormat::Rgba8Unorm:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb:
      return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm:
      return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb:
      return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgba16Float:
      return VK_FORMAT_R16G16B16A16_SFLOAT;
    case TextureFormat::Rgba32Uint:
      return VK_FORMAT_R32G32B32A32_UINT;
  }
  // Reached only by a value outside the listed enumerators.
  return VK_FORMAT_UNDEFINED;
}

// Ends once the commands can no longer run: never submitted, or retired
// after their submission completed.
EncoderState::~EncoderState() {
  // No pool was ever obtained, for instance because the device was lost when the encoder was made,
  // so there is nothing to give back.
  if (pool == VK_NULL_HANDLE) return;
  // Drops the references but keeps the vectors' capacity. The emptied vectors travel with the
  // spare, so the next encoder can fill them without allocating again.
  buffers.clear();
  keep.clear();
  // Resetting the pool returns its command buffer to the initial state, ready for another
  // vkBeginCommandBuffer. On a lost device or a failed reset the pair is not reused but destroyed
  // below.
  if (!device->lost.load() && vkResetCommandPool(device->device, pool, 0) == VK_SUCCESS) {
    // This can run while queue_mutex is held, as can take_command_buffer through queue_writes. The
    // order is therefore queue_mutex first, then spare_mutex, and nothing may take them the other
    // way round.
    std::lock_guard lock(device->spare_mutex);
    if (device->spare_encoders.size() < kSpareEncoders) {
      device->spare_encoders.push_back({pool, commands, std::move(buffers), std::move(keep)});
      return;
    }
  }
  // Destroying a pool frees the command buffers allocated from it, so the command buffer needs no
  // call of its own.
  vkDestroyCommandPool(device->device, pool, nullptr);
}

// A full memory barrier: everything recorded or submitted earlier finishes, and its writes become
// visible, before anything later starts. Commands call it ahead of themselves in place of tracking
// which resource was last used how. The host stage is included so that mapped memory is covered
// too. It must be recorded outside a render pass, which is why begin_render_pass calls it before
// vkCmdBeginRendering.
void EncoderState::barrier() {
  VkMemoryBarrier2 memory{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  memory.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_2_HOST_BIT;
  memory.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
  memory.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_2_HOST_BIT;
  memory.dstAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
  VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dependency.memoryBarrierCount = 1;
  dependency.pMemoryBarriers = &memory;
  vkCmdPipelineBarrier2(commands, &dependency);
}

// Gate for commands recorded at encoder level; `what` names the caller in the error message.
// Commands inside a pass go through open_pass instead.
bool EncoderState::open(std::string_view what) {
  // A lost device is no mistake of the caller's, so this fails without a validation error.
  if (device->lost.load()) return false;
  if (!valid || finished) {
    device->validation(fmt::format("{}: encoder {} is invalid or finished", what, quoted(label)));
    return false;
  }
  // Vulkan does not allow copies between vkCmdBeginRendering and vkCmdEndRendering, so these
  // commands must wait until RenderPass::end has reset `pass`.
  if (pass) {
    device->validation(fmt::format("{}: encoder {} has a render pass open", what, quoted(label)));
    return false;
  }
  return true;
}

namespace {

// A reset pool with its command buffer from the device's spares, or a new
// pair; false when Vulkan refused one.
bool take_command_buffer(DeviceState& device, EncoderState& state) {
  {
    // The lock covers only the exchange with the spares; it is released before Vulkan is asked for
    // a new pool.
    std::lock_guard lock(device.spare_mutex);
    if (!device.spare_encoders.empty()) {
      SpareEncoder spare = std::move(device.spare_encoders.back());
      device.spare_encoders.pop_back();
      state.pool = spare.pool;
      state.commands = spare.commands;
      state.buffers = std::move(spare.buffers);
      state.keep = std::move(spare.keep);
      return true;
    }
  }
  // A lambda, so that the message is formatted only when a call has failed.
  const auto what = [&] { return fmt::format("create_command_encoder {}", quoted(state.label)); };
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Without the flag for resetting single command buffers, a command buffer can be reset only
  // through its pool. That suits one pool per encoder, and the destructor relies on it.
  pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  pool.queueFamilyIndex = device.adapter->queue_family;
  const VkResult made = vkCreateCommandPool(device.device, &pool, nullptr, &state.pool);
  if (made != VK_SUCCESS) {
    // The handle is undefined after a failed create. The destructor tests for null, so it must be
    // cleared here.
    state.pool = VK_NULL_HANDLE;
    (void)device.check(made, what());
    return false;
  }
  VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  allocate.commandPool = state.pool;
  allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocate.commandBufferCount = 1;
  const VkResult allocated = vkAllocateCommandBuffers(device.device, &allocate, &state.commands);
  if (allocated == VK_SUCCESS) return true;
  (void)device.check(allocated, what());
  return false;
}

}  // namespace

// Never returns null. When the device is lost or Vulkan refuses, the state comes back with `valid`
// still unset, and open() turns away each later command.
std::shared_ptr<EncoderState> make_encoder(const std::shared_ptr<DeviceState>& device,
                                           const std::string& label) {
  auto state = std::make_shared<EncoderState>();
  state->device = device;
  state->label = label;
  if (device->lost.load() || !take_command_buffer(*device, *state)) return state;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  // Each recording is submitted at most once: submit_fault refuses an encoder whose `submitted` is
  // set, and the pool is reset before it is used again.
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  const VkResult begun = vkBeginCommandBuffer(state->commands, &begin);
  if (begun != VK_SUCCESS) {
    (void)device->check(begun, fmt::format("create_command_encoder {}", quoted(label)));
    return state;
  }
  // A command buffer taken from the spares may still carry the name of its previous encoder, so it
  // is named on each use.
  name_object(device->device, VK_OBJECT_TYPE_COMMAND_BUFFER,
              reinterpret_cast<std::uint64_t>(state->commands), label);
  // Set last, once recording has really begun; the early returns above leave it unset.
  state->valid = true;
  return state;
}

// The caller must hold queue_mutex, since this creates and hands out the shared encoder. It is
// made on first use after each submission. If making it failed, the invalid one stays in place and
// callers get null until submit_locked clears it.
EncoderState* queue_writes(DeviceState& device) {
  if (!device.queue_writes) {
    device.queue_writes = make_encoder(device.shared_from_this(), "queue writes");
  }
  return device.queue_writes->valid ? device.queue_writes.get() : nullptr;
}

// Takes the lock itself, so it must not be called with queue_mutex held: a std::mutex cannot be
// locked twice by one thread. Code that already holds it uses queue_layout_change_locked.
void queue_layout_init(DeviceState& device, const std::shared_ptr<TextureState>& texture) {
  std::lock_guard lock(device.queue_mutex);
  // Every image lives in the general layout from here on.
  queue_layout_change_locked(device, texture, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
}

// Records the transition into the shared encoder, so it takes effect with the next submission and
// ahead of the commands submitted there. `from` and `to` are VkImageLayout values passed as int.
// Needs queue_mutex held.
void queue_layout_change_locked(DeviceState& device, const std::shared_ptr<TextureState>& texture,
                                int from, int to) {
  EncoderState* writes = queue_writes(device);
  // No encoder could be made, so the transition is not recorded.
  if (writes == nullptr) return;
  VkImageMemoryBarrier2 image{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  image.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  image.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  image.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  image.dstAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
  // Leaving the undefined layout discards the image's contents, so there are no earlier writes to
  // wait for or make visible.
  if (from == VK_IMAGE_LAYOUT_UNDEFINED) {
    image.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
    image.srcAccessMask = VK_ACCESS_2_NONE;
  }
  // The presentation engine reads what it is handed after the semaphore:
  // no access of ours waits on the far side.
  if (to == VK_IMAGE_LAYOUT_PRESENT_SRC_KHR) {
    image.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
    image.dstAccessMask = VK_ACCESS_2_NONE;
  }
  image.oldLayout = static_cast<VkImageLayout>(from);
  image.newLayout = static_cast<VkImageLayout>(to);
  // Both ignored: the image stays with the same queue family and only its layout changes.
  image.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  image.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  image.image = texture->image;
  // Covers mip level 0 and array layer 0 of a colour image, the same subresource the copies below
  // address.
  image.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dependency.imageMemoryBarrierCount = 1;
  dependency.pImageMemoryBarriers = &image;
  vkCmdPipelineBarrier2(writes->commands, &dependency);
  // A swap chain's image lives as long as its chain, which waits for the
  // device before it goes: holding it here would hold the device too.
  if (!texture->swap_chain_image) writes->keep.push_back(texture);
}

// Clears a whole buffer on the GPU before the next submission's own commands run. Takes
// queue_mutex, so the caller must not hold it.
void queue_zero_fill(DeviceState& device, const std::shared_ptr<BufferState>& buffer) {
  std::lock_guard lock(device.queue_mutex);
  EncoderState* writes = queue_writes(device);
  if (writes == nullptr) return;
  // Orders the fill after commands already collected in the shared encoder.
  writes->barrier();
  vkCmdFillBuffer(writes->commands, buffer->buffer, 0, VK_WHOLE_SIZE, 0);
  // The reference keeps the buffer alive until the encoder holding the fill is destroyed or
  // recycled.
  writes->keep.push_back(buffer);
}

}  // namespace detail

CommandEncoder Device::create_command_encoder(const std::string& label) const {
  CallingDevice calling(state_.get());
  return CommandEncoder(detail::make_encoder(state_, label));
}

namespace {

// Returns a description of the fault, or nothing when the range is fine. Reads the buffer's size
// and label, so callers run usage_fault first to rule out an invalid buffer.
std::optional<std::string> buffer_range_fault(const Buffer& buffer, std::uint64_t offset,
                                              std::uint64_t size) {
  if (offset % 4 != 0 || size % 4 != 0)
    return fmt::format("offset {} or size {} is not a multiple of 4", offset, size);
  // Written as a subtraction because offset + size could wrap around 64 bits. With a buffer of 256
  // bytes, offset 252 and size 8, 256 - 252 leaves 4 and 8 > 4 is refused. The first test keeps
  // the subtraction from going below zero. An empty range at the very end passes.
  if (offset > buffer.size() || size > buffer.size() - offset) {
    return fmt::format("the range {}+{} lies outside buffer {} of {} bytes", offset, size,
                       quoted(buffer.state()->label), buffer.size());
  }
  return std::nullopt;
}

// Checks validity before usage, so the checks that follow it in a chain may read the buffer's
// state.
std::optional<std::string> usage_fault(const Buffer& buffer, BufferUsageBit bit,
                                       std::string_view name) {
  if (!buffer.valid()) return "a buffer is invalid";
  if (!buffer.usage().has(bit))
    return fmt::format("buffer {} lacks the {} usage", quoted(buffer.state()->label), name);
  return std::nullopt;
}

// The texture counterpart of usage_fault, which also checks the region. It has to pass before
// callers ask for the texture's format.
std::optional<std::string> texture_fault(const TextureRegion& region, const Extent& extent,
                                         TextureUsageBit bit, std::string_view name) {
  if (!region.texture.valid()) return "a texture is invalid";
  const auto& texture = *region.texture.state();
  if (!texture.usage.has(bit))
    return fmt::format("texture {} lacks the {} usage", quoted(texture.label), name);
  // The same subtraction form as for buffers, so a large x plus width cannot wrap past 32 bits.
  // For a texture 64 wide, x = 60 allows a width of at most 4.
  if (region.x > texture.width || extent.width > texture.width - region.x ||
      region.y > texture.height || extent.height > texture.height - region.y) {
    return fmt::format("the extent {}x{} at ({}, {}) lies outside texture {} of {}x{}",
                       extent.width, extent.height, region.x, region.y, quoted(texture.label),
                       texture.width, texture.height);
  }
  return std::nullopt;
}

// Rows of 256-byte multiples, wide enough, inside the buffer.
std::optional<std::string> layout_fault(const BufferLayout& layout, TextureFormat format,
                                        const Extent& extent) {
  std::uint32_t texel = texel_block_copy_size(format);
  // Widened to 64 bits before multiplying, so a wide row cannot overflow.
  std::uint64_t row = std::uint64_t{extent.width} * texel;
  // A row of 100 texels at 4 bytes takes 400 bytes, so with several rows the stride must be 512 or
  // more. A single row never steps to a next one and may leave the stride at 0, but a stride given
  // all the same must cover the row.
  if (layout.bytes_per_row % 256 != 0 || (extent.height > 1 && layout.bytes_per_row < row) ||
      (extent.height == 1 && layout.bytes_per_row != 0 && layout.bytes_per_row < row)) {
    return fmt::format("bytes per row {} is not a multiple of 256 covering a row of {}",
                       layout.bytes_per_row, row);
  }
  if (layout.offset % texel != 0)
    return fmt::format("offset {} is not a multiple of the texel size {}", layout.offset, texel);
  // An empty copy touches no bytes. Returning here also keeps extent.height - 1 below from
  // wrapping when the height is 0.
  if (extent.width == 0 || extent.height == 0) return std::nullopt;
  // The last row needs only its texels, not a full stride. Three rows of 400 bytes at stride 512
  // from offset 0 end at 2 * 512 + 400 = 1424, so a buffer of 1424 bytes is enough.
  std::uint64_t end =
      layout.offset + std::uint64_t{layout.bytes_per_row} * (extent.height - 1) + row;
  if (end > layout.buffer.size()) {
    return fmt::format("the rows end at {}, past buffer {} of {} bytes", end,
                       quoted(layout.buffer.state()->label), layout.buffer.size());
  }
  return std::nullopt;
}

// Serves both copy directions, since Vulkan describes them with one structure. Expects arguments
// that texture_fault and layout_fault have passed.
VkBufferImageCopy image_copy(const BufferLayout& layout, const TextureRegion& region,
                             const Extent& extent) {
  VkBufferImageCopy copy{};
  copy.bufferOffset = layout.offset;
  // Vulkan counts the row length in texels, not bytes: 512 bytes at 4 per texel give 128. The
  // division is exact because the stride is a multiple of 256 and texel sizes here are powers of
  // two up to 16. A stride of 0 stays 0, which Vulkan reads as tightly packed.
  copy.bufferRowLength = layout.bytes_per_row / texel_block_copy_size(region.texture.format());
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageOffset = {static_cast<std::int32_t>(region.x), static_cast<std::int32_t>(region.y), 0};
  copy.imageExtent = {extent.width, extent.height, 1};
  return copy;
}

}  // namespace

// The pattern of all four copies: open(), a chain of checks in which the first fault wins, an
// early return for empty work, a barrier, the command, and then references to what it uses.
void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  EncoderState& encoder = *state_;
  CallingDevice calling(encoder.device.get());
  if (!encoder.open("copy_buffer_to_buffer")) return;
  // Usage comes first because it also rules out invalid buffers, whose size and label the range
  // checks would read.
  std::optional<std::string> fault = usage_fault(source, BufferUsageBit::CopySrc, "CopySrc");
  if (!fault) fault = usage_fault(destination, BufferUsageBit::CopyDst, "CopyDst");
  if (!fault) fault = buffer_range_fault(source, source_offset, size);
  if (!fault) fault = buffer_range_fault(destination, destination_offset, size);
  if (!fault && source == destination) fault = "a buffer cannot copy into itself";
  if (fault) {
    encoder.device->validation(fmt::format("copy_buffer_to_buffer: {}", *fault));
    return;
  }
  // Vulkan does not accept a copy of zero bytes. This comes after the checks, so an empty copy
  // with a bad offset or usage is still reported.
  if (size == 0) return;
  encoder.barrier();
  VkBufferCopy copy{source_offset, destination_offset, size};
  vkCmdCopyBuffer(encoder.commands, source.state()->buffer, destination.state()->buffer, 1, &copy);
  // Entries in `buffers` do more than keep the buffer alive: submit_fault refuses the submission
  // while one is mapped, and submit_locked stamps each with the submission's timeline value.
  encoder.buffers.push_back(source.state());
  encoder.buffers.push_back(destination.state());
}

void CommandEncoder::copy_buffer_to_texture(const BufferLayout& source,
                                            const TextureRegion& destination,
                                            const Extent& extent) {
  EncoderState& encoder = *state_;
  CallingDevice calling(encoder.device.get());
  if (!encoder.open("copy_buffer_to_texture")) return;
  std::optional<std::string> fault = usage_fault(source.buffer, BufferUsageBit::CopySrc, "CopySrc");
  // Must precede layout_fault, whose format argument is read from the texture.
  if (!fault) fault = texture_fault(destination, extent, TextureUsageBit::CopyDst, "CopyDst");
  if (!fault) fault = layout_fault(source, destination.texture.format(), extent);
  if (fault) {
    encoder.device->validation(fmt::format("copy_buffer_to_texture: {}", *fault));
    return;
  }
  // Vulkan requires a non-zero width and height, so an empty copy ends here once it has been
  // validated.
  if (extent.width == 0 || extent.height == 0) return;
  encoder.barrier();
  VkBufferImageCopy copy = image_copy(source, destination, extent);
  vkCmdCopyBufferToImage(encoder.commands, source.buffer.state()->buffer,
                         destination.texture.state()->image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
  encoder.buffers.push_back(source.buffer.state());
  // Textures go into `keep`, which only holds the reference; they have no mapping state to check
  // at submission.
  encoder.keep.push_back(destination.texture.state());
}

void CommandEncoder::copy_texture_to_buffer(const TextureRegion& source,
                                            const BufferLayout& destination, const Extent& extent) {
  EncoderState& encoder = *state_;
  CallingDevice calling(encoder.device.get());
  if (!encoder.open("copy_texture_to_buffer")) return;
  std::optional<std::string> fault =
      usage_fault(destination.buffer, BufferUsageBit::CopyDst, "CopyDst");
  if (!fault) fault = texture_fault(source, extent, TextureUsageBit::CopySrc, "CopySrc");
  if (!fault) fault = layout_fault(destination, source.texture.format(), extent);
  if (fault) {
    encoder.device->validation(fmt::format("copy_texture_to_buffer: {}", *fault));
    return;
  }
  if (extent.width == 0 || extent.height == 0) return;
  encoder.barrier();
  VkBufferImageCopy copy = image_copy(destination, source, extent);
  // The general layout serves as copy source as well as destination, so no transition is needed
  // around the copy.
  vkCmdCopyImageToBuffer(encoder.commands, source.texture.state()->image, VK_IMAGE_LAYOUT_GENERAL,
                         destination.buffer.state()->buffer, 1, &copy);
  encoder.buffers.push_back(destination.buffer.state());
  encoder.keep.push_back(source.texture.state());
}

void CommandEncoder::copy_texture_to_texture(const TextureRegion& source,
                                             const TextureRegion& destination,
                                             const Extent& extent) {
  EncoderState& encoder = *state_;
  CallingDevice calling(encoder.device.get());
  if (!encoder.open("copy_texture_to_texture")) return;
  std::optional<std::string> fault =
      texture_fault(source, extent, TextureUsageBit::CopySrc, "CopySrc");
  if (!fault) fault = texture_fault(destination, extent, TextureUsageBit::CopyDst, "CopyDst");
  // Formats are read only after both textures have passed their checks. Equal formats mean equal
  // texel sizes, so no conversion arises.
  if (!fault && source.texture.format() != destination.texture.format())
    fault = "the two textures differ in format";
  if (fault) {
    encoder.device->validation(fmt::format("copy_texture_to_texture: {}", *fault));
    return;
  }
  if (extent.width == 0 || extent.height == 0) return;
  encoder.barrier();
  VkImageCopy copy{};
  copy.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.srcOffset = {static_cast<std::int32_t>(source.x), static_cast<std::int32_t>(source.y), 0};
  copy.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.dstOffset = {static_cast<std::int32_t>(destination.x),
                    static_cast<std::int32_t>(destination.y), 0};
  copy.extent = {extent.width, extent.height, 1};
  vkCmdCopyImage(encoder.commands, source.texture.state()->image, VK_IMAGE_LAYOUT_GENERAL,
                 destination.texture.state()->image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
  encoder.keep.push_back(source.texture.state());
  encoder.keep.push_back(destination.texture.state());
}

// Records no Vulkan command and only queues the request. submit_locked turns it into a pending map
// once the submission has succeeded, and it judges there whether the buffer may be mapped.
void CommandEncoder::map_buffer_on_submit(const Buffer& buffer, MapMode mode,
                                          MapCallback callback) {
  EncoderState& encoder = *state_;
  if (encoder.device->lost.load() || !encoder.valid || encoder.finished) return;
  encoder.maps.push_back({buffer.state(), mode, std::move(callback)});
}

// These three act at encoder level, so open() refuses them with a validation error while a render
// pass is open.
void CommandEncoder::push_debug_group(const std::string& label) {
  if (state_->open("push_debug_group")) detail::begin_label(state_->commands, label);
}
void CommandEncoder::pop_debug_group() {
  if (state_->open("pop_debug_group")) detail::end_label(state_->commands);
}
void CommandEncoder::insert_debug_marker(const std::string& label) {
  if (state_->open("insert_debug_marker")) detail::insert_label(state_->commands, label);
}

// Ends recording and hands the same state on as a command buffer. It returns one even on failure;
// `valid` is then false and submit_fault turns it away. Calling it with a render pass still open
// is such a failure, because open() refuses.
CommandBuffer CommandEncoder::finish() {
  EncoderState& encoder = *state_;
  CallingDevice calling(encoder.device.get());
  if (encoder.open("finish")) {
    // What the commands wrote is visible to the host once they complete.
    encoder.barrier();
    if (!encoder.device->check(vkEndCommandBuffer(encoder.commands), "finish"))
      encoder.valid = false;
  } else {
    encoder.valid = false;
  }
  // Set on failure too, so that later commands on this encoder are refused by open().
  encoder.finished = true;
  return CommandBuffer(state_);
}

// Checks every attachment before recording any command. A refusal returns a pass with a null
// state, whose methods do nothing, and leaves encoder.pass unset.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  EncoderState& encoder = *state_;
  CallingDevice calling(encoder.device.get());
  if (!encoder.open("begin_render_pass")) return RenderPass(nullptr);
  DeviceState& device = *encoder.device;
  // Named only for a fault: the pass's label is in every message.
  const auto what = [&] { return fmt::format("begin_render_pass {}", quoted(descriptor.label)); };
  const auto& attachments = descriptor.color_attachments;
  if (attachments.empty() || attachments.size() > device.limits.max_color_attachments) {
    device.validation(fmt::format("{}: {} colour attachments, outside 1..{}", what(),
                                  attachments.size(), device.limits.max_color_attachments));
    return RenderPass(nullptr);
  }
  // Built up locally and moved into the encoder only at the end, so that a fault halfway through
  // leaves no pass open.
  detail::PassState pass;
  std::vector<VkRenderingAttachmentInfo> infos;
  for (const ColorAttachment& attachment : attachments) {
    if (!attachment.view.valid()) {
      device.validation(fmt::format("{}: a colour attachment's view is invalid", what()));
      return RenderPass(nullptr);
    }
    const auto& texture = *attachment.view.state()->texture;
    if (!texture.usage.has(TextureUsageBit::RenderAttachment)) {
      device.validation(fmt::format("{}: texture {} lacks the RenderAttachment usage", what(),
                                    quoted(texture.label)));
      return RenderPass(nullptr);
    }
    // The first attachment sets the size and the later ones must match it. `infos` is empty only
    // on the first round, when pass.width and pass.height hold nothing to compare with.
    if (!infos.empty() && (texture.width != pass.width || texture.height != pass.height)) {
      device.validation(fmt::format("{}: colour attachments differ in size", what()));
      return RenderPass(nullptr);
    }
    pass.width = texture.width;
    pass.height = texture.height;
    // Collected in attachment order; set_pipeline compares this list with the pipeline's target
    // formats.
    pass.formats.push_back(attachment.view.state()->format);
    VkRenderingAttachmentInfo info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    info.imageView = attachment.view.state()->view;
    info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    info.loadOp =
        attachment.load == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    info.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    std::memcpy(info.clearValue.color.float32, attachment.clear, sizeof attachment.clear);
    infos.push_back(info);
    encoder.keep.push_back(attachment.view.state());
  }
  encoder.barrier();
  // Opened before rendering begins and closed by end() after rendering ends, so the label encloses
  // the whole pass.
  if (!descriptor.label.empty()) detail::begin_label(encoder.commands, descriptor.label);
  VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
  rendering.renderArea = {{0, 0}, {pass.width, pass.height}};
  rendering.layerCount = 1;
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(infos.size());
  rendering.pColorAttachments = infos.data();
  vkCmdBeginRendering(encoder.commands, &rendering);
  // WebGPU's clip space has y up: the viewport runs from the bottom row.
  VkViewport viewport{0,
                      static_cast<float>(pass.height),
                      static_cast<float>(pass.width),
                      -static_cast<float>(pass.height),
                      0,
                      1};
  // Viewport and scissor persist in a command buffer, so both are set afresh to the full target;
  // otherwise a pass would inherit what an earlier one had set.
  vkCmdSetViewport(encoder.commands, 0, 1, &viewport);
  VkRect2D scissor{{0, 0}, {pass.width, pass.height}};
  vkCmdSetScissor(encoder.commands, 0, 1, &scissor);
  // One flag per slot, all unset, so draw() can tell which slots were bound in this pass. The
  // sizes double as the upper bounds for the index checks in set_vertex_buffer and set_bind_group.
  pass.vertex_buffers.assign(device.limits.max_vertex_buffers, false);
  pass.groups.assign(device.limits.max_bind_groups, false);
  if (!descriptor.label.empty()) pass.labelled = true;
  // From here until end(), open() refuses encoder-level commands and open_pass() accepts the
  // pass's own.
  encoder.pass = std::move(pass);
  return RenderPass(state_);
}

namespace {

// The encoder of an open pass, or null (with the validation error) when the
// pass cannot take commands.
EncoderState* open_pass(const std::shared_ptr<EncoderState>& state, std::string_view what) {
  // begin_render_pass hands out a null state when it refuses, having already reported any
  // validation fault, so the calls that follow on such a pass stay quiet.
  if (!state || state->device->lost.load()) return nullptr;
  if (!state->pass) {
    state->device->validation(fmt::format("{}: the render pass is invalid or ended", what));
    return nullptr;
  }
  return state.get();
}

}  // namespace

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  EncoderState* encoder = open_pass(state_, "set_pipeline");
  if (encoder == nullptr) return;
  CallingDevice calling(encoder->device.get());
  detail::PassState& pass = *encoder->pass;
  if (!pipeline.valid()) {
    encoder->device->validation("set_pipeline: the pipeline is invalid");
    return;
  }
  // The lists must agree in length, order and format, because the pipeline was created for exactly
  // these attachments.
  if (pipeline.state()->target_formats != pass.formats) {
    encoder->device->validation(
        fmt::format("set_pipeline: pipeline {} draws into other formats than the pass's",
                    quoted(pipeline.state()->label)));
    return;
  }
  // Bound already: a command more would only cost its recording.
  if (pass.pipeline == pipeline.state()) return;
  vkCmdBindPipeline(encoder->commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.state()->pipeline);
  // draw() and set_bind_group() read the layout from here, so it changes only once the bind has
  // been recorded.
  pass.pipeline = pipeline.state();
  encoder->keep.push_back(pipeline.state());
}

// Needs a pipeline set first, because the descriptor set is bound through that pipeline's layout.
void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
  EncoderState* encoder = open_pass(state_, "set_bind_group");
  if (encoder == nullptr) return;
  CallingDevice calling(encoder->device.get());
  detail::PassState& pass = *encoder->pass;
  // The bound is the device's limit, the size of pass.groups. The pipeline's own, possibly
  // smaller, number of groups is checked further down.
  if (!group.valid() || index >= pass.groups.size()) {
    encoder->device->validation(
        fmt::format("set_bind_group {}: the group is invalid or the index too high", index));
    return;
  }
  if (!pass.pipeline) {
    encoder->device->validation("set_bind_group: no pipeline is set to give its layout");
    return;
  }
  const auto& groups = pass.pipeline->layout->groups;
  // Layouts are compared by identity, not by content. The index test comes first so that
  // groups[index] stays in range.
  if (index >= groups.size() || groups[index] != group.state()->layout) {
    encoder->device->validation(
        fmt::format("set_bind_group {}: group {} was made for another layout", index,
                    quoted(group.state()->label)));
    return;
  }
  VkDescriptorSet set = group.state()->set;
  vkCmdBindDescriptorSets(encoder->commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                          pass.pipeline->layout->layout, index, 1, &set, 0, nullptr);
  pass.groups[index] = true;
  encoder->keep.push_back(group.state());
  // The group's buffers are listed one by one, so that the mapped check at submission and the
  // timeline stamp reach them too.
  for (const auto& buffer : group.state()->buffers)
    encoder->buffers.push_back(buffer);
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
  EncoderState* encoder = open_pass(state_, "set_vertex_buffer");
  if (encoder == nullptr) return;
  CallingDevice calling(encoder->device.get());
  detail::PassState& pass = *encoder->pass;
  std::optional<std::string> fault = usage_fault(buffer, BufferUsageBit::Vertex, "Vertex");
  if (!fault && slot >= pass.vertex_buffers.size())
    fault = fmt::format("slot {} exceeds maxVertexBuffers", slot);
  // An offset equal to the buffer's size is accepted and leaves no bytes to read from.
  if (!fault && (offset % 4 != 0 || offset > buffer.size()))
    fault = fmt::format("offset {} is unaligned or too far", offset);
  if (fault) {
    encoder->device->validation(fmt::format("set_vertex_buffer: {}", *fault));
    return;
  }
  VkBuffer handle = buffer.state()->buffer;
  VkDeviceSize at = offset;
  vkCmdBindVertexBuffers(encoder->commands, slot, 1, &handle, &at);
  pass.vertex_buffers[slot] = true;
  encoder->buffers.push_back(buffer.state());
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
  EncoderState* encoder = open_pass(state_, "set_scissor_rect");
  if (encoder == nullptr) return;
  CallingDevice calling(encoder->device.get());
  detail::PassState& pass = *encoder->pass;
  // Subtracts rather than adds, so x + width cannot wrap. On a target 800 wide, x = 700 allows a
  // width of up to 100. An empty rectangle is accepted.
  if (x > pass.width || width > pass.width - x || y > pass.height || height > pass.height - y) {
    encoder->device->validation(
        fmt::format("set_scissor_rect: {}x{} at ({}, {}) lies outside the {}x{} target", width,
                    height, x, y, pass.width, pass.height));
    return;
  }
  VkRect2D scissor{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
  vkCmdSetScissor(encoder->commands, 0, 1, &scissor);
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) {
  EncoderState* encoder = open_pass(state_, "set_viewport");
  if (encoder == nullptr) return;
  CallingDevice calling(encoder->device.get());
  // Written as negated comparisons so that NaN fails as well: every comparison with NaN is false,
  // and the negation turns that into a fault.
  if (!(width > 0.0f) || !(height > 0.0f) || !(min_depth >= 0.0f) || !(max_depth <= 1.0f) ||
      min_depth > max_depth) {
    encoder->device->validation(fmt::format("set_viewport: {}x{} at ({}, {}), depth {} to {}",
                                            width, height, x, y, min_depth, max_depth));
    return;
  }
  // Clip space has y up: the viewport runs from its bottom row.
  VkViewport viewport{x, y + height, width, -height, min_depth, max_depth};
  vkCmdSetViewport(encoder->commands, 0, 1, &viewport);
}

// Records the draw only when a pipeline is set and each slot it counts on has been flagged as
// bound in this pass; otherwise it reports the first gap and records nothing.
void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count,
                      std::uint32_t first_vertex, std::uint32_t first_instance) {
  EncoderState* encoder = open_pass(state_, "draw");
  if (encoder == nullptr) return;
  CallingDevice calling(encoder->device.get());
  detail::PassState& pass = *encoder->pass;
  if (!pass.pipeline) {
    encoder->device->validation("draw: no pipeline is set");
    return;
  }
  for (std::size_t g = 0; g < pass.pipeline->layout->groups.size(); ++g) {
    if (!pass.groups[g]) {
      encoder->device->validation(fmt::format("draw: bind group {} of pipeline {} is not set", g,
                                              quoted(pass.pipeline->label)));
      return;
    }
  }
  // The pipeline gives a count, so its vertex buffers occupy slots 0 up to that count without
  // gaps. A count of 2 requires slots 0 and 1.
  for (std::uint32_t slot = 0; slot < pass.pipeline->vertex_buffers; ++slot) {
    if (!pass.vertex_buffers[slot]) {
      encoder->device->validation(fmt::format("draw: vertex buffer {} of pipeline {} is not set",
                                              slot, quoted(pass.pipeline->label)));
      return;
    }
  }
  vkCmdDraw(encoder->commands, vertex_count, instance_count, first_vertex, first_instance);
}

void RenderPass::end() {
  EncoderState* encoder = open_pass(state_, "end");
  if (encoder == nullptr) return;
  vkCmdEndRendering(encoder->commands);
  // Undoes begin_render_pass in reverse: rendering first, then the label opened around it.
  // `labelled` has to be read before the reset destroys the pass.
  if (encoder->pass->labelled) detail::end_label(encoder->commands);
  encoder->pass.reset();
}

namespace {

// Why a submission of these buffers cannot go ahead, or nothing.
std::optional<std::string> submit_fault(
    const std::vector<std::shared_ptr<EncoderState>>& encoders) {
  for (const auto& encoder : encoders) {
    // Null is tested first because the other tests read through the pointer.
    if (!encoder || !encoder->valid || !encoder->finished || encoder->submitted) {
      return "a command buffer is invalid, unfinished or submitted already";
    }
    for (const auto& buffer : encoder->buffers) {
      // Another thread may be changing the map state. The mutex is held for one buffer at a time
      // and released before the next.
      std::lock_guard lock(buffer->mutex);
      if (buffer->map_state != MapState::Unmapped) {
        return fmt::format("buffer {} is mapped while a submission uses it", quoted(buffer->label));
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// All or nothing: one faulty command buffer refuses the whole call before anything reaches the
// queue. An empty span still submits, which flushes collected queue writes and advances the
// timeline.
void Queue::submit(std::span<const CommandBuffer> buffers) const {
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  if (device.lost.load()) return;
  std::vector<std::shared_ptr<EncoderState>> encoders;
  for (const CommandBuffer& buffer : buffers)
    encoders.push_back(buffer.state());
  if (auto fault = submit_fault(encoders)) {
    device.validation(fmt::format("Queue::submit: {}", *fault));
    return;
  }
  // Held across the submission, since Vulkan requires calls on one queue not to overlap and
  // timeline values must be signalled in rising order.
  std::unique_lock lock(device.queue_mutex);
  detail::submit_locked(device, std::move(encoders), nullptr, lock);
}

namespace detail {

// Expects `lock` to hold queue_mutex and returns with it held, though it is let go briefly when
// the submission fails. `also_signal` may be null; otherwise that semaphore is signalled along
// with the timeline. The encoders must have been checked already.
bool submit_locked(DeviceState& device, std::vector<std::shared_ptr<EncoderState>> encoders,
                   VkSemaphore_T* also_signal, std::unique_lock<std::mutex>& lock) {
  if (device.queue_writes) {
    if (device.queue_writes->valid &&
        device.check(vkEndCommandBuffer(device.queue_writes->commands), "queue writes")) {
      device.queue_writes->finished = true;
      // Placed in front, so that a write made before a submit is visible to the commands of that
      // submit.
      encoders.insert(encoders.begin(), std::move(device.queue_writes));
    }
    // Cleared on either path, so the next queue write starts a new encoder. If ending the
    // recording failed, the writes collected in it are dropped.
    device.queue_writes.reset();
  }
  std::vector<VkCommandBufferSubmitInfo> commands;
  for (const auto& encoder : encoders) {
    VkCommandBufferSubmitInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    info.commandBuffer = encoder->commands;
    commands.push_back(info);
  }
  std::uint64_t value = device.next_value;
  VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
  signal.semaphore = device.timeline;
  signal.value = value;
  signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSemaphoreSubmitInfo signals[2] = {signal, signal};
  signals[1].semaphore = also_signal;
  // The value counts only for timeline semaphores; Vulkan ignores it for a binary one.
  signals[1].value = 0;
  VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  submit.commandBufferInfoCount = static_cast<std::uint32_t>(commands.size());
  submit.pCommandBufferInfos = commands.data();
  // The array holds two entries, but the second is passed on only when there is a semaphore for
  // it.
  submit.signalSemaphoreInfoCount = also_signal != nullptr ? 2 : 1;
  submit.pSignalSemaphoreInfos = signals;
  VkResult result = vkQueueSubmit2(device.queue, 1, &submit, VK_NULL_HANDLE);
  if (result != VK_SUCCESS) {
    lock.unlock();
    device.check(result, "Queue::submit");
    lock.lock();
    return false;
  }
  // Advanced only after success, so a failed submission uses up no value and nothing waits for one
  // that would never be signalled.
  ++device.next_value;
  detail::Submission submission{value, {}};
  for (const auto& encoder : encoders) {
    encoder->submitted = true;
    for (const auto& buffer : encoder->buffers)
      buffer->last_use.store(value);
    for (detail::MapOnSubmit& map : encoder->maps) {
      detail::PendingMap pending{map.buffer, map.mode, value, std::move(map.callback),
                                 MapStatus::Success};
      // Taken while queue_mutex is held, so code holding a buffer's mutex must not go on to take
      // queue_mutex.
      std::lock_guard buffer_lock(map.buffer->mutex);
      BufferUsageBit wanted =
          map.mode == MapMode::Read ? BufferUsageBit::MapRead : BufferUsageBit::MapWrite;
      // The state is Pending after the first request, so a second request for the same buffer in
      // this submission is refused here.
      if (!map.buffer->valid || !map.buffer->usage.has(wanted) ||
          map.buffer->map_state != MapState::Unmapped) {
        pending.refused = MapStatus::ValidationError;
      } else {
        map.buffer->map_state = MapState::Pending;
      }
      // Refused requests are queued as well, carrying their status along with the callback.
      device.pending_maps.push_back(std::move(pending));
    }
    encoder->maps.clear();
    submission.encoders.push_back(encoder);
  }
  // The submission holds its encoders, and through them the pools and resources the GPU is using,
  // for as long as it stays in this list.
  device.in_flight.push_back(std::move(submission));
  return true;
}

}  // namespace detail

// Copies the bytes at once, so the caller may reuse its memory on return, but the buffer changes
// only when the next submission runs. The size must be a multiple of 4, as buffer_range_fault
// demands.
void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                         std::span<const std::byte> bytes) const {
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  if (device.lost.load()) return;
  std::optional<std::string> fault = usage_fault(buffer, BufferUsageBit::CopyDst, "CopyDst");
  if (!fault) fault = buffer_range_fault(buffer, offset, bytes.size());
  if (fault) {
    device.validation(fmt::format("Queue::write_buffer: {}", *fault));
    return;
  }
  if (bytes.empty()) return;
  // Each write gets a staging buffer of its own. It is created and filled before queue_mutex is
  // taken, so a large write does not hold up other threads.
  Buffer staging = Device(state_).create_buffer(
      {"queue write staging", bytes.size(), BufferUsageBit::CopySrc, true});
  if (!staging.valid()) return;
  std::memcpy(staging.state()->host, bytes.data(), bytes.size());
  staging.state()->map_state = MapState::Unmapped;
  std::lock_guard lock(device.queue_mutex);
  EncoderState* writes = detail::queue_writes(device);
  if (writes == nullptr) return;
  // Keeps writes in call order: when two overlap, the later one wins.
  writes->barrier();
  VkBufferCopy copy{0, offset, bytes.size()};
  vkCmdCopyBuffer(writes->commands, staging.state()->buffer, buffer.state()->buffer, 1, &copy);
  writes->buffers.push_back(buffer.state());
  // Keeps the staging buffer alive after this function returns, until the encoder that copies from
  // it is gone.
  writes->keep.push_back(staging.state());
}

// Waits for work submitted before the call. Writes still collecting in queue_writes are not part
// of it.
void Queue::on_submitted_work_done(DoneCallback callback) const {
  DeviceState& device = *state_;
  if (device.lost.load()) return;
  std::lock_guard lock(device.queue_mutex);
  // next_value belongs to the coming submission, so the one before it is the latest submitted.
  // With next_value at 8 the callback is tied to value 7.
  device.pending_done.push_back({device.next_value - 1, std::move(callback)});
}

}  // namespace gpu
