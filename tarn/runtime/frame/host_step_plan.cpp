/*
 * Turns a turn number and flag bits into an ordered list of host steps. A missing window and turn
 * 2 return fixed lists early; otherwise the plan grows push by push, in step order.
 */
#include "tarn/runtime/frame/host_step_plan.h"

namespace tarn {

namespace {

// The window modes of the low byte of a turn's flags.
constexpr std::uint8_t kNoWindowYet = 2;
constexpr std::uint8_t kWindow = 3;

}  // namespace

std::vector<HostStep> host_step_plan(std::uint8_t turn, std::uint16_t flags) {
  using S = HostStepCode;
  const auto low = static_cast<std::uint8_t>(flags & 0xff);
  const bool ready = (flags & 0x100) != 0;
  const bool both = turn == 1 && ready;
  // Checked before turn 2's own list, so a turn 2 without a window yields no steps.
  if (low == kNoWindowYet) {
    if (turn == 2) return {};
    return {{S::Own0, 0}, {S::CreateWindow, 0}};
  }
  if (turn == 2)
    return {
        {S::Uncloak, 1}, {S::NotifyApp, 1}, {S::ScheduleTimers, 0}, {S::Own9, 0}, {S::Own12, 0}};
  std::vector<HostStep> plan;
  plan.push_back({S::Own0, low});
  if (low == kWindow || both) plan.push_back({S::Own1, 0});
  plan.push_back({S::Own2, 0});
  if (low == kWindow) plan.push_back({S::Uncloak, 0});
  if (both) {
    plan.push_back({S::Own5, 0});
    plan.push_back({S::Own6, 0});
  } else if (low == kWindow || (flags & 1) != 0) {
    plan.push_back({S::Own6, 0});
  }
  // The argument is 0 only for a ready host outside turn 1: flags 0x103 give 1 in turn 1 but 0 in
  // turn 0.
  plan.push_back({S::NotifyApp, static_cast<std::uint8_t>(both || !ready ? 1 : 0)});
  plan.push_back({S::ScheduleTimers, 0});
  plan.push_back({S::Own9, 0});
  if (turn == 1) plan.push_back({S::Own10, 0});
  plan.push_back({S::Own11, 0});
  return plan;
}

}  // namespace tarn
