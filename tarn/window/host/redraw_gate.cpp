#include "tarn/window/host/redraw_gate.h"

#include <algorithm>
#include <limits>

#include "base/fatal.h"

namespace tarn {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kLateRedraw{16};
constexpr milliseconds kSettleQuiet{250};
constexpr milliseconds kSettleLongest{1000};

}  // namespace

Instant add_to_instant(Instant instant, std::chrono::nanoseconds duration) {
  const auto since = instant.time_since_epoch().count();
  const auto add = std::chrono::duration_cast<Instant::duration>(duration).count();
  if (add > 0 && since > std::numeric_limits<decltype(since)>::max() - add) {
    base::fatal("overflow when adding duration to instant");
  }
  return instant + std::chrono::duration_cast<Instant::duration>(duration);
}

RedrawAsk redraw_gate_request(RedrawGate gate, Instant now) {
  switch (gate.state) {
    case RedrawState::Idle:
    case RedrawState::Owed:
      return {RedrawGate{RedrawState::Asked, now}, true};
    case RedrawState::Asked:
      return {gate, true};
    case RedrawState::InFrame:
    case RedrawState::InFrameAsked:
      return {RedrawGate{RedrawState::InFrameAsked, {}}, false};
  }
  return {gate, false};
}

RedrawGate redraw_gate_begin(RedrawGate) {
  return RedrawGate{RedrawState::InFrame, {}};
}

RedrawGate redraw_gate_end(RedrawGate gate) {
  if (gate.state == RedrawState::InFrame) return RedrawGate{};
  if (gate.state == RedrawState::InFrameAsked) return RedrawGate{RedrawState::Owed, {}};
  return gate;
}

RedrawTickResult redraw_gate_tick(RedrawGate gate, Instant now, bool drawable) {
  if (gate.state == RedrawState::Owed) {
    return {RedrawGate{RedrawState::Asked, now}, RedrawTick::AskSystem};
  }
  if (gate.state == RedrawState::Asked && drawable &&
      now >= add_to_instant(gate.asked_at, kLateRedraw)) {
    return {RedrawGate{RedrawState::InFrame, {}}, RedrawTick::ForceFrame};
  }
  return {gate, RedrawTick::Nothing};
}

SettleDeadline settle_deadline_touch(SettleDeadline record, std::optional<Instant> now) {
  if (!now) return SettleDeadline{};
  switch (record.state) {
    case SettleDeadline::State::None:
      return {SettleDeadline::State::Armed, *now, add_to_instant(*now, kSettleQuiet)};
    case SettleDeadline::State::Armed:
      return {SettleDeadline::State::Armed, record.start,
              std::min(add_to_instant(record.start, kSettleLongest),
                       add_to_instant(*now, kSettleQuiet))};
    case SettleDeadline::State::Fired:
      return record;
  }
  return record;
}

}  // namespace tarn
