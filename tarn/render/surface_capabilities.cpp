/*
 * Answers whether a surface can show a window with alpha, and finds an adapter that makes it
 * possible. The rules on alpha modes, features and candidates work on plain values, apart from the
 * functions that ask the surface and the adapters. find_transparent_adapter joins them: it records
 * what each adapter offers, has the candidates filtered and sorted, and uses the resulting index
 * to get back to the adapter.
 */
#include "tarn/render/surface_capabilities.h"

#include <algorithm>

#include "tarn/render/adapter_order.h"

namespace tarn {

std::optional<gpu::CompositeAlphaMode> see_through_mode(
    std::span<const gpu::CompositeAlphaMode> offered) {
  // The preference list is the outer loop, so the surface's own order doesn't matter: Opaque,
  // Inherit, PostMultiplied gives PostMultiplied.
  for (gpu::CompositeAlphaMode mode :
       {gpu::CompositeAlphaMode::PreMultiplied, gpu::CompositeAlphaMode::PostMultiplied,
        gpu::CompositeAlphaMode::Inherit}) {
    if (std::find(offered.begin(), offered.end(), mode) != offered.end()) return mode;
  }
  return std::nullopt;
}

std::optional<gpu::CompositeAlphaMode> surface_capabilities(const gpu::Surface& surface,
                                                            const gpu::Adapter& adapter) {
  const auto offered = surface.capabilities(adapter);
  if (!offered) return std::nullopt;
  return see_through_mode(offered->alpha_modes);
}

bool device_has_wanted_features(gpu::Features adapter, gpu::Features device, gpu::Features wanted) {
  // Masks out wanted features the adapter lacks. With wanted 110 and adapter 010 in binary, needed
  // is 010: a device with 011 passes and one with 001 fails.
  const std::uint32_t needed = wanted.bits & adapter.bits;
  return (device.bits & needed) == needed;
}

bool adapter_presents_to_surface(const gpu::Adapter& adapter, const gpu::Device& device,
                                 const gpu::Surface& surface, gpu::Features wanted,
                                 bool transparent) {
  if (!surface.presents_with(adapter)) return false;
  if (!device_has_wanted_features(adapter.features(), device.features(), wanted)) return false;
  // An opaque window passes without its alpha modes being asked for.
  return !transparent || surface_capabilities(surface, adapter).has_value();
}

std::vector<std::size_t> keep_transparent_adapters(std::span<const SeeThroughCandidate> candidates,
                                                   const gpu::AdapterInfo& chosen) {
  const bool chosen_cpu = chosen.device_type == gpu::DeviceType::Cpu;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const SeeThroughCandidate& candidate = candidates[i];
    // Keeps a see-through window from moving a hardware choice to software rendering. When the
    // chosen adapter is itself a CPU device, both sorts stay in.
    if (!chosen_cpu && candidate.info.device_type == gpu::DeviceType::Cpu) continue;
    if (!candidate.presents || !candidate.mode) continue;
    // Keeps the index, not the candidate, so the result still refers to the caller's list after
    // filtering and sorting.
    kept.push_back(i);
  }
  return kept;
}

std::optional<std::size_t> pick_transparent_adapter(std::span<const SeeThroughCandidate> candidates,
                                                    const gpu::AdapterInfo& chosen) {
  std::vector<std::size_t> kept = keep_transparent_adapters(candidates, chosen);
  if (kept.empty()) return std::nullopt;
  // Stable, so candidates that adapter_order ranks equal stay in list order and the pick is the
  // same for the same list.
  std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
    return adapter_order(candidates[a].info, candidates[b].info, std::nullopt);
  });
  return kept.front();
}

gpu::Adapter find_transparent_adapter(const gpu::Instance& instance, const gpu::Surface& surface,
                                      const AdapterChoice& choice) {
  // A choice that already works is returned before the other adapters are enumerated.
  if (surface_capabilities(surface, choice.adapter)) return choice.adapter;
  const std::vector<gpu::Adapter> adapters = instance.enumerate_adapters();
  std::vector<SeeThroughCandidate> candidates;
  candidates.reserve(adapters.size());
  for (const gpu::Adapter& adapter : adapters) {
    // One candidate per adapter, in the same order and with none skipped, so the picked index is
    // valid for adapters too.
    candidates.push_back(
        {adapter.info(), surface.presents_with(adapter), surface_capabilities(surface, adapter)});
  }
  const std::optional<std::size_t> picked =
      pick_transparent_adapter(candidates, choice.adapter.info());
  return picked ? adapters[*picked] : choice.adapter;
}

}  // namespace tarn
