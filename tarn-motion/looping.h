#pragma once

#include <array>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tarn-motion/ids.h"
#include "tarn-motion/reveal_phase.h"
#include "tarn-motion/segment.h"
#include "tarn-motion/sequence.h"
#include "tarn-motion/value.h"

namespace tarn {

class MotionStore;

struct Pulse {
  float from = 0, to = 1;
  friend bool operator==(const Pulse&, const Pulse&) = default;
};
// Keyframes on the shared clock; `spare` only takes part in equality.
struct Keyframes {
  std::vector<EasePoint> points;
  float period = 1;
  float offset = 0;
  float rest = 0;
  float spare = 0;
  friend bool operator==(const Keyframes& a, const Keyframes& b);
};
// Plays once; `spare` only takes part in equality.
struct Sequence {
  std::vector<SequenceStep> steps;
  double spare = 0;
  friend bool operator==(const Sequence&, const Sequence&) = default;
};
struct Spin {
  friend bool operator==(const Spin&, const Spin&) = default;
};
struct Drift {
  Vec2 from, to;
  friend bool operator==(const Drift&, const Drift&) = default;
};
struct EasedDrift {
  Easing easing;
  Vec2 from, to;
  friend bool operator==(const EasedDrift&, const EasedDrift&) = default;
};

using LoopShape = std::variant<Pulse, Keyframes, Sequence, Spin, Drift, EasedDrift>;

// What an element declares: a repeating motion, or a sequence played once.
struct LoopSpec {
  LoopShape shape;
  double period = 1;  // seconds per cycle; a sequence's whole length
  double delay = 0;   // seconds before a new loop starts
};

// (value, phase) of keyframes at a time on the shared clock.
[[nodiscard]] std::array<double, 2> keyframes_at(const Keyframes& k, double shared);

struct LoopState {
  bool frozen = false;
  double start = 0;
  Track envelope;  // lane 0: the loop's intensity
  LoopShape shape;
  double period = 1;
  double delay = 0;
  double phase = 0;

  // A loop at full intensity that starts counting at `start`.
  static LoopState fresh(const LoopSpec& spec, double start);

  void update(const LoopSpec& spec, double t);
  [[nodiscard]] double phase_at(double t) const;
  [[nodiscard]] float value(double t, double shared, bool still) const;
  [[nodiscard]] std::optional<Vec2> offset(double t, bool still) const;
  [[nodiscard]] bool is_live(double t) const;
  void shift(double d);
};

[[nodiscard]] std::optional<SequenceSample> sequence_sample(const LoopState& state, double t,
                                                            bool still);

// One retained element as the loop registry sees it.
struct LoopElement {
  NodeId id = 0;
  const LoopSpec* spec = nullptr;  // none when the element declares no loop
};

// The loops of one runtime, one state per element that has or recently had
// a loop, kept in step with the wall clock.
class LoopRegistry {
 public:
  struct SyncClocks {
    double frame = 0;
    double wall = 0;
    float time_scale = 1;
  };
  struct SyncFlags {
    bool per_element_clock = false;
    bool force = false;
    bool freeze_sequences = false;
  };

  void sync_elements(std::span<const LoopElement> elements, const MotionStore& store,
                     SyncClocks clocks, SyncFlags flags);
  [[nodiscard]] const LoopState* find(NodeId id) const;
  [[nodiscard]] LoopState* find(NodeId id);

  std::unordered_map<NodeId, LoopState> loops;
  // The text reveals of the elements that declare one.
  std::unordered_map<NodeId, RevealPhase> reveals;
  bool synced = false;
  double last_wall = 0;
  double last_clock = 0;
  double lag = 0;
  double clock_offset = 0;

 private:
  void sync_clock(const MotionStore& store, SyncClocks clocks);
};

}  // namespace tarn
