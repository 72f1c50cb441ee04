#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tarn-core/live.h"
#include "tarn/runtime/motion/wake_slot.h"

namespace tarn {

// How the frame loop decides whether a live value keeps it running.
enum class LiveKind : std::uint8_t { Surface = 0, WakeByte = 1, Always = 2, Second = 3 };

// Where the latch of the tree's live values stands: off while the tree
// binds nothing, resting after a pass that changed nothing, changed after
// one that did (the next frame passes again), latching during a pass.
enum class LivePhase : std::uint8_t { Off = 0, Resting = 1, Changed = 2, Latching = 3 };

// One per runtime. The count takes the live bindings and live texts of the
// tree; a pass is pending after a commit gave the tree new declared values.
struct LiveLatchState {
  std::uint32_t binding_count = 0;
  LivePhase phase = LivePhase::Off;
  bool pending = false;
};

// What wakes the window from outside the UI thread: the wake slot other
// threads set, how live values keep the frame loop running, and the
// registrations that wake it when a value the tree shows changes.
struct WakeState {
  WakeSlot slot;
  LiveKind live_kind = LiveKind::WakeByte;
  std::uint8_t live_second = 0;
  std::vector<std::shared_ptr<LiveDependent>> live_registrations;
  LiveLatchState live_latch;
};

}  // namespace tarn
