#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

enum class AdapterKind : std::uint8_t { IntegratedGpu, DiscreteGpu, VirtualGpu, Other, Cpu };

struct AdapterDesc {
  std::string name;
  AdapterKind kind = AdapterKind::Other;
};

// The adapter choice's order: the requested name first (ASCII case
// ignored), then integrated, discrete, virtual, other and CPU devices.
[[nodiscard]] bool adapter_order(const AdapterDesc& a, const AdapterDesc& b,
                                 std::optional<std::string_view> requested);

}  // namespace tarn
