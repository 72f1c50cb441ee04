/*
 * Builds a surface's swap chain and carries each frame through it. configure makes the chain with
 * its per-image objects, get_current_texture acquires an image and moves it to the general layout,
 * and present moves it to the present layout and queues it for the screen. They share
 * SurfaceState, where images, ready and presented run on the same index and acquired holds the one
 * image in the caller's hands. drop_swap_chain takes all of it down, for a new configure, for
 * unconfigure and for the surface's destructor.
 */
#include <vulkan/vulkan.h>

#include <fmt/format.h>
#include <algorithm>

#include "platform/gpu/state.h"
#include "platform/gpu/vulkan_formats.h"

namespace gpu {

namespace {

using detail::DeviceState;
using detail::SurfaceState;

VkImageUsageFlags swap_chain_usage(TextureUsage usage) {
  // Set whatever the caller asked for, since the layer draws into these images; configure adds
  // RenderAttachment to each texture's usage to match.
  VkImageUsageFlags flags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (usage.has(TextureUsageBit::CopySrc)) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (usage.has(TextureUsageBit::CopyDst)) flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (usage.has(TextureUsageBit::TextureBinding)) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  return flags;
}

VkCompositeAlphaFlagBitsKHR vulkan_alpha(CompositeAlphaMode mode) {
  switch (mode) {
    case CompositeAlphaMode::Opaque:
      return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    case CompositeAlphaMode::PreMultiplied:
      return VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::PostMultiplied:
      return VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::Inherit:
      return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
  }
  // Reached only by a value outside the enumeration.
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

VkPresentModeKHR vulkan_present_mode(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo:
      return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed:
      return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Immediate:
      return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox:
      return VK_PRESENT_MODE_MAILBOX_KHR;
  }
  // Fifo is the mode Vulkan requires of every surface that can be presented to, so it serves as
  // the fallback for a value outside the enumeration.
  return VK_PRESENT_MODE_FIFO_KHR;
}

// Success and Suboptimal both mean the call did its work. VK_NOT_READY is how an acquire with a
// zero timeout says no image was free, so it counts as a timeout too. Memory errors and the rest
// become Other.
SurfaceStatus status_of(VkResult result) {
  switch (result) {
    case VK_SUCCESS:
      return SurfaceStatus::Success;
    case VK_SUBOPTIMAL_KHR:
      return SurfaceStatus::Suboptimal;
    case VK_TIMEOUT:
    case VK_NOT_READY:
      return SurfaceStatus::Timeout;
    case VK_ERROR_OUT_OF_DATE_KHR:
      return SurfaceStatus::Outdated;
    case VK_ERROR_SURFACE_LOST_KHR:
      return SurfaceStatus::Lost;
    case VK_ERROR_DEVICE_LOST:
      return SurfaceStatus::DeviceLost;
    default:
      return SurfaceStatus::Other;
  }
}

// Each side within what the surface takes now: an X window's surface takes
// only the window's own size.
VkExtent2D fitted_extent(const VkSurfaceCapabilitiesKHR& capabilities, std::uint32_t width,
                         std::uint32_t height) {
  // With a window of 800x600, minimum and maximum are both 800x600, and a request for 1024x768
  // becomes 800x600. The textures can thus differ in size from the configuration.
  return VkExtent2D{
      std::clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width),
      std::clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height)};
}

// A minimum of 2 and a latency of 2 give max(2, 2 + 1) = 3. A latency of 0 counts as 1. The driver
// may still make more images than this.
std::uint32_t image_count(const VkSurfaceCapabilitiesKHR& capabilities, std::uint32_t latency) {
  // One image on screen, `latency` being drawn or queued.
  std::uint32_t wanted = std::max(capabilities.minImageCount, std::max(latency, 1u) + 1);
  // A maximum of 0 means no limit in Vulkan. With a maximum of 2, a latency of 3 asks for 4 and
  // gets 2.
  if (capabilities.maxImageCount != 0) wanted = std::min(wanted, capabilities.maxImageCount);
  return wanted;
}

bool device_usable(const SurfaceState& state) {
  return state.device != nullptr && state.device->device != VK_NULL_HANDLE &&
         !state.device->lost.load();
}

}  // namespace

namespace detail {

// May be called again at once: the first call leaves empty lists and null handles. It leaves
// device set, which is for the callers to change.
void SurfaceState::drop_swap_chain() {
  if (device == nullptr || device->device == VK_NULL_HANDLE) return;
  {
    // Vulkan lets one thread at a time use a queue, hence the lock. The wait must come first,
    // because submitted work may still use what is destroyed below.
    std::lock_guard lock(device->queue_mutex);
    vkQueueWaitIdle(device->queue);
  }
  // A caller may still hold a Texture that shares this state, so it is marked dead and not just
  // let go. The VkImage belongs to the swap chain and goes with it.
  for (const auto& image : images)
    image->valid = false;
  images.clear();
  presented.clear();
  for (VkSemaphore semaphore : ready)
    vkDestroySemaphore(device->device, semaphore, nullptr);
  ready.clear();
  if (swap_chain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device->device, swap_chain, nullptr);
  swap_chain = VK_NULL_HANDLE;
  if (acquired_fence != VK_NULL_HANDLE) vkDestroyFence(device->device, acquired_fence, nullptr);
  acquired_fence = VK_NULL_HANDLE;
  acquired.reset();
}

}  // namespace detail

// Replaces the surface's chain. On the same device, a check that fails before vkCreateSwapchainKHR
// leaves the old chain in use; from that call on the old one is gone, even if the new one fails.
void Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const {
  DeviceState& target = *device.state();
  detail::CallingDevice calling(&target);
  if (target.lost.load()) return;
  SurfaceState& state = *state_;
  // A chain can be destroyed only through the device that made it, and cannot be handed to another
  // device as its old chain.
  if (state.device != nullptr && state.device.get() != &target) state.drop_swap_chain();
  if (!target.adapter->swapchain) {
    target.validation("Surface::configure: the device presents to no surface");
    return;
  }
  // Making a chain for a queue that does not present to the surface is invalid in Vulkan, so this
  // is asked before anything is created.
  if (!Surface(state_).presents_with(Adapter(target.adapter))) {
    target.validation("Surface::configure: the device's queue does not present to the surface");
    return;
  }
  // Asked anew each time, since the size and limits follow the window as it is now.
  VkSurfaceCapabilitiesKHR capabilities;
  if (!target.check(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(target.adapter->physical,
                                                              state.surface, &capabilities),
                    "Surface::configure")) {
    return;
  }
  const bool twin_views = !configuration.view_formats.empty();
  // A view in another format than the image's, an sRGB twin for one, needs a chain created with
  // the mutable flag.
  if (twin_views && !target.adapter->mutable_swapchain) {
    target.validation("Surface::configure: the device has no swap chain of mutable format");
    return;
  }
  // The image's own format goes first: it becomes imageFormat, and Vulkan wants it in the list as
  // well. The vector has to outlive the creation call, which reads it through format_list.
  std::vector<VkFormat> formats = {detail::vulkan_format<VkFormat>(configuration.format)};
  for (TextureFormat view : configuration.view_formats)
    formats.push_back(detail::vulkan_format<VkFormat>(view));
  VkImageFormatListCreateInfo format_list{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  format_list.viewFormatCount = static_cast<std::uint32_t>(formats.size());
  format_list.pViewFormats = formats.data();

  const VkExtent2D extent = fitted_extent(capabilities, configuration.width, configuration.height);
  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  if (twin_views) {
    info.pNext = &format_list;
    info.flags = VK_SWAPCHAIN_CREATE_MUTABLE_FORMAT_BIT_KHR;
  }
  info.surface = state.surface;
  info.minImageCount = image_count(capabilities, configuration.desired_maximum_frame_latency);
  info.imageFormat = formats.front();
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = swap_chain_usage(configuration.usage);
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Taking the current transform means images are shown as drawn, with no rotation left to the
  // presentation engine.
  info.preTransform = capabilities.currentTransform;
  info.compositeAlpha = vulkan_alpha(configuration.alpha_mode);
  info.presentMode = vulkan_present_mode(configuration.present_mode);
  // Lets the driver skip pixels that other windows cover, so what is read back from such a region
  // is not reliable.
  info.clipped = VK_TRUE;
  // The old chain's images may still be drawn or shown: the device
  // finishes with them before the new chain takes their place.
  VkSwapchainKHR old = state.swap_chain;
  // Lets the driver reuse the old chain's resources and retires it. The handle must still be alive
  // during the call, so the drop comes after it; on the first configure it is null.
  info.oldSwapchain = old;
  VkSwapchainKHR made = VK_NULL_HANDLE;
  const bool created = target.check(vkCreateSwapchainKHR(target.device, &info, nullptr, &made),
                                    "Surface::configure");
  // A retired chain goes whether or not the new one was made.
  state.drop_swap_chain();
  if (!created) return;
  // Set only after the drop, which would otherwise destroy the new chain along with the old one's
  // objects.
  state.device = device.state();
  state.swap_chain = made;

  // The driver decides the real number of images, so the per-image lists are sized by this count
  // and not by minImageCount.
  std::uint32_t count = 0;
  vkGetSwapchainImagesKHR(target.device, made, &count, nullptr);
  std::vector<VkImage> images(count);
  vkGetSwapchainImagesKHR(target.device, made, &count, images.data());
  for (std::uint32_t i = 0; i < count; ++i) {
    auto texture = std::make_shared<detail::TextureState>();
    texture->device = device.state();
    texture->image = images[i];
    texture->width = extent.width;
    texture->height = extent.height;
    texture->format = configuration.format;
    texture->usage = configuration.usage | TextureUsageBit::RenderAttachment;
    texture->label = fmt::format("swap chain {}", i);
    texture->swap_chain_image = true;
    texture->valid = true;
    state.images.push_back(std::move(texture));
    // One semaphore per image, not per frame: getting an image back from an acquire shows that its
    // last presentation is over, so its semaphore can be signalled again.
    VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore ready = VK_NULL_HANDLE;
    target.check(vkCreateSemaphore(target.device, &semaphore, nullptr, &ready),
                 "Surface::configure");
    state.ready.push_back(ready);
  }
  // No image has been presented yet, so the first acquire of each starts from the undefined
  // layout.
  state.presented.assign(count, false);
  // Created unsignalled, as an acquire requires. If this fails the handle stays null, and
  // get_current_texture answers Other.
  VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  target.check(vkCreateFence(target.device, &fence, nullptr, &state.acquired_fence),
               "Surface::configure");
}

void Surface::unconfigure() const {
  if (state_ == nullptr) return;
  // Before the reset, because the drop destroys everything through device.
  state_->drop_swap_chain();
  state_->device.reset();
}

// The limit applies to the acquire and again to the fence wait, so a limit of 5 ms can take up to
// 10 ms.
Surface::Acquired Surface::get_current_texture(std::chrono::nanoseconds limit) const {
  SurfaceState& state = *state_;
  if (state.swap_chain == VK_NULL_HANDLE || state.acquired_fence == VK_NULL_HANDLE)
    return {{}, SurfaceStatus::Other};
  if (!device_usable(state)) return {{}, SurfaceStatus::DeviceLost};
  DeviceState& device = *state.device;
  detail::CallingDevice calling(&device);
  // Asked again before present, it gives the same image; another acquire would take a second one
  // out of the chain.
  if (state.acquired) return {Texture(state.images[*state.acquired]), SurfaceStatus::Success};
  // A negative limit becomes 0. Cast as it is, -1 would turn into the largest unsigned value, a
  // wait without end.
  const auto nanoseconds = static_cast<std::uint64_t>(std::max<std::int64_t>(limit.count(), 0));
  std::uint32_t index = 0;
  VkResult result = vkAcquireNextImageKHR(device.device, state.swap_chain, nanoseconds,
                                          VK_NULL_HANDLE, state.acquired_fence, &index);
  // A suboptimal acquire has delivered an image and goes on. The other results deliver none, so
  // there is no fence to wait for.
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
    // Only a lost device goes to check; a timeout or an outdated chain is an ordinary answer, and
    // the status alone carries it.
    if (result == VK_ERROR_DEVICE_LOST) device.check(result, "Surface::get_current_texture");
    return {{}, status_of(result)};
  }
  // The presentation engine may still read the image: its fence says when
  // it is ours. The layer's submissions wait on nothing, so the wait is here.
  VkResult waited = vkWaitForFences(device.device, 1, &state.acquired_fence, VK_TRUE, nanoseconds);
  vkResetFences(device.device, 1, &state.acquired_fence);
  if (waited != VK_SUCCESS) {
    if (waited == VK_ERROR_DEVICE_LOST) device.check(waited, "Surface::get_current_texture");
    // The image is the driver's still; the next acquire asks again.
    return {{}, waited == VK_TIMEOUT ? SurfaceStatus::Timeout : status_of(waited)};
  }
  state.acquired = index;
  {
    std::lock_guard lock(device.queue_mutex);
    // The first time, the old layout is undefined and the content is discarded. Once present has
    // set presented[index], the image comes back in the present layout and its content survives
    // the change.
    detail::queue_layout_change_locked(
        device, state.images[index],
        state.presented[index] ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_UNDEFINED,
        VK_IMAGE_LAYOUT_GENERAL);
  }
  // May be Suboptimal with a usable texture: it can be drawn and presented, but the chain no
  // longer matches the window exactly and a new configure would fit it.
  return {Texture(state.images[index]), status_of(result)};
}

// False until configure has given the surface a device.
bool Surface::presents_incrementally() const {
  return state_ != nullptr && state_->device != nullptr && state_->device->adapter != nullptr &&
         state_->device->adapter->incremental_present;
}

// Hands the acquired image to the screen. Without a get_current_texture before it there is nothing
// to show, and it answers Other.
SurfaceStatus Surface::present(std::span<const DirtyRect> dirty) const {
  SurfaceState& state = *state_;
  if (!state.acquired) return SurfaceStatus::Other;
  if (!device_usable(state)) return SurfaceStatus::DeviceLost;
  DeviceState& device = *state.device;
  detail::CallingDevice calling(&device);
  const std::uint32_t index = *state.acquired;
  // Given up before anything can fail, so the next get_current_texture acquires anew whatever
  // happens below.
  state.acquired.reset();
  // A unique_lock, because submit_locked is handed the lock itself and it is released before check
  // further down.
  std::unique_lock lock(device.queue_mutex);
  detail::queue_layout_change_locked(device, state.images[index], VK_IMAGE_LAYOUT_GENERAL,
                                     VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
  // The submission carries ready[index] and the presentation waits on it, so the image is shown
  // only after the drawing and the layout change are done.
  if (!detail::submit_locked(device, {}, state.ready[index], lock))
    return SurfaceStatus::DeviceLost;
  // Set before the presentation's result is known: the layout change is already submitted, and the
  // next acquire must start from that layout.
  state.presented[index] = true;
  VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  info.waitSemaphoreCount = 1;
  info.pWaitSemaphores = &state.ready[index];
  info.swapchainCount = 1;
  info.pSwapchains = &state.swap_chain;
  info.pImageIndices = &index;
  // These three stay outside the branch because info points into them until vkQueuePresentKHR
  // returns.
  std::vector<VkRectLayerKHR> rects;
  VkPresentRegionKHR region{};
  VkPresentRegionsKHR regions{VK_STRUCTURE_TYPE_PRESENT_REGIONS_KHR};
  // The rectangles only hint at what changed. With none given, or without support for them, the
  // whole image counts as new.
  if (!dirty.empty() && presents_incrementally()) {
    for (const DirtyRect& r : dirty) {
      // Vulkan's offsets are signed, hence the casts. The last 0 is the array layer, the only one
      // in a chain made with imageArrayLayers of 1.
      rects.push_back({{static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y)},
                       {r.width, r.height},
                       0});
    }
    region.rectangleCount = static_cast<std::uint32_t>(rects.size());
    region.pRectangles = rects.data();
    regions.swapchainCount = 1;
    regions.pRegions = &region;
    info.pNext = &regions;
  }
  VkResult result = vkQueuePresentKHR(device.queue, &info);
  lock.unlock();
  if (result == VK_ERROR_DEVICE_LOST) device.check(result, "Surface::present");
  return status_of(result);
}

}  // namespace gpu
