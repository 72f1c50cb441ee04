#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "tarn/runtime/tooling/interaction/names.h"
#include "tarn/runtime/tooling/interaction/rollup.h"

namespace tarn {

// Why a slow interaction was slow.
enum class TraceCause : std::uint8_t { Cpu, Blocked, SchedulerWait, Queued };

inline constexpr std::size_t kPhaseSlots = 6;
// The frame's phases an interaction is timed in, in slot order.
enum class TracePhase : std::uint8_t { View, Commit, Layout, Text, Paint, Apply };

struct RebuiltCount {
  TraceName element;
  std::uint64_t count = 0;
};

// One slow interaction, from its input's arrival to its frame on screen.
struct InteractionRecord {
  // UI-thread CPU time over the interaction's frame, in ms.
  std::optional<double> cpu;
  std::vector<RebuiltCount> rebuilt;
  TraceInstant input_arrival;
  TraceInstant update_start;
  TraceInstant encode_start;
  TraceInstant present_start;
  TraceInstant presented;
  TraceName route;
  TraceName control;
  std::string_view action;
  double handler_ms = 0;
  std::array<double, kPhaseSlots> phase_ms{};
  std::uint64_t nodes = 0;
  std::uint64_t reused_nodes = 0;
  std::uint32_t commits = 0;
  std::uint32_t shaped = 0;
  std::uint16_t commit_reasons = 0;
  TraceCause cause = TraceCause::Cpu;
};

// Answered once everything sent before it has been posted.
struct TraceFlush {
  base::Sender<std::monostate> reply;
};

using TraceMessage = std::variant<InteractionRecord, RollupBatch, TraceFlush>;

}  // namespace tarn
