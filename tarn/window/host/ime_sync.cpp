/*
 * Rounds a scaled text area to whole pixels and passes it to the window system, with ImeSync
 * holding what was last sent so that an unchanged target makes no calls.
 */
#include "tarn/window/host/ime_sync.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tarn/runtime/paint/records/pass_state.h"

namespace tarn {
namespace {

std::int32_t pixel(float v) {
  if (!std::isfinite(v)) return 0;
  const float lo = static_cast<float>(std::numeric_limits<std::int32_t>::min());
  // The full maximum would round up to 2147483648 as a float, which the cast cannot hold; half of
  // it becomes 1073741824, which fits.
  const float hi = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2);
  return static_cast<std::int32_t>(std::round(std::clamp(v, lo, hi)));
}

std::uint32_t extent(float v) {
  // Negative sizes become 0 before the cast, which would turn -1 into 4294967295.
  return static_cast<std::uint32_t>(std::max(pixel(v), 0));
}

}  // namespace

std::optional<ImeTarget> ime_target(const TextInputArea& area, float scale) {
  if (!area.set) return std::nullopt;
  return ImeTarget{{pixel(area.area.x * scale), pixel(area.area.y * scale)},
                   {extent(area.area.z * scale), extent(area.area.w * scale)}};
}

void sync_ime(wsys::EventLoop& loop, wsys::WindowId id, ImeSync& state,
              const std::optional<ImeTarget>& target) {
  const bool wanted = target.has_value();
  if (wanted != state.allowed) {
    loop.set_ime_allowed(id, false);
    if (wanted) loop.set_ime_allowed(id, true);
    state.allowed = wanted;
    state.area.reset();
  }
  if (target && target != state.area) loop.set_ime_cursor_area(id, target->position, target->size);
  state.area = target;
}

}  // namespace tarn
