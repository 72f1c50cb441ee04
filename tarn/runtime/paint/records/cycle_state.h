#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/slide_state.h"

namespace tarn {

struct CycleKeyframe {
  float t = 0.0f;  // ascending in 0..1
  float value = 0.0f;
};

// A repeating opacity cycle drawn as one plain rounded box, which a frame
// without a paint pass advances by rewriting the box's colour.
struct CycleRecord {
  std::vector<CycleKeyframe> keyframes;
  float period = 0.0f;  // seconds
  float phase = 0.0f;   // in periods
  std::size_t node = 0;
  std::size_t instance = 0;
  Vec4 base_color;  // premultiplied, at full strength
  Vec4 rect;        // the record's rect as drawn
  float strength = 1.0f;
};

// An animated icon quad, whose frame a frame without a paint pass can
// advance.
struct AnimatedIconRecord {
  uint64_t icon = 0;
  uint64_t instance = 0;
  uint64_t owner_key = 0;  // with the icon, finds the animation's start
  int32_t raster_size = 0;
  int32_t raster_variant = 0;
  float x = 0.0f;
  float y = 0.0f;
  Vec4 rect;  // the record's rect as drawn
  float size = 0.0f;
  float rotation = 0.0f;
  uint8_t force = 0;
};

// When the frame loop must run again for something a pass drew: on the
// runtime clock and in motion time.
struct EarliestWake {
  double clock = 0.0;
  double motion_time = 0.0;

  friend bool operator==(const EarliestWake&, const EarliestWake&) = default;
};

// Stepped cycles on screen: while on, each time the earliest wake passes
// it moves one interval later.
struct PeriodicTick {
  bool on = false;
  float interval = 0.0f;  // seconds

  friend bool operator==(const PeriodicTick&, const PeriodicTick&) = default;
};

// What a paint pass leaves for the frames drawn without one.
struct PaintCycleState {
  uint64_t paint_counter = 0;
  uint64_t commit_stamp = 0;
  std::vector<CycleRecord> cycles;
  std::vector<AnimatedIconRecord> icons;
  SlideState slides;
  std::optional<std::size_t> node;  // the node being visited
  std::size_t node_first_instance = 0;
  // Why paint could not record a loop; the last refusal wins.
  std::optional<std::string_view> refusal;
  bool other_motion = false;  // something time-dependent no record covers
  // The list a loop check produced; kept across passes.
  std::vector<Instance> check_list;
  bool check_pending = false;
  double check_time = 0.0;

  // Starts the state of a new paint pass made at commit `commit`.
  void reset(uint64_t commit);
  void push_cycle(CycleRecord record);
};

}  // namespace tarn
