#pragma once

// The rewind tape: where every keyed or named element of a window stood and
// how opaque it was, frame by frame, over a sliding span of time and within
// a memory budget. A frame is a run of 32-bit words saying only what
// changed since the frame before; frames that fall out of the span fold
// into a base state per slot.
//
// Word format: bits 31..5 the slot, bits 4..0 the fields that follow, one
// operand word each in bit order (x, y, width, height, opacity). A word
// with no field bits says the slot's node is gone.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarn/runtime/tree/painted_record.h"

namespace tarn {

struct RetainedNode;

// x, y, width, height times 100 and opacity times 1000.
using TapeValues = std::array<std::int32_t, 5>;
inline constexpr std::int32_t kTapeUnset = -2147483647 - 1;
inline constexpr std::uint32_t kTapeAllFields = 31;

struct TapeBase {
  bool present = false;
  TapeValues values{};
};

struct TapeMark {
  double time = 0.0;
  std::uint32_t words = 0;
};

struct RewindTapeRecord {
  // The frame being recorded: its time and the word count when it began.
  std::optional<std::pair<double, std::uint64_t>> open_frame;
  // Per slot.
  std::vector<std::string> slot_names;
  std::vector<TapeValues> last_values;
  // The generation of the last frame that met the slot's node; 0 never.
  std::vector<std::uint32_t> stamps;
  std::vector<std::uint32_t> previous_seen;
  std::vector<std::uint32_t> current_seen;
  std::deque<TapeMark> marks;
  std::deque<std::uint32_t> words;
  // Each slot as it stood before the oldest kept frame.
  std::vector<TapeBase> base_states;
  std::unordered_map<std::uint64_t, std::uint32_t> slot_index;
  double window_s = 0.0;
  std::uint64_t budget_bytes = 0;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  std::uint64_t name_bytes = 0;
  std::uint64_t compaction_threshold = 4096;
  std::uint32_t generation = 0;
  bool paused = false;
  // A stamp equal to `group_stamp` (not 0) reads as `group_generation`: a
  // frame that changes only some painted records meets every slot of the
  // frame before again, and moves the group on rather than each stamp.
  std::uint32_t group_stamp = 0;
  std::uint32_t group_generation = 0;
  // Per slot, the node index it was recorded from at the last whole frame.
  std::vector<std::uint32_t> slot_nodes;
  // The commit and paint pass of the last frame recorded from a feed.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> fed;
};

// What the caller knows of a frame against the one it fed before: the
// commit count and paint pass it shows, and the nodes whose painted records
// that pass rewrote (any of them when `all`). Within one commit the nodes,
// their names and their visibility stand; a frame of the pass recorded last
// changed nothing.
struct TapeFeed {
  std::uint64_t commit = 0;
  std::uint64_t pass = 0;
  bool all = true;
  std::span<const std::uint32_t> rewritten;
};

// A value in the tape's units: rounded half away from zero in single
// precision, saturated to 32 bits, NaN as 0.
[[nodiscard]] std::int32_t tape_encode(float value, float unit);

// 16 bytes a mark, 4 a word, the names and 80 a slot.
[[nodiscard]] std::uint64_t tape_memory_estimate(const RewindTapeRecord& tape);

// One frame: the nodes in tree order with the paint's per-node records
// and visibility flags (nodes past the flags' end count as shown). With a
// feed that follows the last one, only the rewritten nodes are looked at.
void tape_record_frame(RewindTapeRecord& tape, double time, float width, float height,
                       std::span<const RetainedNode> nodes, std::span<const PaintedRecord> painted,
                       std::span<const std::uint8_t> shown,
                       const std::optional<TapeFeed>& feed = std::nullopt);
// Renumbers the slots something still refers to and drops the rest.
void tape_compact(RewindTapeRecord& tape);
// Compacts and gives back spare capacity, unless paused.
void tape_trim_memory(RewindTapeRecord& tape);

// The shared tape: the record behind its lock. A handler that threw while
// holding it leaves the record as it stood, and the next holder goes on
// with it.
class RewindTape {
 public:
  [[nodiscard]] static std::shared_ptr<RewindTape> create(double window_s,
                                                          std::uint64_t budget_bytes);

  void record_frame(double time, float width, float height, std::span<const RetainedNode> nodes,
                    std::span<const PaintedRecord> painted, std::span<const std::uint8_t> shown,
                    const std::optional<TapeFeed>& feed = std::nullopt);
  void compact();
  void trim_memory();
  void pause();
  void resume();

  // Runs `read` on the record under the lock.
  template <class Read>
  auto read(Read&& read) const {
    const std::lock_guard guard(lock_);
    return read(record_);
  }

 private:
  mutable std::mutex lock_;
  RewindTapeRecord record_;
};

// The host's memory trim: the tape gives back what it can.
void trim_rewind_tape(const std::shared_ptr<RewindTape>& tape);

// One slot's state at a kept frame.
struct TapeElementState {
  std::string name;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float opacity = 0.0f;
};

// The elements present at the kept frame `frame` (0 the oldest), by slot:
// the base states with the words of the kept frames up to it applied.
[[nodiscard]] std::vector<std::optional<TapeElementState>> rewind_states_at(
    const RewindTapeRecord& tape, std::size_t frame);

}  // namespace tarn
