#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tarn-core/live.h"
#include "tarn/runtime/motion/wake_slot.h"

namespace tarn {

// How the frame loop decides whether a live value keeps it running.
enum class LiveKind : std::uint8_t { Surface = 0, WakeByte = 1, Always = 2, Second = 3 };

// What the window's live bindings came to at the last sync; the input
// dispatch and the layout-and-paint step read the state.
struct LiveBindingState {
  std::uint8_t state = 0;  // 0, 1 or 2
  bool has_bindings = false;
};

// What wakes the window from outside the UI thread: the wake slot other
// threads set, how live values keep the frame loop running, and the
// registrations that wake it when a value the tree shows changes.
struct WakeState {
  WakeSlot slot;
  LiveKind live_kind = LiveKind::WakeByte;
  std::uint8_t live_second = 0;
  std::vector<std::shared_ptr<LiveDependent>> live_registrations;
  LiveBindingState live_bindings;
};

}  // namespace tarn
