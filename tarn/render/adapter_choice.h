#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/gpu/objects.h"
#include "tarn/render/display_probe.h"

namespace tarn {

// The rule that chose the adapter; the window host keeps a choice made by a
// variable and may replace the others by one that suits its surface.
enum class AdapterReason : std::uint8_t {
  AdapterNameVar,
  PowerPrefVar,
  PrimaryDisplay,
  PrimaryDisplayNoSurface,
  LowestPower,
};

struct AdapterChoice {
  gpu::Adapter adapter;
  AdapterReason reason = AdapterReason::LowestPower;
};

// Whether an adapter can present to the window's surface; empty when the
// choice is made without one.
using PresentsTo = std::function<bool(const gpu::Adapter&)>;

// An adapter as the choice sees it.
struct ListedAdapter {
  gpu::AdapterInfo info;
  bool presents = true;
};

// What the choice reads of the GPU library; an interface so that scripted
// adapter lists can stand in for the driver's.
class AdapterSource {
 public:
  virtual ~AdapterSource() = default;
  virtual std::vector<ListedAdapter> list() const = 0;
  // The library's answer to a request without a fallback adapter, as an
  // index into list().
  virtual base::Result<std::size_t> request(gpu::PowerPreference power) const = 0;
};

struct RoutedChoice {
  std::size_t index = 0;
  AdapterReason reason = AdapterReason::LowestPower;
  // Whether the log line may print without TARN_GPU_LOG, and over how many
  // adapters the choice was made.
  bool automatic = false;
  std::size_t adapter_count = 0;
};

// The general route over the library's adapters, reading the adapter-name
// and power-preference variables. `probe` lists the display adapters. A
// name that matches nothing is printed as "tarn: no GPU: …" too.
[[nodiscard]] base::Result<RoutedChoice> route_adapter_choice(
    const AdapterSource& source, bool has_surface,
    const std::function<std::vector<DisplayAdapterId>()>& probe);

// For a window whose frame needs the GPU to draw its video when the
// automatic choice found no hardware adapter: the first CPU-type adapter
// that presents to the window, if any.
[[nodiscard]] std::optional<std::size_t> software_video_adapter(
    std::span<const ListedAdapter> adapters);

// Chooses the renderer's adapter and logs the choice.
[[nodiscard]] base::Result<AdapterChoice> choose_gpu_adapter(const gpu::Instance& instance,
                                                             const PresentsTo& presents = {});

// "tarn: GPU {name} (platform/gpu; Vulkan, {type}[, {bus id}]): {reason}".
[[nodiscard]] std::string adapter_choice_line(const gpu::AdapterInfo& info, AdapterReason reason);

// Cleared by the first automatic line, so a process prints at most one
// without TARN_GPU_LOG.
std::atomic<bool>& adapter_log_once();

// Prints the choice's line when TARN_GPU_LOG is set to anything but "0",
// or once per `once` flag for an automatic choice among two or more.
void log_adapter_choice(const gpu::AdapterInfo& info, AdapterReason reason, bool automatic,
                        std::size_t adapter_count, std::atomic<bool>& once = adapter_log_once());

}  // namespace tarn
