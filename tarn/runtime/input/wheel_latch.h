#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarn {

// The runtime's wheel-burst latch: which burst of wheel events is under
// way and which element's handler took it, so that a burst keeps going to
// one element and a burst that began before the window lost activation is
// not continued after.
struct WheelLatch {
  enum class Stage : std::uint8_t { New = 0, Begun = 1, Continuing = 2, Latched = 3 };

  // Before a handler took an event of the burst.
  struct Pending {
    std::optional<std::string> key;
  };
  struct Settled {
    // The element that took events of the burst id.
    std::optional<std::string> burst_key;
    // The element recorded for events of the current generation.
    std::optional<std::string> generation_key;
  };

  // Wheel events more than this far apart begin a new burst.
  static constexpr double kBurstGap = 0.05;

  // A new burst starts; `queued` tells whether a wheel event is queued, and
  // `burst_id` is its latch id.
  void begin_burst(bool queued, std::uint32_t burst_id);
  // The dispatch found the element (none: no element) that handled a wheel
  // event of burst `id`.
  void record_handler(std::uint32_t id, std::optional<std::string> key);
  // The input step's upkeep each frame: a latched burst continues while its
  // events keep coming; otherwise a burst begins with the first queued wheel
  // event.
  void frame_step(bool generation_event_queued, std::optional<std::uint32_t> first_queued,
                  double now);

  Stage stage = Stage::New;
  // The input code's own state bytes.
  std::uint8_t state = 0;
  std::uint8_t second_state = 0;
  double last_event_time = 0.0;
  std::uint32_t counter = 0;
  std::uint32_t generation = 0;
  std::uint32_t burst = 0;
  std::variant<Pending, Settled> keys = Pending{};
};

}  // namespace tarn
