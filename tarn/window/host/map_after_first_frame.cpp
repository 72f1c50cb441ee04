/*
 * Steps a window's cloak by one event and answers what the host should do; the state lives with
 * the caller. A cloak event stores a deadline, and a presented frame, a tick at or past that
 * deadline or a quiet uncloak clears it.
 */
#include "tarn/window/host/map_after_first_frame.h"

namespace tarn {

namespace {

CloakAction uncloak(CloakState& cloak, bool mapped, bool with_wish) {
  // Read before the reset below, which wipes the wish.
  const bool wish = with_wish && cloak.wish;
  cloak = {};
  return {true, !mapped, wish};
}

}  // namespace

CloakAction uncloak_window(CloakState& cloak, bool mapped, const CloakInput& input) {
  if (!cloak.deadline) {
    if (input.event != CloakEvent::Cloak) return {};
    if (mapped) return {false, false, input.wish};
    cloak = {input.at, input.wish};
    return {};
  }
  switch (input.event) {
    case CloakEvent::Cloak:
      cloak.deadline = input.at;
      // A repeated cloak replaces the deadline, but an earlier wish survives it.
      cloak.wish = cloak.wish || input.wish;
      return {};
    case CloakEvent::FramePresented:
      return uncloak(cloak, mapped, true);
    case CloakEvent::Tick:
      if (input.at < *cloak.deadline) return {};
      return uncloak(cloak, mapped, true);
    case CloakEvent::UncloakQuiet: {
      // The window is being hidden: nothing is mapped.
      cloak = {};
      return {true, false, false};
    }
  }
  return {};
}

}  // namespace tarn
