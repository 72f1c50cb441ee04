#include "tarn/runtime/frame/host_step_plan.h"

namespace tarn {

std::vector<HostStep> host_step_plan(std::uint8_t turn, std::uint16_t flags) {
  const auto low = static_cast<std::uint8_t>(flags & 0xff);
  const bool ready = (flags & 0x100) != 0;
  const bool both = turn == 1 && ready;
  if (low == 2) {
    if (turn == 2) return {};
    return {{0, 0}, {3, 0}};
  }
  if (turn == 2) return {{4, 1}, {7, 1}, {8, 0}, {9, 0}, {12, 0}};
  std::vector<HostStep> plan;
  plan.push_back({0, low});
  if (low == 3 || both) plan.push_back({1, 0});
  plan.push_back({2, 0});
  if (low == 3) plan.push_back({4, 0});
  if (both) {
    plan.push_back({5, 0});
    plan.push_back({6, 0});
  } else if (low == 3 || (flags & 1) != 0) {
    plan.push_back({6, 0});
  }
  plan.push_back({7, static_cast<std::uint8_t>(both || !ready ? 1 : 0)});
  plan.push_back({8, 0});
  plan.push_back({9, 0});
  if (turn == 1) plan.push_back({10, 0});
  plan.push_back({11, 0});
  return plan;
}

}  // namespace tarn
