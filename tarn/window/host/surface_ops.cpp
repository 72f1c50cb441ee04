/*
 * Configures swap-chain surfaces, acquires their next texture and numbers each successful
 * configuration. acquire_surface_texture goes back through configure_surface when a surface is
 * outdated or lost, and configure_surface checks the device both before and after the surface's
 * own configure call. The numbers live in one process-wide registry, guarded by a mutex and keyed
 * by surface identity, which surface_configuration_number reads. Acquires that yield no texture
 * are counted in the caller's stats.
 */
#include "tarn/window/host/surface_ops.h"

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "tarn-staging/device_poll.h"

namespace tarn {
namespace {

constexpr std::size_t kRegistrySize = 64;

struct ConfigurationRegistry {
  std::mutex lock;
  std::deque<std::pair<const void*, std::uint64_t>> numbers;
  // Starts at 1 so that 0 can mean "no configuration known".
  std::atomic<std::uint64_t> counter{1};
};

ConfigurationRegistry& registry() {
  // Never deleted, so the registry stays usable while other statics are destroyed at exit.
  static auto* made = new ConfigurationRegistry();
  return *made;
}

void register_configuration(const void* surface) {
  ConfigurationRegistry& r = registry();
  const std::uint64_t number = r.counter.fetch_add(1);
  const std::scoped_lock lock(r.lock);
  auto found = std::find_if(r.numbers.begin(), r.numbers.end(),
                            [&](const auto& pair) { return pair.first == surface; });
  if (found != r.numbers.end()) {
    // A surface configured again keeps its place in the queue, so the front is the entry added
    // first, not the one configured longest ago.
    found->second = number;
    return;
  }
  r.numbers.emplace_back(surface, number);
  if (r.numbers.size() > kRegistrySize) r.numbers.pop_front();
}

std::string shape_of(const gpu::SurfaceConfiguration& config) {
  return fmt::format("{}x{}, {}, {}, {}", config.width, config.height,
                     gpu::format_name(config.format), gpu::present_mode_name(config.present_mode),
                     gpu::alpha_mode_name(config.alpha_mode));
}

// The error's lines joined by ": ".
std::string error_text(const gpu::Error& error) {
  if (error.type == gpu::ErrorFilter::OutOfMemory) return "Out of Memory";
  std::string text = error.message;
  std::string joined;
  std::size_t start = 0;
  // Empty lines are dropped: "a\n\nb" becomes "a: b". On the last line find gives npos, which min
  // clamps to the size, so start ends one past it and the loop stops.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) {
      if (!joined.empty()) joined += ": ";
      joined += text.substr(start, end - start);
    }
    start = end + 1;
  }
  return joined;
}

void count_and_report(SurfaceStats& stats, SurfaceCounter which, Instant now) {
  stats.count(which);
  (void)surface_stats_report(stats, now);
}

}  // namespace

std::optional<gpu::Error> GpuSwapChainSurface::configure(const gpu::Device& device,
                                                         const gpu::SurfaceConfiguration& config) {
  // Error scopes nest, so the pops below come in reverse: Internal first, then OutOfMemory. Both
  // are popped whatever the first one holds, which keeps the device's scope stack balanced.
  device.push_error_scope(gpu::ErrorFilter::OutOfMemory);
  device.push_error_scope(gpu::ErrorFilter::Internal);
  surface_.configure(device, config);
  (void)poll_gpu_device(device, gpu::PollMode::Wait);
  std::optional<gpu::Error> internal = device.pop_error_scope();
  std::optional<gpu::Error> memory = device.pop_error_scope();
  // When both scopes caught something, running out of memory is the one reported.
  return memory ? memory : internal;
}

bool device_usable(const GpuContext& context) {
  return is_alive(context) && context.device.valid() && !context.device.is_lost();
}

base::Result<void> configure_surface(SwapChainSurface& surface, const GpuContext& context,
                                     const gpu::SurfaceConfiguration& config) {
  const auto lost = [&] {
    return base::err(fmt::format("the GPU device was lost ({})", shape_of(config)));
  };
  if (!device_usable(context)) return lost();
  const std::optional<gpu::Error> caught = surface.configure(context.device, config);
  // The device can be lost during the configure call; that is reported ahead of any caught error,
  // and the surface gets no new number.
  if (!device_usable(context)) return lost();
  if (caught) return base::err(fmt::format("{} ({})", error_text(*caught), shape_of(config)));
  register_configuration(surface.identity());
  return {};
}

std::uint64_t surface_configuration_number(const void* surface) {
  ConfigurationRegistry& r = registry();
  const std::scoped_lock lock(r.lock);
  for (const auto& [identity, number] : r.numbers)
    if (identity == surface) return number;
  return 0;
}

AcquireResult acquire_surface_texture(SwapChainSurface& surface, const GpuContext& context,
                                      const gpu::SurfaceConfiguration& config, bool configured,
                                      std::uint32_t retries, SurfaceStats& stats, Instant now) {
  if (!device_usable(context) || !configured) {
    count_and_report(stats, SurfaceCounter::Skipped, now);
    return AcquireFailure::Unusable;
  }
  // With retries at 1, a surface that stays outdated is acquired twice and configured twice before
  // Outdated is returned.
  for (;;) {
    gpu::Surface::Acquired acquired = surface.acquire(kAcquireLimit);
    switch (acquired.status) {
      case gpu::SurfaceStatus::Success:
      case gpu::SurfaceStatus::Suboptimal:
        return std::move(acquired.texture);
      case gpu::SurfaceStatus::DeviceLost:
        count_and_report(stats, SurfaceCounter::Skipped, now);
        return AcquireFailure::Unusable;
      case gpu::SurfaceStatus::Outdated:
      case gpu::SurfaceStatus::Lost:
        // Leaves the switch, not the loop, and goes on to configure the surface again.
        break;
      case gpu::SurfaceStatus::Timeout:
      case gpu::SurfaceStatus::Other:
        count_and_report(stats, SurfaceCounter::Timeout, now);
        return AcquireFailure::TimedOut;
    }
    count_and_report(stats, SurfaceCounter::Outdated, now);
    if (auto configured_again = configure_surface(surface, context, config); !configured_again) {
      std::fprintf(stderr, "tarn: a surface refused its configuration: %s\n",
                   configured_again.error().c_str());
      return AcquireFailure::Unusable;
    }
    // Checked after the configure, so even with no retries left the surface has been configured
    // anew for the caller's next acquire.
    if (retries == 0) return AcquireFailure::Outdated;
    --retries;
  }
}

}  // namespace tarn
