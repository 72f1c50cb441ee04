/*
 * Chooses which window comes back on an activation by passing over the hosts' statuses in a fixed
 * order of preference.
 */
#include "tarn/window/window_host.h"

namespace tarn {

std::optional<std::size_t> pick_reopen_target(std::span<const HostStatus> statuses) {
  for (const HostStatus& s : statuses) {
    if (s.visible && s.shown_restored) return std::nullopt;
  }
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    if (statuses[i].visible && statuses[i].shown_minimised) return i;
  }
  // Visible hosts with hidden_order 3, 7 and 7 at indices 0 to 2 give 2; one not visible is passed
  // over whatever its order.
  std::optional<std::size_t> latest;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const HostStatus& s = statuses[i];
    // On a tie the later host wins.
    if (s.visible && s.hidden_order &&
        (!latest || *s.hidden_order >= *statuses[*latest].hidden_order)) {
      latest = i;
    }
  }
  if (latest) return latest;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    if (statuses[i].visible && statuses[i].keep_alive_when_closed) return i;
  }
  return std::nullopt;
}

}  // namespace tarn
