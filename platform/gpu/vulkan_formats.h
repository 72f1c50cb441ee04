#pragma once

#include <optional>

#include "platform/gpu/types.h"

// Format facts the Vulkan side needs, without Vulkan's header: the VkFormat
// of a format as its number.
namespace gpu::detail {

// VkFormat, as an int: the caller casts.
int vulkan_format_number(TextureFormat format);
template <class VkFormatT>
VkFormatT vulkan_format(TextureFormat format) {
  return static_cast<VkFormatT>(vulkan_format_number(format));
}

}  // namespace gpu::detail
