#pragma once

#include <optional>
#include <string_view>

#include "platform/gpu/types.h"

namespace tarn {

// The adapter choice's order: the requested name first (ASCII case
// ignored), then integrated, discrete, virtual, other and CPU devices.
[[nodiscard]] bool adapter_order(const gpu::AdapterInfo& a, const gpu::AdapterInfo& b,
                                 std::optional<std::string_view> requested);

}  // namespace tarn
