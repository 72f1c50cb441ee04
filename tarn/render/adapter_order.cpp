/*
 * Compares two adapters by requested name, then by device type rank, as a strict ordering that a
 * sort can use.
 */
#include "tarn/render/adapter_order.h"

#include "base/ascii.h"

namespace tarn {
namespace {

int device_type_rank(gpu::DeviceType type) {
  switch (type) {
    case gpu::DeviceType::IntegratedGpu:
      return 0;
    case gpu::DeviceType::DiscreteGpu:
      return 1;
    case gpu::DeviceType::VirtualGpu:
      return 2;
    case gpu::DeviceType::Other:
      return 3;
    case gpu::DeviceType::Cpu:
      return 4;
  }
  return 4;
}

}  // namespace

bool adapter_order(const gpu::AdapterInfo& a, const gpu::AdapterInfo& b,
                   std::optional<std::string_view> requested) {
  if (requested) {
    const bool a_named = base::eq_ignore_ascii_case(a.name, *requested);
    const bool b_named = base::eq_ignore_ascii_case(b.name, *requested);
    // If both names match or neither does, the device type decides; equal ranks give false both
    // ways round.
    if (a_named != b_named) return a_named;
  }
  return device_type_rank(a.device_type) < device_type_rank(b.device_type);
}

}  // namespace tarn
