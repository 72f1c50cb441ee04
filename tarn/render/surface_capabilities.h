#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/gpu/objects.h"
#include "tarn/render/adapter_choice.h"

namespace tarn {

// The see-through alpha mode in a surface's list: premultiplied, then
// post-multiplied, then inherited; opaque never counts.
[[nodiscard]] std::optional<gpu::CompositeAlphaMode> see_through_mode(
    std::span<const gpu::CompositeAlphaMode> offered);

// The see-through alpha mode the surface offers the adapter; none when it
// offers none or cannot be asked.
[[nodiscard]] std::optional<gpu::CompositeAlphaMode> surface_capabilities(
    const gpu::Surface& surface, const gpu::Adapter& adapter);

// Whether a device has every wanted feature its adapter offers: a feature
// the adapter lacks could never have been asked for.
[[nodiscard]] bool device_has_wanted_features(gpu::Features adapter, gpu::Features device,
                                              gpu::Features wanted);

// Whether a device made earlier can draw a new surface: its adapter
// presents to it, the device has the wanted features its adapter offers
// and, for a see-through window, the surface offers a see-through mode.
[[nodiscard]] bool adapter_presents_to_surface(const gpu::Adapter& adapter,
                                               const gpu::Device& device,
                                               const gpu::Surface& surface, gpu::Features wanted,
                                               bool transparent);

// An adapter as the search for a see-through one sees it.
struct SeeThroughCandidate {
  gpu::AdapterInfo info;
  bool presents = false;
  std::optional<gpu::CompositeAlphaMode> mode;
};

// The candidates that may draw a see-through window in the chosen
// adapter's place, in list order: they present, offer a see-through mode,
// and are CPU devices only when the chosen one is. The search runs only
// for a choice no variable made, so there is no name to match.
[[nodiscard]] std::vector<std::size_t> keep_transparent_adapters(
    std::span<const SeeThroughCandidate> candidates, const gpu::AdapterInfo& chosen);

// The first kept candidate in the adapter choice's order, none when no
// candidate is kept.
[[nodiscard]] std::optional<std::size_t> pick_transparent_adapter(
    std::span<const SeeThroughCandidate> candidates, const gpu::AdapterInfo& chosen);

// The chosen adapter when the surface offers it a see-through mode, else
// the first adapter of the instance that does, else the chosen one.
[[nodiscard]] gpu::Adapter find_transparent_adapter(const gpu::Instance& instance,
                                                    const gpu::Surface& surface,
                                                    const AdapterChoice& choice);

}  // namespace tarn
