/*
 * Picks the GPU adapter the renderer runs on and prints a line saying which one and why. Rules are
 * tried in a fixed order: the name variable, the power-preference variable, then the GPU behind a
 * display, with a low-power request when no display decides. The rules see an AdapterSource and
 * answer with an index into its list, so choose_gpu_adapter wraps the instance in such a source
 * and turns the index back into an adapter. A variable that is set but can't be satisfied ends the
 * choice with an error; later rules aren't tried.
 */
#include "tarn/render/adapter_choice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "platform/gpu/descriptors.h"

namespace tarn {
namespace {

// Adapter names are ASCII in every Vulkan driver, so ASCII case folding
// is the whole of Unicode lower case that matters here.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// An unset variable and one that isn't valid UTF-8 both count as absent, so the route goes on to
// the power preference.
std::optional<std::string> adapter_name_var() {
  const char* value = std::getenv(std::string(gpu::kAdapterNameVar).c_str());
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string no_match_text(std::string_view value) {
  return "no GPU adapter matches " + std::string(gpu::kAdapterNameVar) + "=" + std::string(value);
}

bool is_cpu(const ListedAdapter& adapter) {
  return adapter.info.device_type == gpu::DeviceType::Cpu;
}

// The first presenting adapter in list order whose name contains the value wins. For "gpu b", the
// list "GPU A", "GPU B", "GPU B2" gives index 1. CPU adapters aren't skipped here, so one can be
// chosen by name.
base::Result<RoutedChoice> choose_by_name(const AdapterSource& source, std::string_view value) {
  const auto adapters = source.list();
  const std::string wanted = lowered(value);
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    if (!adapters[i].presents) continue;
    if (lowered(adapters[i].info.name).find(wanted) == std::string::npos) continue;
    return RoutedChoice{i, AdapterReason::AdapterNameVar, true, adapters.size()};
  }
  std::string text = no_match_text(value);
  std::fprintf(stderr, "tarn: no GPU: %s\n", text.c_str());
  return base::err(std::move(text));
}

base::Result<RoutedChoice> choose_lowest_power(const AdapterSource& source, bool automatic,
                                               std::size_t count) {
  auto index = source.request(gpu::PowerPreference::LowPower);
  if (!index) return base::err("no GPU adapter: " + index.error());
  return RoutedChoice{*index, AdapterReason::LowestPower, automatic, count};
}

// The displays form the outer loop, so their order outranks the adapters': displays {B, A} over
// adapters {A, B} give index 1.
base::Result<RoutedChoice> choose_by_display(const AdapterSource& source, bool has_surface,
                                             const std::vector<DisplayAdapterId>& displays) {
  const auto adapters = source.list();
  // Only hardware adapters are counted. One GPU beside a CPU adapter makes 1, which stays below
  // the two that the automatic log line needs.
  const auto count = static_cast<std::size_t>(
      std::ranges::count_if(adapters, [](const ListedAdapter& a) { return !is_cpu(a); }));
  for (const DisplayAdapterId& display : displays) {
    for (std::size_t i = 0; i < adapters.size(); ++i) {
      const ListedAdapter& adapter = adapters[i];
      if (!adapter.presents || is_cpu(adapter)) continue;
      if (adapter.info.vendor_id != display.vendor_id ||
          adapter.info.device_id != display.device_id) {
        continue;
      }
      const AdapterReason reason =
          has_surface ? AdapterReason::PrimaryDisplay : AdapterReason::PrimaryDisplayNoSurface;
      return RoutedChoice{i, reason, true, count};
    }
  }
  return choose_lowest_power(source, true, count);
}

std::string_view reason_text(AdapterReason reason) {
  switch (reason) {
    case AdapterReason::AdapterNameVar:
      return gpu::kAdapterNameVar;
    case AdapterReason::PowerPrefVar:
      return gpu::kPowerPrefVar;
    case AdapterReason::PrimaryDisplay:
      return "the GPU driving the primary display";
    case AdapterReason::PrimaryDisplayNoSurface:
      return "the GPU a window would get (it drives the primary display)";
    case AdapterReason::LowestPower:
      return "lowest power";
  }
  // Reached only by a value outside the enum; the switch has no default.
  return "lowest power";
}

// The instance's adapters, each asked whether it presents to the surface.
class InstanceAdapters final : public AdapterSource {
 public:
  // The adapters are enumerated once. Indices from list() and request() and those given to at()
  // all refer to this one vector, so its order must stay fixed.
  InstanceAdapters(const gpu::Instance& instance, const PresentsTo& presents)
      : instance_(instance), presents_(presents), adapters_(instance.enumerate_adapters()) {}

  std::vector<ListedAdapter> list() const override {
    std::vector<ListedAdapter> listed;
    listed.reserve(adapters_.size());
    for (const gpu::Adapter& adapter : adapters_) {
      // An empty function means there is no surface to suit, so every adapter is listed as
      // presenting.
      listed.push_back({adapter.info(), !presents_ || presents_(adapter)});
    }
    return listed;
  }

  base::Result<std::size_t> request(gpu::PowerPreference power) const override {
    gpu::RequestAdapterOptions options;
    options.power = power;
    auto adapter = instance_.request_adapter(options);
    if (!adapter) return base::err(adapter.error());
    // The request carries only the power preference, so the surface is checked on the answer. A
    // failure is returned as an error, with no second adapter tried.
    if (presents_ && !presents_(*adapter)) {
      return base::err(adapter->info().name + " can't present to this window");
    }
    const auto found = std::ranges::find(adapters_, *adapter);
    if (found == adapters_.end()) return base::err("the driver answered an unlisted adapter");
    return static_cast<std::size_t>(found - adapters_.begin());
  }

  const gpu::Adapter& at(std::size_t index) const { return adapters_[index]; }

 private:
  // Both references must outlive this object; only the adapter list is its own.
  const gpu::Instance& instance_;
  const PresentsTo& presents_;
  std::vector<gpu::Adapter> adapters_;
};

}  // namespace

base::Result<RoutedChoice> route_adapter_choice(
    const AdapterSource& source, bool has_surface,
    const std::function<std::vector<DisplayAdapterId>()>& probe) {
  // The probe runs only when neither variable decides, so a set variable also spares its cost.
  if (const auto name = adapter_name_var()) return choose_by_name(source, *name);
  if (const auto power = gpu::power_preference_from_env()) {
    auto index = source.request(*power);
    if (!index) return base::err("no GPU adapter: " + index.error());
    // Not automatic, so this choice is logged only when TARN_GPU_LOG asks; the count of 0 then
    // plays no part.
    return RoutedChoice{*index, AdapterReason::PowerPrefVar, false, 0};
  }
  const auto displays = probe();
  if (displays.empty()) return choose_lowest_power(source, false, 0);
  return choose_by_display(source, has_surface, displays);
}

std::optional<std::size_t> software_video_adapter(std::span<const ListedAdapter> adapters) {
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    if (adapters[i].presents && is_cpu(adapters[i])) return i;
  }
  return std::nullopt;
}

base::Result<AdapterChoice> choose_gpu_adapter(const gpu::Instance& instance,
                                               const PresentsTo& presents) {
  // The Vulkan instance has no D3D12 back end: that route always declines,
  // leaving the general route alone.
  const InstanceAdapters source(instance, presents);
  auto routed = route_adapter_choice(source, static_cast<bool>(presents),
                                     [] { return probe_display_gpus(); });
  if (!routed) return base::err(routed.error());
  // The adapter is copied out here, because the source and its list end with this function.
  AdapterChoice choice{source.at(routed->index), routed->reason};
  log_adapter_choice(choice.adapter.info(), choice.reason, routed->automatic,
                     routed->adapter_count);
  return choice;
}

std::string adapter_choice_line(const gpu::AdapterInfo& info, AdapterReason reason) {
  std::string line = "tarn: GPU " + info.name + " (" + std::string(gpu::kLibraryName) + "; " +
                     std::string(gpu::backend_name(info.backend)) + ", " +
                     std::string(gpu::device_type_name(info.device_type));
  if (!info.bus_id.empty()) line += ", " + info.bus_id;
  line += "): ";
  line += reason_text(reason);
  return line;
}

std::atomic<bool>& adapter_log_once() {
  static std::atomic<bool> once{true};
  return once;
}

void log_adapter_choice(const gpu::AdapterInfo& info, AdapterReason reason, bool automatic,
                        std::size_t adapter_count, std::atomic<bool>& once) {
  const char* log = std::getenv("TARN_GPU_LOG");
  const bool asked = log != nullptr && std::string_view(log) != "0";
  // The exchange comes last so that a choice which wouldn't print leaves the flag alone. It
  // returns the old value, so of two threads arriving together only one prints.
  if (!asked && !(automatic && adapter_count >= 2 && once.exchange(false))) return;
  std::fprintf(stderr, "%s\n", adapter_choice_line(info, reason).c_str());
}

}  // namespace tarn
