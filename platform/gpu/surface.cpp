/*
 * Keeps the X connections, makes a Vulkan surface for an X window on one of them, and tells what
 * an adapter can do with that surface. prepare_connection opens or renews a connection under a
 * display name, and create_xlib_surface then takes it from the same mutex-guarded map. The
 * resulting Surface answers presents_with, then capabilities, then default_configuration, each
 * built on the one before. The driver's lists are translated into the layer's own enumerators on
 * the way, and values the layer has no name for are dropped.
 */
#include <vulkan/vulkan.h>
#include <atomic>

#include <fmt/format.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/gpu/state.h"
#include "platform/gpu/vulkan_formats.h"

// Last: Xlib's macros (Success, None, Status) would rename the layer's
// own enumerators above.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

namespace gpu {

namespace {

// One round trip: a connection to a server that ended reads its end then.
bool alive(Display* display) {
  // The reply's content does not matter. Waiting for it makes xcb read the socket, so the error
  // flag is current when it is asked for below. A broken connection gives a null reply, which free
  // accepts.
  xcb_connection_t* connection = XGetXCBConnection(display);
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  return xcb_connection_has_error(connection) == 0;
}

// The layer's own connections, one per display name, kept for the
// process: the driver's presentation threads talk on them, and a closed
// one would leave a swap chain with a dead socket. A server that went away
// (and another started under its name) gets a new connection, but only
// from a caller that knows the server is up: Xlib ends the process when
// the server dies while it opens a connection, before any handler of ours
// is set on it. The broken one is left open, since closing it would reach
// Xlib's fatal I/O handler.
std::atomic<Instance::ConnectionWatcher> connection_watcher{nullptr};

// What own_display does with a connection it finds dead: Replace opens a new one under the same
// name, Keep reports it as lost and opens nothing.
enum class Broken : std::uint8_t { Replace, Keep };

// Three outcomes: a display; null with lost set, for a dead connection under Keep; null without
// lost, when XOpenDisplay failed.
struct OwnDisplay {
  Display* display = nullptr;
  // A connection had been opened, and its server is gone.
  bool lost = false;
};

// Gives the one connection kept under a name and opens it on first use, whatever broken_one says;
// that argument counts only once an entry exists and is dead.
OwnDisplay own_display(const std::string& name, Broken broken_one) {
  static std::mutex mutex;
  // Allocated and never deleted, so no static destructor takes the map away from a thread that
  // still calls in while the process exits.
  static auto* displays = new std::map<std::string, Display*>();
  // Held over the round trip and the opening too, so two callers with the same name cannot both
  // open a connection. A slow server therefore holds up callers for other displays as well.
  const std::scoped_lock lock(mutex);
  auto found = displays->find(name);
  static auto* broken = new std::vector<Display*>();
  if (found != displays->end()) {
    if (alive(found->second)) return {found->second, false};
    if (broken_one == Broken::Keep) return {nullptr, true};
    // The dead connection's pointer is parked here unclosed, and erasing its entry frees the name
    // for the new one.
    broken->push_back(found->second);
    displays->erase(found);
  }
  Display* display = XOpenDisplay(name.c_str());
  if (display == nullptr) return {};
  // Told once for each connection opened, not when one is reused. It runs with the mutex held, so
  // a watcher must not come back into prepare_connection or create_xlib_surface.
  if (Instance::ConnectionWatcher watch = connection_watcher.load()) watch(display);
  (*displays)[name] = display;
  return {display, false};
}

// Takes one single bit, not a mask. A bit outside these four gives nullopt, which capabilities
// skips.
std::optional<CompositeAlphaMode> alpha_mode_of(VkCompositeAlphaFlagBitsKHR bit) {
  switch (bit) {
    case VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR:
      return CompositeAlphaMode::Opaque;
    case VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR:
      return CompositeAlphaMode::PreMultiplied;
    case VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR:
      return CompositeAlphaMode::PostMultiplied;
    case VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR:
      return CompositeAlphaMode::Inherit;
    default:
      return std::nullopt;
  }
}

// Modes that extensions add, such as the shared presentation ones, end in the default case and are
// not offered to callers.
std::optional<PresentMode> present_mode_of(VkPresentModeKHR mode) {
  switch (mode) {
    case VK_PRESENT_MODE_FIFO_KHR:
      return PresentMode::Fifo;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR:
      return PresentMode::FifoRelaxed;
    case VK_PRESENT_MODE_IMMEDIATE_KHR:
      return PresentMode::Immediate;
    case VK_PRESENT_MODE_MAILBOX_KHR:
      return PresentMode::Mailbox;
    default:
      return std::nullopt;
  }
}

// The layer's formats a surface lists in the sRGB non-linear colour
// space, in the driver's order.
std::vector<TextureFormat> formats_of(const std::vector<VkSurfaceFormatKHR>& offered) {
  // A format missing from this table never reaches a caller, even when the driver offers it.
  static constexpr TextureFormat kNamed[] = {
      TextureFormat::Rgba8Unorm, TextureFormat::Rgba8UnormSrgb, TextureFormat::Bgra8Unorm,
      TextureFormat::Bgra8UnormSrgb, TextureFormat::Rgba16Float};
  std::vector<TextureFormat> formats;
  for (const VkSurfaceFormatKHR& format : offered) {
    // Surface::configure makes its chains in this colour space alone, so a format listed for
    // another one could not be used.
    if (format.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) continue;
    for (TextureFormat named : kNamed) {
      // The second test keeps the result free of duplicates when the driver lists a format twice.
      if (detail::vulkan_format<VkFormat>(named) == format.format &&
          std::find(formats.begin(), formats.end(), named) == formats.end())
        formats.push_back(named);
    }
  }
  return formats;
}

// The reverse of swap_chain_usage in swap_chain.cpp. Other Vulkan usages, storage for one, have no
// counterpart here and are left out.
TextureUsage usages_of(VkImageUsageFlags flags) {
  TextureUsage usage;
  if ((flags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0) usage = usage | TextureUsageBit::CopySrc;
  if ((flags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0) usage = usage | TextureUsageBit::CopyDst;
  if ((flags & VK_IMAGE_USAGE_SAMPLED_BIT) != 0) usage = usage | TextureUsageBit::TextureBinding;
  if ((flags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) != 0)
    usage = usage | TextureUsageBit::RenderAttachment;
  return usage;
}

}  // namespace

namespace detail {

SurfaceState::~SurfaceState() {
  // Vulkan wants every swap chain of a surface destroyed before the surface itself. The handle is
  // null when the surface could not be created.
  drop_swap_chain();
  if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(vulkan_instance(), surface, nullptr);
}

}  // namespace detail

std::string_view alpha_mode_name(CompositeAlphaMode mode) {
  // No default case, so a compiler's switch warning can point at an enumerator without a name. The
  // "?" below is for a value outside the enumeration.
  switch (mode) {
    case CompositeAlphaMode::Opaque:
      return "Opaque";
    case CompositeAlphaMode::PreMultiplied:
      return "PreMultiplied";
    case CompositeAlphaMode::PostMultiplied:
      return "PostMultiplied";
    case CompositeAlphaMode::Inherit:
      return "Inherit";
  }
  return "?";
}

std::string_view present_mode_name(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo:
      return "Fifo";
    case PresentMode::FifoRelaxed:
      return "FifoRelaxed";
    case PresentMode::Immediate:
      return "Immediate";
    case PresentMode::Mailbox:
      return "Mailbox";
  }
  return "?";
}

// Connections that are already open are not reported to a new watcher, so it has to be set before
// the first one is opened.
void Instance::watch_connections(ConnectionWatcher watcher) {
  connection_watcher.store(watcher);
}

// The caller that may replace a dead connection, and so has to know the server is up. It returns
// false when the display cannot be opened.
bool Instance::prepare_connection(const std::string& display) {
  return own_display(display, Broken::Replace).display != nullptr;
}

base::Result<Surface> Instance::create_xlib_surface(const std::string& display,
                                                    std::uint64_t window) const {
  if (detail::vulkan_instance() == VK_NULL_HANDLE)
    return base::err("the Vulkan loader made no instance");
  if (!detail::has_xlib_surfaces()) return base::err("the Vulkan loader has no X11 surfaces");
  if (window == 0) return base::err("no X window to draw into");
  // Comes after the checks that need no server, so a request that must fail anyway opens no
  // connection. Keep leaves a dead connection to prepare_connection.
  const OwnDisplay own = own_display(display, Broken::Keep);
  if (own.lost) return base::err(fmt::format("the connection to display \"{}\" was lost", display));
  Display* connection = own.display;
  if (connection == nullptr) return base::err(fmt::format("cannot open display \"{}\"", display));
  VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
  info.dpy = connection;
  info.window = static_cast<::Window>(window);
  // Made before the surface, so the handle has an owner from the moment Vulkan writes it.
  auto state = std::make_shared<detail::SurfaceState>();
  VkResult made =
      vkCreateXlibSurfaceKHR(detail::vulkan_instance(), &info, nullptr, &state->surface);
  if (made != VK_SUCCESS) {
    // The state's destructor destroys any handle that is not null, so nothing a failed call wrote
    // may stay there.
    state->surface = VK_NULL_HANDLE;
    return base::err(
        fmt::format("vkCreateXlibSurfaceKHR failed (Vulkan error {})", static_cast<int>(made)));
  }
  return Surface(std::move(state));
}

// Support is a matter of queue family, so the answer holds for the adapter's queue_family and not
// for others. A failed query counts as no.
bool Surface::presents_with(const Adapter& adapter) const {
  if (state_ == nullptr || adapter.state() == nullptr) return false;
  const detail::AdapterState& a = *adapter.state();
  if (!a.swapchain) return false;
  VkBool32 supported = VK_FALSE;
  if (vkGetPhysicalDeviceSurfaceSupportKHR(a.physical, a.queue_family, state_->surface,
                                           &supported) != VK_SUCCESS)
    return false;
  return supported == VK_TRUE;
}

base::Result<SurfaceCapabilities> Surface::capabilities(const Adapter& adapter) const {
  if (state_ == nullptr || adapter.state() == nullptr) return base::err("no surface or adapter");
  // Asked first: a surface's facts are for adapters that present to it.
  if (!presents_with(adapter)) return base::err("the adapter does not present to the surface");
  VkPhysicalDevice physical = adapter.state()->physical;
  VkSurfaceCapabilitiesKHR raw;
  VkResult asked = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, state_->surface, &raw);
  if (asked != VK_SUCCESS) {
    return base::err(
        fmt::format("the surface gave no capabilities (Vulkan error {})", static_cast<int>(asked)));
  }
  std::uint32_t count = 0;
  // Asked twice: first for the count, then for the entries. The second call may write fewer than
  // were counted, and resize cuts the list to what it wrote.
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, state_->surface, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, state_->surface, &count, formats.data());
  formats.resize(count);
  count = 0;
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, state_->surface, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, state_->surface, &count, modes.data());
  modes.resize(count);

  SurfaceCapabilities capabilities;
  capabilities.formats = formats_of(formats);
  capabilities.usages = usages_of(raw.supportedUsageFlags);
  // Walks the bits 1, 2, 4 and 8 upward, so the modes come out in a fixed order. A mask of 9 (1 +
  // 8) gives Opaque, then Inherit.
  for (std::uint32_t bit = 1; bit <= VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR; bit <<= 1) {
    if ((raw.supportedCompositeAlpha & bit) == 0) continue;
    if (auto mode = alpha_mode_of(static_cast<VkCompositeAlphaFlagBitsKHR>(bit)))
      capabilities.alpha_modes.push_back(*mode);
  }
  for (VkPresentModeKHR mode : modes) {
    if (auto named = present_mode_of(mode)) capabilities.present_modes.push_back(*named);
  }
  return capabilities;
}

// Nothing is returned when the adapter does not present to the surface or no format or alpha mode
// has a name here. The size is passed on as given, since configure fits it to the surface.
std::optional<SurfaceConfiguration> Surface::default_configuration(const Adapter& adapter,
                                                                   std::uint32_t width,
                                                                   std::uint32_t height) const {
  auto offered = capabilities(adapter);
  if (!offered || offered->formats.empty() || offered->alpha_modes.empty()) return std::nullopt;
  SurfaceConfiguration configuration;
  configuration.format = offered->formats.front();
  configuration.width = width;
  configuration.height = height;
  const auto& alphas = offered->alpha_modes;
  // Opaque makes the window ignore the alpha that was drawn. Without it the lowest bit wins: a
  // mask of 10 (2 + 8) gives PreMultiplied.
  configuration.alpha_mode =
      std::find(alphas.begin(), alphas.end(), CompositeAlphaMode::Opaque) != alphas.end()
          ? CompositeAlphaMode::Opaque
          : alphas.front();
  return configuration;
}

}  // namespace gpu
