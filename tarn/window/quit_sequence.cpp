#include "tarn/window/quit_sequence.h"

#include <mutex>

#include "tarn-core/trace.h"

namespace tarn {

namespace {

enum class Phase : std::uint8_t {
  Quitting = 0,
  SessionEnding = 1,
  Running = 2,
  HooksDone = 3,
  Exiting = 4,
};

struct Sequence {
  std::mutex mutex;
  Phase phase = Phase::Running;
  bool relaunch = false;
};

Sequence& sequence() {
  static Sequence s;
  return s;
}

}  // namespace

std::vector<QuitStep> quit_sequence_advance(std::uint8_t event, bool relaunch) {
  Sequence& s = sequence();
  const std::lock_guard lock(s.mutex);
  s.relaunch = s.relaunch || relaunch;
  const bool hooks_pending = s.phase <= Phase::Running;
  switch (event) {
    case 0:
    case 1:
      if (hooks_pending) {
        if (s.phase == Phase::Running) trace_mark("quit.start");
        s.phase = event == 1 ? Phase::SessionEnding : Phase::Quitting;
        if (event == 1) return {QuitStep::RunQuitHooks, QuitStep::EndLoop};
        return {QuitStep::RunQuitHooks};
      }
      if (event == 1) return {QuitStep::EndLoop};
      return {};
    case 2:
      if (s.phase < Phase::HooksDone) s.phase = Phase::HooksDone;
      return {};
    case 3:
      s.phase = Phase::Exiting;
      return {};
    default:
      return {};
  }
}

std::uint8_t quit_sequence_phase() {
  Sequence& s = sequence();
  const std::lock_guard lock(s.mutex);
  return static_cast<std::uint8_t>(s.phase);
}

}  // namespace tarn
