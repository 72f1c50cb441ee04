#pragma once

#include <optional>

#include "platform/gpu/types.h"

// Format facts the Vulkan side needs, without Vulkan's header: the VkFormat
// of a format as its number.
namespace gpu::detail {

// VkFormat, as an int: the caller casts.
int vulkan_format_number(TextureFormat format);
// The sRGB or plain twin of an 8-bit colour format.
std::optional<TextureFormat> twin_format(TextureFormat format);
template <class VkFormatT>
VkFormatT vulkan_format(TextureFormat format) {
  return static_cast<VkFormatT>(vulkan_format_number(format));
}

}  // namespace gpu::detail
